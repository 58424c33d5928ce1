/*
 * Joins one route document to its tables, the board preview, the files on disk and a running
 * simulator. Edits go through doc_, whose handler calls documentChanged() to refresh the models,
 * the widths, the problem count, the preview and the title. The ways to open a route end in
 * adopt(), which sets the state that saving relies on: the folders, the number, the source of the
 * announcements and known_, the file contents last seen. save() and tryIt() write through the
 * model layer and bring that state up to date, so that the disk watcher and the overwrite
 * questions can tell our own writes from those of other programs.
 */
#include "editor/ui/EditorWindow.h"

#include "editor/model/TryIt.h"
#include "editor/model/RecentFiles.h"
#include "fare/FareCsv.h"
#include "platform/AppPaths.h"
#include "platform/FileIo.h"
#include "platform/QtTranslations.h"
#include "platform/Speech.h"
#include "settings/ReadingDictionary.h"
#include "simlink/SimulatorLink.h"
#include "platform/ui/Help.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdlib>
#include <optional>

namespace editor::ui {

namespace {

// Text passes between the model's std::string and Qt as UTF-8, with toStdString() as the way back.
QString q(const std::string& s) { return QString::fromStdString(s); }

// What a file holds now, to notice a change made meanwhile: bounded like
// every read, and only a regular file counts as there.
std::string fileBytes(const std::string& path, bool& exists) {
    std::string bytes;
    platform::files::ReadOptions head;
    head.truncate = true;
    exists = platform::files::readFile(path, fare::kMaxFareCsvBytes, bytes, nullptr, head) ==
             platform::files::ReadStatus::Read;
    // A caller that does not look at `exists`, such as mayOverwriteChanged(), sees a vanished file
    // as empty text, which differs from whatever non-empty content was known before.
    if (!exists) bytes.clear();
    return bytes;
}

QString title() { return QStringLiteral("Zuv4 路線エディター"); }

}  // namespace

// On Wayland the desktop file name ties the windows to their desktop entry, and so to its icon and
// name; it has to equal the entry's file name without ".desktop".
void setUpEditorApplication() {
    QApplication::setApplicationName("Zuv4Editor");
    QGuiApplication::setDesktopFileName("io.github.zuv4.Zuv4Editor");
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addFile(QString(":/editor-icons/%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    platform::installQtTranslations();
}

// The order matters: the models come first because buildLayout() gives them to the views, and both
// build steps come before documentChanged(), which uses the views as well as the number and
// section fields made in buildActions(). The first documentChanged() is called by hand to fill the
// labels, the widths and the title of the still empty route.
EditorWindow::EditorWindow(QWidget* parent) : QMainWindow(parent) {
    stops_ = new StopsModel(doc_, this);
    fares_ = new FareModel(doc_, this);
    announcements_ = new AnnouncementsModel(doc_, this);
    buildLayout();
    buildActions();
    settings::loadReadingDictionary();
    for (RouteModel* m :
         {static_cast<RouteModel*>(stops_), static_cast<RouteModel*>(fares_), static_cast<RouteModel*>(announcements_)})
        connect(m, &RouteModel::refused, this, [this](const QString& r) { showMessage(r, true); });
    doc_.setChangedHandler([this] { documentChanged(); });
    // Both signals may come for changes that do not matter, such as another file in the same
    // folder, so checkDisk() compares the contents instead of believing the signal.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { checkDisk(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { checkDisk(); });
    documentChanged();
    resize(1200, 760);
}

EditorWindow::~EditorWindow() {
    // The handler refers to this window, so it must not run once the widgets are going. The
    // members of this class, doc_ among them, are destroyed before the QMainWindow base deletes
    // its child widgets, hence the clean-up by hand below.
    doc_.setChangedHandler({});
    // The views ask the models, which read the document, as they are hidden
    // and destroyed: that is done here, while the document is still there.
    hide();
    delete centralWidget();
}

void EditorWindow::buildLayout() {
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(4, 4, 4, 4);

    diskBar_ = new QWidget(central);
    diskBar_->setAutoFillBackground(true);
    diskBar_->setStyleSheet("background:#fff3c4;");
    auto* dh = new QHBoxLayout(diskBar_);
    diskText_ = new QLabel(diskBar_);
    auto* reload = new QPushButton(QStringLiteral("読み込み直す"), diskBar_);
    auto* keep = new QPushButton(QStringLiteral("このまま編集を続ける"), diskBar_);
    dh->addWidget(diskText_, 1);
    dh->addWidget(reload);
    dh->addWidget(keep);
    connect(reload, &QPushButton::clicked, this, [this] { reloadFromDisk(); });
    // Hides the bar and nothing more: known_ keeps the old contents, so the next save still asks
    // before it overwrites the changed file.
    connect(keep, &QPushButton::clicked, diskBar_, &QWidget::hide);
    diskBar_->hide();
    v->addWidget(diskBar_);

    auto* split = new QSplitter(Qt::Horizontal, central);
    stopsView_ = new SheetView(split);
    stopsView_->setObjectName("stops");
    stopsView_->setModel(stops_);
    auto* textDelegate = new Cp932Delegate(this);
    stopsView_->setItemDelegate(textDelegate);
    stopsView_->horizontalHeader()->setStretchLastSection(false);

    tabs_ = new QTabWidget(split);
    auto* farePage = new QWidget(tabs_);
    auto* fv = new QVBoxLayout(farePage);
    fv->setContentsMargins(0, 0, 0, 0);
    fareView_ = new SheetView(farePage);
    fareView_->setObjectName("fares");
    fareView_->setModel(fares_);
    // Model columns count from 0 and cells from 1, so cell 24, the last on the board, is column
    // 23.
    fareView_->setEdgeAfterColumn(kBoardCells - 1);  // where the board's cells end
    fareView_->horizontalHeader()->setDefaultSectionSize(fareView_->fontMetrics().horizontalAdvance("00000") + 8);
    fv->addWidget(fareView_, 1);
    auto* legend = new QHBoxLayout;
    auto swatch = [&](unsigned rgb, const QString& text) {
        auto* l = new QLabel(text, farePage);
        // Padding to six hexadecimal digits keeps the leading zeros: 0x00ff00 becomes "00ff00",
        // not "ff00", which a style sheet would not read as the same colour.
        l->setStyleSheet(
            QString("background:#%1; border:1px solid #999; padding:1px 6px;").arg(rgb, 6, 16, QChar('0')));
        legend->addWidget(l);
    };
    swatch(colours::kBoard, QStringLiteral("表示器のコマ (1～24)"));
    swatch(colours::kStored, QStringLiteral("記録のみ (25～)"));
    swatch(colours::kNotIssued, QStringLiteral("まだ発行されていない整理券"));
    swatch(colours::kOther, QStringLiteral("効果音・情報の列"));
    swatch(colours::kSuspicious, QStringLiteral("要確認"));
    legend->addStretch(1);
    fv->addLayout(legend);
    tabs_->addTab(farePage, QStringLiteral("運賃表"));

    auto* bcPage = new QWidget(tabs_);
    auto* bv = new QVBoxLayout(bcPage);
    bv->setContentsMargins(0, 0, 0, 0);
    auto* bbar = new QHBoxLayout;
    auto button = [&](const QString& text, auto slot) {
        auto* b = new QPushButton(text, bcPage);
        connect(b, &QPushButton::clicked, this, slot);
        bbar->addWidget(b);
        return b;
    };
    button(QStringLiteral("▶ 読み上げ"), [this] { speak(); })->setObjectName("speak");
    // speech_ is null until speak() has made one, and stays null where no speech engine is to be
    // had.
    button(QStringLiteral("■"), [this] {
        if (speech_) speech_->Stop();
    });
    button(QStringLiteral("挿入"), [this] { insertAnnouncement(); });
    button(QStringLiteral("削除"), [this] { deleteRows(announcementsView_, &RouteDocument::deleteAnnouncements); });
    button(QStringLiteral("上へ"), [this] { moveRow(announcementsView_, &RouteDocument::moveAnnouncement, -1); });
    button(QStringLiteral("下へ"), [this] { moveRow(announcementsView_, &RouteDocument::moveAnnouncement, 1); });
    // The result is an error text or "", and showMessage() passes over "", so no check is needed
    // here.
    button(QStringLiteral("停留所から作成"), [this] {
        showMessage(q(doc_.generateAnnouncements()));
    })->setObjectName("generate");
    bbar->addStretch(1);
    bv->addLayout(bbar);
    announcementsView_ = new SheetView(bcPage);
    announcementsView_->setObjectName("announcements");
    announcementsView_->setModel(announcements_);
    // A delegate serves one view: its editors report to that view alone.
    auto* announcementDelegate = new Cp932Delegate(this);
    announcementsView_->setItemDelegate(announcementDelegate);
    connect(announcementDelegate, &Cp932Delegate::refused, this, [this](const QString& r) { showMessage(r, true); });
    announcementsView_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    bv->addWidget(announcementsView_, 1);
    // Both pages are added before currentChanged is connected below. Adding the first tab emits
    // that signal, and updatePreview() would then use preview_ before it is made.
    tabs_->addTab(bcPage, QStringLiteral("放送"));
    // The board shows the fare being edited on its tab, the stop elsewhere.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { updatePreview(); });

    // The stops, and under them the board as it will show the stop chosen.
    auto* left = new QWidget(split);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(stopsView_, 1);
    preview_ = new BoardPreview(left);
    lv->addWidget(preview_, 0, Qt::AlignHCenter);
    // stopsView_ was made with the splitter as its parent and moved into `left` by the layout.
    // addWidget() puts a child that is already in the splitter at the end, so these two calls fix
    // the order: the stops on the left, the tabs on the right.
    split->addWidget(left);
    split->addWidget(tabs_);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 5);
    split->setSizes({440, 760});
    stopsView_->horizontalHeader()->setDefaultSectionSize(stopsView_->fontMetrics().horizontalAdvance("000000") + 12);
    v->addWidget(split, 1);
    setCentralWidget(central);

    connect(textDelegate, &Cp932Delegate::refused, this, [this](const QString& r) { showMessage(r, true); });
    for (SheetView* s : {stopsView_, fareView_, announcementsView_})
        connect(s, &SheetView::clearRequested, this, [this] { clearSelection(); });
    // Ctrl+Enter: what was typed goes into every selected cell, as one edit.
    for (SheetView* s : {stopsView_, fareView_})
        connect(s, &SheetView::fillRequested, this, [this, s](const QString& text) { fillSelection(s, text); });
    // Try it starts where the cell being edited is on the board.
    for (SheetView* s : {stopsView_, fareView_})
        connect(s->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, s](const QModelIndex& i) {
            if (!i.isValid()) return;
            const TryStart t = tryStartFor(doc_.route(), i.row(), s == fareView_ ? i.column() + 1 : 0);
            // Set before the section, because a changed section calls updateTryRow() at once and
            // that reads tryRow_. The two calls after it are for the case where the section keeps
            // its value: setValue() then emits nothing, though the row may be another one.
            tryRow_ = t.row;
            section_->setValue(t.section);
            updateTryRow();
            updatePreview();
        });
    connect(fareView_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        if (!i.isValid()) return;
        if (cellIssue(doc_.route(), i.row(), i.column() + 1) != CellIssue::None)
            showMessage(q(describeCell(doc_.route(), i.row(), i.column() + 1)));
    });

    // A permanent widget stays in sight while showMessage() puts its passing texts in the same
    // status bar.
    problems_ = new QLabel(this);
    statusBar()->addPermanentWidget(problems_);
}

void EditorWindow::buildActions() {
    // Makes a menu entry and returns it, so that the toolbar can hold the very same action and
    // share its shortcut and state.
    auto add = [this](QMenu* m, const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = m->addAction(text);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    QAction* open = add(file, QStringLiteral("開く(&O)..."), QKeySequence::Open, [this] { openDialog(); });
    QAction* openRoute =
        add(file, QStringLiteral("系統番号で開く(&R)..."), QKeySequence("Ctrl+R"), [this] { openRouteDialog(); });
    add(file, QStringLiteral("GTFS-JP から開く(&G)..."), {}, [this] { openGtfsDialog(); });
    recentMenu_ = file->addMenu(QStringLiteral("最近使ったファイル(&J)"));
    // The list is read again each time the menu opens, so files remembered since then show up; the
    // call below fills it once at the start.
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] { fillRecentMenu(); });
    fillRecentMenu();
    file->addSeparator();
    QAction* saveA = add(file, QStringLiteral("保存(&S)"), QKeySequence::Save, [this] { save(); });
    add(file, QStringLiteral("名前を付けて保存(&A)..."), QKeySequence::SaveAs, [this] { saveAs(); });
    add(file, QStringLiteral("運賃CSVに書き出す(&E)..."), {}, [this] { exportCsv(); });
    file->addSeparator();
    add(file, QStringLiteral("終了(&X)"), QKeySequence::Quit, [this] { close(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    QAction* undo = add(edit, QStringLiteral("元に戻す(&U)"), QKeySequence::Undo, [this] { doc_.undo(); });
    QAction* redo = add(edit, QStringLiteral("やり直し(&R)"), QKeySequence("Ctrl+Y"), [this] { doc_.redo(); });
    // setShortcuts() replaces the single key that add() has set, so Ctrl+Y has to be named again
    // here.
    redo->setShortcuts({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});
    edit->addSeparator();
    add(edit, QStringLiteral("切り取り(&T)"), QKeySequence::Cut, [this] {
        copy();
        clearSelection();
    });
    add(edit, QStringLiteral("コピー(&C)"), QKeySequence::Copy, [this] { copy(); });
    add(edit, QStringLiteral("貼り付け(&P)"), QKeySequence::Paste, [this] { paste(); });
    add(edit, QStringLiteral("下方向へコピー(&D)"), QKeySequence("Ctrl+D"), [this] { copyDown(); });
    // Works on the fare table whichever table has the focus. The selection counts columns from 0
    // while the document counts cells from 1, hence the + 1 on both sides; the other fare commands
    // do the same.
    add(edit, QStringLiteral("連続データで埋める(&F)"), QKeySequence("Ctrl+Shift+F"), [this] {
        const CellRect rect = fareView_->selectedRect();
        if (!rect.valid()) return;
        if (auto e = doc_.fillSeries(rect.top, rect.bottom, rect.left + 1, rect.right + 1); !e.empty())
            showMessage(q(e), true);
    });
    edit->addSeparator();
    add(edit, QStringLiteral("検索(&S)..."), QKeySequence::Find, [this] { find(true); });
    add(edit, QStringLiteral("次を検索(&N)"), QKeySequence("F3"), [this] { find(false); });
    edit->addSeparator();
    add(edit, QStringLiteral("すべて選択(&A)"), QKeySequence::SelectAll, [this] { focusedSheet()->selectAll(); });
    connect(edit, &QMenu::aboutToShow, this, [this, undo, redo] {
        undo->setEnabled(doc_.canUndo());
        redo->setEnabled(doc_.canRedo());
        undo->setText(QStringLiteral("元に戻す(&U) %1").arg(q(doc_.undoText())));
        redo->setText(QStringLiteral("やり直し(&R) %1").arg(q(doc_.redoText())));
    });

    QMenu* stops = menuBar()->addMenu(QStringLiteral("停留所(&S)"));
    add(stops, QStringLiteral("停留所を挿入(&I)"), QKeySequence("Ctrl+Shift+I"), [this] { insertStop(); });
    // deleteRows() and moveRow() take the document's method as a member pointer, so stops and
    // announcements share one path. The view and the method passed must belong to the same table.
    add(stops, QStringLiteral("停留所を削除(&D)"), QKeySequence("Ctrl+Shift+D"),
        [this] { deleteRows(stopsView_, &RouteDocument::deleteStops); });
    add(stops, QStringLiteral("上へ(&U)"), QKeySequence("Alt+Up"),
        [this] { moveRow(stopsView_, &RouteDocument::moveStop, -1); });
    add(stops, QStringLiteral("下へ(&N)"), QKeySequence("Alt+Down"),
        [this] { moveRow(stopsView_, &RouteDocument::moveStop, 1); });
    stops->addSeparator();
    add(stops, QStringLiteral("読みを読み辞書に登録(&Y)"), QKeySequence("Ctrl+Shift+Y"), [this] {
        addToReadingDictionary();
    })->setObjectName("addReading");
    stops->addSeparator();
    add(stops, QStringLiteral("効果音の列(&S)..."), {}, [this] { chooseSoundColumn(); });
    add(stops, QStringLiteral("情報の列(&C)..."), {}, [this] { chooseInfoColumns(); });

    QMenu* fares = menuBar()->addMenu(QStringLiteral("運賃(&A)"));
    add(fares, QStringLiteral("区間数ごとの運賃で埋める(&Z)..."), {}, [this] { fillByZones(); });
    add(fares, QStringLiteral("初乗り＋区間ごとの加算で埋める(&B)..."), {}, [this] { fillBasePlus(); });
    add(fares, QStringLiteral("下方向へコピー(&D)"), {}, [this] { copyDown(); });
    fares->addSeparator();
    add(fares, QStringLiteral("次の要確認セルへ(&N)"), QKeySequence("F8"), [this] { nextSuspicious(); });

    QMenu* bc = menuBar()->addMenu(QStringLiteral("放送(&B)"));
    add(bc, QStringLiteral("停留所から作成(&G)"), {}, [this] { showMessage(q(doc_.generateAnnouncements())); });
    add(bc, QStringLiteral("読み上げ(&S)"), QKeySequence("Ctrl+Space"), [this] { speak(); });

    QMenu* tryMenu = menuBar()->addMenu(QStringLiteral("試す(&T)"));
    QAction* tryA = add(tryMenu, QStringLiteral("シミュレーターで試す(&T)"), QKeySequence("F5"), [this] { tryIt(); });
    add(tryMenu, QStringLiteral("送り先のシミュレーターを選ぶ(&C)..."), {}, [this] {
        if (auto sim = chooseSimulator(true)) showMessage(QStringLiteral("送り先: %1").arg(describeSimulator(*sim)));
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    platform::help::addHelpEntries(
        help, this, QStringLiteral("Zuv4 路線エディター"), [this] { return platform::help::keysOf({this}); },
        [this](const QString& failure) { showMessage(failure, true); });

    QToolBar* bar = addToolBar(QStringLiteral("ツールバー"));
    bar->setObjectName("toolbar");
    bar->setMovable(false);
    bar->addAction(open);
    bar->addAction(openRoute);
    bar->addAction(saveA);
    bar->addSeparator();
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" 系統 "), bar));
    number_ = new QLineEdit(bar);
    number_->setObjectName("routeNumber");
    number_->setMaxLength(5);
    number_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), number_));
    number_->setFixedWidth(number_->fontMetrics().horizontalAdvance("000000") + 12);
    // textEdited comes from typing and not from setText(), so code that sets the number has to see
    // to the title in another way.
    connect(number_, &QLineEdit::textEdited, this, [this] { updateTitle(); });
    bar->addWidget(number_);
    bar->addWidget(new QLabel(QStringLiteral(" 区間 "), bar));
    section_ = new QSpinBox(bar);
    section_->setObjectName("section");
    // A route has at most 301 stops and a reset reaches the last but one, which gives 300.
    // documentChanged() lowers the maximum to suit the route at hand.
    section_->setRange(1, 300);
    bar->addWidget(section_);
    tryRowLabel_ = new QLabel(bar);
    tryRowLabel_->setObjectName("tryRow");
    bar->addWidget(tryRowLabel_);
    connect(section_, &QSpinBox::valueChanged, this, [this] {
        updateTryRow();
        updatePreview();
    });
    bar->addAction(tryA);
    tryA->setToolTip(QStringLiteral("シミュレーターのフォルダーに保存し、この系統・区間でリセットします (F5)"));
}

// ---- files ----

bool EditorWindow::askToKeepChanges() {
    if (!doc_.modified()) return true;
    QMessageBox box(QMessageBox::Question, title(), QStringLiteral("変更が保存されていません。保存しますか？"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.button(QMessageBox::Save)->setText(QStringLiteral("保存する"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("保存しない"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
    // True means that the route may be dropped. Saving gives the result of save(), so a save that
    // failed or was cancelled keeps the route open; closing the box with Escape counts as
    // cancelling.
    switch (box.exec()) {
    case QMessageBox::Save: return save();
    case QMessageBox::Discard: return true;
    default: return false;
    }
}

// Asks before a broadcast file with announcements from elsewhere is replaced. save() and tryIt()
// both come through here before anything is written. True also when there is nothing to ask, that
// is when entriesToReplace() gives no number.
bool EditorWindow::mayReplaceBroadcast(const std::string& path) {
    const std::optional<int> entries = broadcastSource_.entriesToReplace(path);
    if (!entries) return true;
    // A negative count stands for a file that is there but cannot be read. With two texts given to
    // one arg() call, both places are filled in a single pass, so a path that itself holds "%2" is
    // left as it is.
    const QString there =
        *entries < 0
            ? QStringLiteral("放送ファイル %1 がすでにあります（読めないため、件数はわかりません）。").arg(q(path))
            : QStringLiteral("放送ファイル %1 には、すでに放送が %2 件あります。")
                  .arg(q(path), QString::number(*entries));
    // arg() binds to the literal alone and not to the joined text, so a percent sign in the path
    // inside `there` is not taken for a place to fill.
    QMessageBox box(QMessageBox::Question, title(),
                    there + QStringLiteral("\n編集中の放送はこのファイルから読んだものではありません。\n"
                                           "このファイルの放送を、編集中の放送 %1 件で置き換えますか？")
                                .arg(doc_.route().announcements.size()),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("置き換える"));
    box.button(QMessageBox::No)->setText(QStringLiteral("キャンセル"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Makes an opened route the one being edited. Callers have asked about unsaved changes and checked
// ok() before, since the old route is gone afterwards. The bytes kept in known_ are what
// checkDisk() and mayOverwriteChanged() compare with later. An empty saveFolder makes the next
// save ask for a name.
void EditorWindow::adopt(Opened opened, const QString& saveFolder, const QString& broadcastFolder) {
    // Kept by one spelling per file: a file opened by a relative name is
    // the same file that save names by its folder.
    known_.clear();
    for (const std::string& p : {opened.farePath, opened.broadcastPath}) {
        if (p.empty()) continue;
        bool exists = false;
        known_[pathKey(p)] = fileBytes(p, exists);
    }
    // With "" no file counts as ours, so saving over a broadcast file that exists will ask first.
    broadcastSource_.reset(opened.broadcastPath);
    sourcePath_ = q(opened.farePath.empty() ? opened.broadcastPath : opened.farePath);
    saveFolder_ = saveFolder;
    broadcastFolder_ = broadcastFolder;
    number_->setText(q(opened.routeNumber));
    // The route is moved out here; the lines below read it from doc_ and not from `opened`.
    doc_.reset(std::move(opened.route));
    watchFiles();
    diskBar_->hide();
    section_->setValue(1);
    // Ready to type: the first fare of the grid (the announcements when a
    // broadcast file was opened alone).
    tabs_->setCurrentIndex(doc_.route().stops.empty() && !doc_.route().announcements.empty() ? 1 : 0);
    // Row 1 when there are two stops or more, otherwise row 0. A new current cell also sets the
    // start for a try: row 1, column 0 gives tryStartFor(route, 1, 1), that is section 1 and stop
    // 2.
    if (fares_->rowCount() > 0) fareView_->setCurrentIndex(fares_->index(std::min(1, fares_->rowCount() - 1), 0));
    fareView_->setFocus();
    showMessage(QStringLiteral("%1 を開きました").arg(sourcePath_));
}

// The question about unsaved changes comes before the file is read, and a file that fails to open
// leaves the present route as it was. The broadcast folder is passed on for a fare file alone.
bool EditorWindow::openPath(const QString& path, const QString& broadcastFolder) {
    if (!askToKeepChanges()) return false;
    Opened o = openFile(path.toStdString(), broadcastFolder.toStdString());
    if (!o.ok()) {
        QMessageBox::warning(this, title(), q(o.error));
        return false;
    }
    // A fare file is saved where it was; a CSV or a lone broadcast file asks.
    const bool fareFile = path.endsWith(".hy3", Qt::CaseInsensitive);
    adopt(std::move(o), fareFile ? QFileInfo(path).absolutePath() : QString(), fareFile ? broadcastFolder : QString());
    // Kept as an absolute path, since a relative one would mean another file when the editor is
    // started from another folder.
    rememberFile(QFileInfo(path).absoluteFilePath().toStdString(), fareFile ? broadcastFolder : QString());
    return true;
}

// Opens by folder and number. Unlike openPath(), the folder becomes the save folder even when just
// a broadcast file was found there, so a later save needs no file dialog.
bool EditorWindow::openRoute(const QString& typedFolder, const QString& number, const QString& broadcastFolder) {
    if (!askToKeepChanges()) return false;
    // "~/zuv4-routes" is the home folder's, as in the simulator's options.
    const QString folder = q(platform::paths::expandHome(typedFolder.toStdString()));
    Opened o = openRouteInFolder(folder.toStdString(), number.toStdString(), broadcastFolder.toStdString());
    if (!o.ok()) {
        QMessageBox::warning(this, title(), q(o.error));
        return false;
    }
    const bool fareFile = !o.farePath.empty();
    // Copied out now, because adopt() takes `o` by move and its paths cannot be relied on after
    // that.
    const std::string opened = fareFile ? o.farePath : o.broadcastPath;
    adopt(std::move(o), QFileInfo(folder).absoluteFilePath(), broadcastFolder);
    rememberFile(QFileInfo(q(opened)).absoluteFilePath().toStdString(), fareFile ? broadcastFolder : QString());
    return true;
}

// A feed is a source to convert from and not a place to save to: adopt() gets no folder, so the
// first save asks for one.
bool EditorWindow::openGtfs(const QString& feed, const std::string& routeId, int pattern) {
    if (!askToKeepChanges()) return false;
    Opened o = openGtfsPattern(feed.toStdString(), routeId, pattern);
    if (!o.ok()) {
        QMessageBox::warning(this, title(), q(o.error));
        return false;
    }
    adopt(std::move(o), QString());
    // Must follow adopt(), which sets sourcePath_ from the paths in Opened. The title was made
    // from that value, so it is made again.
    sourcePath_ = feed;
    updateTitle();
    return true;
}

void EditorWindow::openDialog() {
    QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("開く"), saveFolder_,
        QStringLiteral(
            "運賃・放送ファイル (*.hy3 *.csv);;運賃ファイル (*.hy3);;運賃CSV・放送ファイル (*.csv);;すべて (*)"));
    if (!path.isEmpty()) openPath(path);
}

void EditorWindow::openRouteDialog() {
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("系統番号で開く"));
    auto* form = new QFormLayout(&d);
    auto* folder = new QLineEdit(saveFolder_.isEmpty() ? QDir::currentPath() : saveFolder_, &d);
    // Room for a whole path; Enter in any field opens the route, never the browser.
    folder->setMinimumWidth(folder->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 48);
    auto* browse = new QPushButton(QStringLiteral("参照..."), &d);
    browse->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(folder, 1);
    row->addWidget(browse);
    // Capturing the local widgets by reference is sound because exec() below does not return
    // before the dialog is closed.
    connect(browse, &QPushButton::clicked, &d, [&] {
        QString dir = QFileDialog::getExistingDirectory(&d, QStringLiteral("フォルダー"), folder->text());
        if (!dir.isEmpty()) folder->setText(dir);
    });
    auto* number = new QLineEdit(number_->text(), &d);
    number->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{1,5}"), number));
    form->addRow(QStringLiteral("フォルダー"), row);
    form->addRow(QStringLiteral("系統番号"), number);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(buttons);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QWidget::setTabOrder(number, folder);
    QWidget::setTabOrder(folder, browse);
    QWidget::setTabOrder(browse, buttons);
    number->setFocus();
    if (d.exec() == QDialog::Accepted) openRoute(folder->text(), number->text());
}

void EditorWindow::openGtfsDialog() {
    QString feed =
        QFileDialog::getOpenFileName(this, QStringLiteral("GTFS-JP フィード（.zip、またはフォルダーの stops.txt）"),
                                     QString(), QStringLiteral("GTFS-JP (*.zip stops.txt);;すべて (*)"));
    if (feed.isEmpty()) return;
    // A file dialog picks files, so an unpacked feed is chosen by its stops.txt:
    // "/feeds/town/stops.txt" becomes the folder "/feeds/town". A .zip is passed on as it is.
    if (!feed.endsWith(".zip", Qt::CaseInsensitive)) feed = QFileInfo(feed).absolutePath();
    std::string error;
    std::vector<GtfsPattern> patterns = listGtfsPatterns(feed.toStdString(), error);
    if (!error.empty() || patterns.empty()) {
        QMessageBox::warning(this, title(), error.empty() ? QStringLiteral("系統がありません") : q(error));
        return;
    }
    QStringList items;
    for (const GtfsPattern& p : patterns) items << q(p.label);
    bool ok = false;
    QString chosen = QInputDialog::getItem(this, QStringLiteral("GTFS-JP から開く"), QStringLiteral("系統と経路"),
                                           items, 0, false, &ok);
    if (!ok) return;
    const GtfsPattern& p = patterns[static_cast<size_t>(items.indexOf(chosen))];
    openGtfs(feed, p.routeId, p.pattern);
}

// Builds the menu anew from the stored list. A file that is not there is still listed, but greyed
// out and marked, so a drive that is not mounted at the moment does not cost the user the entry.
void EditorWindow::fillRecentMenu() {
    recentMenu_->clear();
    const RecentFiles list = loadRecentFiles();
    int n = 0;
    for (const std::string& p : list.paths()) {
        const QFileInfo info(q(p));
        QString text = QStringLiteral("&%1 %2  (%3)").arg(++n).arg(info.fileName(), info.absolutePath());
        // Qt takes a single "&" for a shortcut mark and "&&" for a plain one. "&1 A&B.hy3" is
        // first doubled to "&&1 A&&B.hy3"; then its first two characters become one "&", which
        // leaves "&1 A&&B.hy3".
        text.replace('&', "&&").replace(0, 2, QStringLiteral("&"));  // only the number is a shortcut
        const bool there = platform::paths::fileExists(p);
        if (!there) text += QStringLiteral("  見つかりません");
        QAction* a = recentMenu_->addAction(text);
        a->setEnabled(there);
        a->setToolTip(q(p));
        const QString folder = q(list.broadcastFolder(p));
        if (!folder.isEmpty()) a->setToolTip(QStringLiteral("%1\n放送ファイル: %2").arg(q(p), folder));
        // The path and the folder are captured by value, since the list they come from ends with
        // this function while the action lives on.
        connect(a, &QAction::triggered, this, [this, path = q(p), folder] { openRecent(path, folder); });
    }
    if (n == 0) recentMenu_->addAction(QStringLiteral("（履歴はありません）"))->setEnabled(false);
    recentMenu_->addSeparator();
    QAction* clear = recentMenu_->addAction(QStringLiteral("履歴を消去(&C)"));
    clear->setEnabled(n > 0);
    connect(clear, &QAction::triggered, this, [this] {
        const std::string e = updateRecentFiles([](RecentFiles& l) { l.clear(); });
        showMessage(e.empty() ? QStringLiteral("最近使ったファイルの履歴を消去しました") : q(e), !e.empty());
    });
}

void EditorWindow::openRecent(const QString& path, const QString& broadcastFolder) {
    // Gone since the menu was shown: taken off the list, with a word why.
    if (!platform::paths::fileExists(path.toStdString())) {
        updateRecentFiles([&](RecentFiles& l) { l.remove(path.toStdString()); });
        QMessageBox::warning(this, title(), QStringLiteral("%1 が見つかりません。履歴から外しました。").arg(path));
        return;
    }
    openPath(path, broadcastFolder);
}

// Puts a file into the recent list together with the folder its broadcast file came from. A
// failure to store the list is shown as a message and does not undo the opening or saving that led
// here.
void EditorWindow::rememberFile(const std::string& path, const QString& broadcastFolder) {
    // A folder apart from the fare file's is kept with it, as an absolute path.
    const QString folder = broadcastFolder.isEmpty() ? QString() : QFileInfo(broadcastFolder).absoluteFilePath();
    // For "/r/5.hy3" the folder "/r" is stored as "" and "/bc" as itself. An entry with "" is
    // later opened with the broadcast file looked up beside the fare file, so it still works after
    // both have been moved together and opened anew.
    const bool apart = !folder.isEmpty() && QDir(folder) != QFileInfo(q(path)).absoluteDir();
    const std::string e = updateRecentFiles([&](RecentFiles& l) { l.add(path, apart ? folder.toStdString() : ""); });
    if (!e.empty()) showMessage(q(e), true);
}

// Goes from checks to questions to writing, and changes nothing on disk before the last question
// is answered. True means that the route is on disk, which askToKeepChanges() relies on. Without a
// folder or a number it hands over to saveAs(), which sets both and comes back here.
bool EditorWindow::save() {
    if (saveFolder_.isEmpty() || number_->text().isEmpty()) return saveAs();
    int suspicious = 0;
    for (const Problem& p : validate(doc_.route())) {
        // A problem with cell 0 is about a stop or the whole route and stops the save at the first
        // one; row 0 means the whole route, so no row is named. Problems with a cell are just
        // counted, and the user may save in spite of them.
        if (p.cell == 0) {
            QMessageBox::warning(this, title(),
                                 (p.row ? QStringLiteral("%1行目: ").arg(p.row) : QString()) + q(p.text));
            return false;
        }
        ++suspicious;
    }
    if (suspicious > 0 &&
        QMessageBox::question(this, title(),
                              QStringLiteral("要確認のセルが %1 個あります。このまま保存しますか？").arg(suspicious)) !=
            QMessageBox::Yes)
        return false;
    const std::string folder = saveFolder_.toStdString(), number = number_->text().toStdString();
    const std::string farePath = fareFileName(folder, number);
    std::string bcPath =
        broadcastFileName(broadcastFolder_.isEmpty() ? folder : broadcastFolder_.toStdString(), number);
    // The order counts: askAboutNoAnnouncements() may clear bcPath or create announcements, and
    // the list for mayOverwriteChanged() is built after that, so it sees the new value. An empty
    // path is passed over there and not asked about in the last step.
    if (!askAboutNoAnnouncements(bcPath) || !mayOverwriteChanged({farePath, bcPath, readingsFileName(farePath)}) ||
        (!bcPath.empty() && !mayReplaceBroadcast(bcPath))) {
        showMessage(QStringLiteral("保存しませんでした"), true);
        return false;
    }
    // May still end in true, when the user chooses another place in the box and that save
    // succeeds.
    if (std::string e = saveRoute(doc_.route(), farePath, bcPath); !e.empty()) return saveFailed(q(e));
    if (!bcPath.empty()) broadcastSource_.wrote(bcPath);
    // Read back from disk and built from nothing, so that our own write is not reported as another
    // program's change and files of an earlier name or folder are no longer watched.
    known_.clear();
    for (const std::string& p : {farePath, bcPath, readingsFileName(farePath)}) {
        bool exists = false;
        // The readings file is not written for each route. A path that does not exist is left out,
        // since checkDisk() would report it as deleted.
        if (!p.empty() && platform::paths::fileExists(p)) known_[pathKey(p)] = fileBytes(p, exists);
    }
    sourcePath_ = q(farePath);
    rememberFile(QFileInfo(q(farePath)).absoluteFilePath().toStdString(), broadcastFolder_);
    doc_.markSaved();
    watchFiles();
    diskBar_->hide();
    updateTitle();
    showMessage(bcPath.empty() ? QStringLiteral("%1 を保存しました").arg(q(farePath))
                               : QStringLiteral("%1 と %2 を保存しました").arg(q(farePath), q(bcPath)));
    return true;
}

// Decides what happens to the broadcast file when the route has no announcements. True lets the
// save go on, and bcPath carries the answer: cleared to leave the file alone, kept to write it.
// Announcements generated here are in doc_ by the time save() reads the route again.
bool EditorWindow::askAboutNoAnnouncements(std::string& bcPath) {
    if (!doc_.route().announcements.empty()) return true;
    const bool there = platform::paths::fileExists(bcPath);
    QMessageBox box(QMessageBox::Question, title(),
                    QStringLiteral("放送がありません。放送ファイル %1 をどうしますか？").arg(q(bcPath)),
                    QMessageBox::NoButton, this);
    QPushButton* skip =
        box.addButton(there ? QStringLiteral("今のまま残す") : QStringLiteral("書かない"), QMessageBox::AcceptRole);
    QPushButton* generate = box.addButton(QStringLiteral("停留所から作成する"), QMessageBox::ActionRole);
    // Offered when a file exists, since there is nothing to empty otherwise; the pointer stays
    // null in that case.
    QPushButton* empty = there ? box.addButton(QStringLiteral("空にする"), QMessageBox::DestructiveRole) : nullptr;
    box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(skip);
    box.exec();
    if (box.clickedButton() == skip) {
        bcPath.clear();
        return true;
    }
    if (box.clickedButton() == generate) {
        const std::string e = doc_.generateAnnouncements();
        if (!e.empty()) showMessage(q(e), true);
        return e.empty();
    }
    // Emptying keeps bcPath, so the save writes a broadcast file without entries. Cancel, Escape
    // and a null `empty` give false, which ends the save.
    return empty && box.clickedButton() == empty;
}

// Compares the present contents with those in known_ and asks once for the whole group, naming the
// files that differ. Empty paths are passed over, so save() can hand in a cleared bcPath.
bool EditorWindow::mayOverwriteChanged(const std::vector<std::string>& paths) {
    QStringList changed;
    for (const std::string& p : paths) {
        if (p.empty()) continue;
        auto known = known_.find(pathKey(p));
        // A file that was neither opened nor saved here has no earlier contents to compare with,
        // so it does not count as changed.
        if (known == known_.end()) continue;
        bool exists = false;
        if (fileBytes(p, exists) != known->second) changed << QFileInfo(q(p)).fileName();
    }
    if (changed.isEmpty()) return true;
    QMessageBox box(QMessageBox::Warning, title(),
                    QStringLiteral("%1 は、開いた後にほかのプログラムで変更されています。上書きしますか？")
                        .arg(changed.join(QStringLiteral("、"))),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("上書きする"));
    box.button(QMessageBox::No)->setText(QStringLiteral("キャンセル"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// save(), saveFailed() and saveAs() can call one another in a circle, but each round needs the
// user to choose another name, so closing the box ends it. The result is true when the save under
// the other name worked.
bool EditorWindow::saveFailed(const QString& reason) {
    QMessageBox box(QMessageBox::Warning, title(), QStringLiteral("保存できませんでした。\n%1").arg(reason),
                    QMessageBox::NoButton, this);
    QPushButton* other = box.addButton(QStringLiteral("名前を付けて保存..."), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("閉じる"), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == other && saveAs();
}

bool EditorWindow::saveAs() {
    QString number = number_->text().isEmpty() ? QStringLiteral("1") : number_->text();
    // Going through a number drops leading zeros from the suggested name: "007" is offered as
    // "7.hy3".
    QString start = QDir(saveFolder_.isEmpty() ? QDir::currentPath() : saveFolder_)
                        .filePath(QString::number(number.toInt()) + ".hy3");
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存（放送ファイルは同じフォルダーに）"), start,
                                                QStringLiteral("運賃ファイル (*.hy3)"));
    if (path.isEmpty()) return false;
    QFileInfo info(path);
    // completeBaseName() cuts the last extension alone: "12.hy3" gives "12", while "12.old.hy3"
    // gives "12.old" and is refused by the pattern below.
    QString stem = info.completeBaseName();
    static const QRegularExpression digits("^[0-9]{1,5}$");
    if (!digits.match(stem).hasMatch()) {
        QMessageBox::warning(this, title(), QStringLiteral("ファイル名は系統番号（5桁までの数字）.hy3 にします"));
        return false;
    }
    // The folder and the number are now both set, so save() does not lead straight back here.
    // Clearing the broadcast folder puts the broadcast file beside the fare file, as the dialog's
    // title says.
    saveFolder_ = info.absolutePath();
    broadcastFolder_.clear();
    number_->setText(stem);
    return save();
}

// Writes a copy for use elsewhere: the route keeps its source and its modified mark, and the CSV
// is not watched for changes.
void EditorWindow::exportCsv() {
    QString start = QDir(saveFolder_.isEmpty() ? QDir::currentPath() : saveFolder_)
                        .filePath((number_->text().isEmpty() ? QStringLiteral("route") : number_->text()) + ".csv");
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("運賃CSVに書き出す"), start,
                                                QStringLiteral("運賃CSV (*.csv)"));
    if (path.isEmpty()) return;
    std::string e = saveFareCsv(doc_.route(), path.toStdString());
    showMessage(e.empty() ? QStringLiteral("%1 に書き出しました").arg(path) : q(e), !e.empty());
}

// One line that tells simulators apart in the chooser and in messages. An empty WAYLAND_DISPLAY
// counts as unset and DISPLAY is tried next; the simulator is marked as being on this screen when
// its display has the same name. The broadcast folder is named when it differs from the fare
// folder.
QString EditorWindow::describeSimulator(const simlink::Simulator& sim) const {
    const char* x = std::getenv("WAYLAND_DISPLAY");
    if (!x || !*x) x = std::getenv("DISPLAY");
    const bool here = x && sim.display == x;
    QString text = QStringLiteral("pid %1（画面 %2%3）運賃 %4")
                       .arg(sim.pid)
                       .arg(q(sim.display), here ? QStringLiteral("、この画面") : QString(), q(sim.folders.fare));
    if (sim.folders.broadcast != sim.folders.fare) text += QStringLiteral("・放送 %1").arg(q(sim.folders.broadcast));
    text += sim.route.empty() ? QStringLiteral("  系統なし")
                              : QStringLiteral("  系統 %1・停留所 %2 を表示中").arg(q(sim.route)).arg(sim.row);
    return text;
}

// Looks for the running simulators afresh on each call, as they may have come, gone or changed
// route. With `ask` false it settles the matter without a dialog where it can; nothing is returned
// when none is found or the user cancels.
std::optional<simlink::Simulator> EditorWindow::chooseSimulator(bool ask) {
    const std::vector<simlink::Simulator> found = simlink::findSimulators();
    if (found.empty()) {
        // A folder the link may not use keeps every simulator out of reach,
        // running or not: the message says so rather than "not running".
        std::string problem;
        const bool folderUsable = !simlink::socketFolder(problem).empty();
        QMessageBox::warning(this, title(),
                             folderUsable
                                 ? QStringLiteral("シミュレーターが起動していません。")
                                 : QStringLiteral("シミュレーターとつなぐフォルダーが使えません。\n%1\n"
                                                  "このフォルダーを、自分だけが開けるフォルダー（権限 700）にしてから、"
                                                  "シミュレーターを起動し直してください。")
                                       .arg(q(problem)));
        return std::nullopt;
    }
    // The earlier choice wins as long as its socket is still among those found, then a simulator
    // that is the sole one. With several running and no earlier choice left, the dialog below
    // decides.
    if (!ask) {
        for (const simlink::Simulator& sim : found)
            if (sim.socket == target_) return sim;
        if (found.size() == 1) return found[0];
    }
    QStringList items;
    int current = 0;
    for (const simlink::Simulator& sim : found) {
        if (sim.socket == target_) current = static_cast<int>(items.size());
        items << describeSimulator(sim);
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        this, QStringLiteral("送り先のシミュレーター"),
        QStringLiteral("シミュレーターが %1 つ起動しています。どれで試しますか？").arg(found.size()), items, current,
        false, &ok);
    if (!ok) return std::nullopt;
    const simlink::Simulator& sim = found[static_cast<size_t>(items.indexOf(chosen))];
    // The socket is kept rather than the whole record, whose route and stop go out of date.
    target_ = sim.socket;
    return sim;
}

// Writes the route into the simulator's folders and resets it there. This is not a save: doc_
// keeps its modified mark and the save folder stays as it was. True when the reset was accepted.
bool EditorWindow::tryIt() {
    if (number_->text().isEmpty()) {
        showMessage(QStringLiteral("系統番号を入れてください"), true);
        number_->setFocus();
        return false;
    }
    const std::optional<simlink::Simulator> target = chooseSimulator(false);
    if (!target) return false;
    bool refused = false;
    std::vector<std::string> written;
    // The section can be raised by hand above the stop last chosen, and a start before its own
    // section is refused: section 5 with tryRow_ 3 starts at stop 5. updateTryRow() shows the stop
    // by the same rule.
    const TryStart start{section_->value(), std::max(tryRow_, section_->value())};
    // tryOnSimulator() returns "" both when done and when the user says no, so the callback notes
    // the refusal in `refused` on the way.
    std::string e = tryOnSimulator(
        doc_.route(), number_->text().toStdString(), *target, start,
        [&](const std::string& bcPath) { return !(refused = !mayReplaceBroadcast(bcPath)); }, &written);
    // What try it wrote over the route's own files is ours, not a change
    // made by another program.
    for (const std::string& path : written) {
        // Of the names written, the broadcast file's alone ends this way: "12tp.csv" does,
        // "12.hy3" and "12yomi.csv" do not. This runs before the error is looked at, because the
        // files may be written although the reset failed.
        if (path.size() > 6 && path.compare(path.size() - 6, 6, "tp.csv") == 0) broadcastSource_.wrote(path);
        // Files that are already followed get their new contents; others are not added, since the
        // simulator's folder need not be the one this route is saved in.
        for (auto& [known, bytes] : known_)
            if (pathKey(known) == pathKey(path)) {
                bool exists = false;
                bytes = fileBytes(known, exists);
            }
    }
    if (!e.empty()) {
        QMessageBox::warning(this, title(), QStringLiteral("シミュレーターで試せませんでした。\n") + q(e));
        return false;
    }
    if (refused) {
        showMessage(QStringLiteral("シミュレーターに送りませんでした"), true);
        return false;
    }
    showMessage(QStringLiteral("系統 %1 を区間 %2・停留所 %3 で送りました → %4")
                    .arg(number_->text())
                    .arg(start.section)
                    .arg(start.row)
                    .arg(describeSimulator(*target)));
    return true;
}

// Speech is stopped once it is settled that the window closes; if the user cancels, the
// announcement goes on.
void EditorWindow::closeEvent(QCloseEvent* e) {
    if (askToKeepChanges()) {
        if (speech_) speech_->Stop();
        e->accept();
    } else {
        e->ignore();
    }
}

// ---- files changed elsewhere ----

void EditorWindow::watchFiles() {
    // Qt prints a warning when removePaths() is given an empty list, hence the two checks.
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    for (const auto& [path, bytes] : known_) {
        // The file is added again on each call, because the watcher stops following a file once it
        // has been removed or replaced by another of the same name.
        watcher_.addPath(q(path));
        // A file replaced by renaming is seen through its folder.
        watcher_.addPath(QFileInfo(q(path)).absolutePath());
    }
}

// Compares the followed files with known_ and shows the bar when one differs or is gone. known_ is
// not updated, so the overwrite question in save() still comes if the user goes on editing.
void EditorWindow::checkDisk() {
    QStringList changed, removed;
    for (const auto& [path, bytes] : known_) {
        bool exists = false;
        std::string now = fileBytes(path, exists);
        if (!exists)
            removed << QFileInfo(q(path)).fileName();
        else if (now != bytes)
            changed << QFileInfo(q(path)).fileName();
    }
    // Done before the early return: a file replaced by one with the same contents needs no
    // message, but it has dropped out of the watcher.
    watchFiles();
    if (changed.isEmpty() && removed.isEmpty()) return;
    QStringList text;
    if (!changed.isEmpty())
        text << QStringLiteral("%1 がほかのプログラムで変更されました。").arg(changed.join(QStringLiteral("、")));
    if (!removed.isEmpty())
        text << QStringLiteral("%1 がほかのプログラムで削除されました（保存すると作り直します）。")
                    .arg(removed.join(QStringLiteral("、")));
    diskText_->setText(text.join(' '));
    diskBar_->show();
}

// Throws the edits away after asking, then opens the route again the way it can be found: by
// folder and number when both are known, otherwise by the path it was read from.
void EditorWindow::reloadFromDisk() {
    diskBar_->hide();
    if (doc_.modified() &&
        QMessageBox::question(this, title(), QStringLiteral("この変更を捨てて、ファイルを読み込み直しますか？")) !=
            QMessageBox::Yes)
        return;
    // Taken as copies, because adopt() overwrites these members while openRoute() still reads its
    // arguments, which are references.
    const QString folder = saveFolder_, bcFolder = broadcastFolder_, number = number_->text();
    doc_.markSaved();
    if (!folder.isEmpty() && !number.isEmpty())
        openRoute(folder, number, bcFolder);
    else if (!sourcePath_.isEmpty())
        openPath(sourcePath_);
}

// ---- view updates ----

void EditorWindow::documentChanged() {
    // Noted before the refresh, because the columns of the stops table can change with the
    // document; comparing it afterwards shows whether the widths have to be set anew.
    const int stopColumns = stops_->columnCount();
    for (RouteModel* m :
         {static_cast<RouteModel*>(stops_), static_cast<RouteModel*>(fares_), static_cast<RouteModel*>(announcements_)})
        m->refresh();
    // Column 0 at the default width means that the widths have not been set yet. In other cases
    // they are left alone here, so that an edit does not undo what the user has dragged.
    if (stopColumns != stops_->columnCount() ||
        stopsView_->columnWidth(0) == stopsView_->horizontalHeader()->defaultSectionSize()) {
        // The name and the reading get room of their own; numbers stay narrow.
        const QFontMetrics fm = stopsView_->fontMetrics();
        stopsView_->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("県立こども科学館入口")) + 12);
        stopsView_->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("しやくしょまえ")) + 12);
        for (int c = 2; c < stops_->columnCount(); ++c) stopsView_->resizeColumnToContents(c);
    }
    const Route& r = doc_.route();
    {
        // The names and the readings are seen whole, up to 16 characters.
        const QFontMetrics fm = stopsView_->fontMetrics();
        // 16 UTF-16 units take at most 48 bytes of UTF-8, so the cut at 64 bytes does not harm
        // what is measured, and a very long name stays cheap. The columns are widened where needed
        // and not narrowed.
        int name = 0, reading = 0;
        for (const Stop& s : r.stops) {
            name = std::max(name, fm.horizontalAdvance(q(s.StopName.substr(0, 64)).left(16)));
            if (!s.Reading.empty())
                reading = std::max(reading, fm.horizontalAdvance(q(s.Reading.substr(0, 64)).left(16)));
        }
        if (name + 12 > stopsView_->columnWidth(0)) stopsView_->setColumnWidth(0, name + 12);
        if (reading + 12 > stopsView_->columnWidth(1)) stopsView_->setColumnWidth(1, reading + 12);
    }
    int suspicious = 0, blocking = 0;
    for (const Problem& p : validate(r)) (p.cell ? suspicious : blocking)++;
    problems_->setText(QStringLiteral("停留所 %1 / 整理券 %2 / 放送 %3  要確認 %4")
                           .arg(r.stops.size())
                           .arg(r.highestTicket())
                           .arg(r.announcements.size())
                           .arg(suspicious + blocking));
    problems_->setStyleSheet(suspicious + blocking ? "color:#b00000; font-weight:bold;" : "");
    // The last section is the last stop but one, and at least 1 so that the range stays valid for
    // an empty route. If the present value is too high, the spin box lowers it and emits
    // valueChanged, which brings the row label along.
    section_->setMaximum(std::max<int>(1, static_cast<int>(r.stops.size()) - 1));
    updatePreview();
    updateTitle();
}

// The cell chosen on the fare tab decides; on the other tab the stop chosen at the left does, with
// no cell marked. Without a current stop the fare cell's row is used, and with neither row 0,
// which the board draws blank when the route has no stops.
void EditorWindow::updatePreview() {
    const QModelIndex fare = fareView_->currentIndex(), stop = stopsView_->currentIndex();
    const bool onFares = fare.isValid() && (tabs_->currentIndex() == 0 || !stop.isValid());
    const int row = onFares ? fare.row() : stop.isValid() ? stop.row() : 0;
    preview_->show(doc_.route(), row, section_->value(), onFares ? fare.column() + 1 : 0);
}

// The stop is named when it lies beyond the section, since otherwise the section already tells it.
// tryRow_ itself is not raised, so lowering the section again brings the chosen stop back.
void EditorWindow::updateTryRow() {
    const int row = std::max(tryRow_, section_->value());
    tryRowLabel_->setText(row > section_->value() ? QStringLiteral(" → 停留所 %1 ").arg(row) : QStringLiteral(" "));
}

// "[*]" is Qt's placeholder: it shows as an asterisk while the window is marked modified and as
// nothing otherwise. The title has to hold it before setWindowModified() is called.
void EditorWindow::updateTitle() {
    QString name = number_->text().isEmpty() ? QStringLiteral("無題") : QStringLiteral("系統 %1").arg(number_->text());
    if (!sourcePath_.isEmpty()) name += QStringLiteral(" (%1)").arg(QFileInfo(sourcePath_).fileName());
    setWindowTitle(name + "[*] - " + title());
    setWindowModified(doc_.modified());
}

// An empty text leaves the last message standing, which lets callers pass the result of a document
// method straight on. Warnings are red and stay 10 seconds, others 5.
void EditorWindow::showMessage(const QString& text, bool warn) {
    if (text.isEmpty()) return;
    lastMessage_ = text;
    statusBar()->showMessage(text, warn ? 10000 : 5000);
    statusBar()->setStyleSheet(warn ? "QStatusBar{color:#b00000;}" : "");
}

// The table that a command such as copy or paste is meant for. An open cell editor is a child of
// its view and has the focus in its place, hence the test for an ancestor. With the focus
// elsewhere, say in the route number, the table on the visible tab is taken; the result is not
// null.
SheetView* EditorWindow::focusedSheet() const {
    for (SheetView* s : {stopsView_, fareView_, announcementsView_})
        if (s->hasFocus() || s->isAncestorOf(QApplication::focusWidget())) return s;
    return tabs_->currentIndex() == 0 ? fareView_ : announcementsView_;
}

// ---- clipboard and fills ----

void EditorWindow::copy() {
    SheetView* view = focusedSheet();
    CellRect rect = view->selectedRect();
    if (!rect.valid()) return;
    // Takes the values as the editor would show them for typing (EditRole) and not the display
    // texts, so that a copy can be pasted back.
    TextGrid grid;
    for (int r = rect.top; r <= rect.bottom; ++r) {
        grid.emplace_back();
        for (int c = rect.left; c <= rect.right; ++c)
            grid.back().push_back(view->model()->index(r, c).data(Qt::EditRole).toString().toStdString());
    }
    QApplication::clipboard()->setText(q(formatTsv(grid)));
}

void EditorWindow::paste() {
    SheetView* view = focusedSheet();
    const std::string text = QApplication::clipboard()->text().toStdString();
    QModelIndex at = view->currentIndex();
    CellRect rect = view->selectedRect();
    // The top left of the selection, or the current cell when there is none. An invalid index has
    // row and column -1, which max() turns into 0.
    const int row = rect.valid() ? rect.top : std::max(0, at.row());
    const int col = rect.valid() ? rect.left : std::max(0, at.column());
    std::string e;
    if (view == fareView_)
        e = doc_.pasteFares(row, col + 1, text);
    else if (view == stopsView_)
        e = doc_.pasteStops(row, col, stops_->columns(), text);
    else
        e = "放送の表には貼り付けられません（セルを編集してください）";
    if (!e.empty()) showMessage(q(e), true);
}

// Repeats the text over the selection and sends it through the same paste methods, so it is
// checked as pasted text is and counts as one edit: "180" over 2 rows and 3 columns becomes a grid
// of six. It is connected to the stops and the fares, so a view other than the fares means the
// stops here.
void EditorWindow::fillSelection(SheetView* view, const QString& text) {
    const CellRect rect = view->selectedRect();
    if (!rect.valid()) return;
    TextGrid grid(static_cast<size_t>(rect.bottom - rect.top + 1),
                  std::vector<std::string>(static_cast<size_t>(rect.right - rect.left + 1), text.toStdString()));
    const std::string tsv = formatTsv(grid);
    const std::string e = view == fareView_ ? doc_.pasteFares(rect.top, rect.left + 1, tsv)
                                            : doc_.pasteStops(rect.top, rect.left, stops_->columns(), tsv);
    if (!e.empty()) showMessage(q(e), true);
}

// Clearing a fare writes 0, which the board shows as a blank cell. The other tables are left
// alone, so cutting there just copies.
void EditorWindow::clearSelection() {
    SheetView* view = focusedSheet();
    if (view != fareView_) return;
    CellRect rect = view->selectedRect();
    if (!rect.valid()) return;
    TextGrid zeros(static_cast<size_t>(rect.bottom - rect.top + 1),
                   std::vector<std::string>(static_cast<size_t>(rect.right - rect.left + 1), "0"));
    if (auto e = doc_.pasteFares(rect.top, rect.left + 1, formatTsv(zeros)); !e.empty()) showMessage(q(e), true);
}

// Copies the top row of the selection into the rows below it. A selection in a single row goes
// into the next one: row 4 alone is treated as rows 4 to 5.
void EditorWindow::copyDown() {
    CellRect rect = fareView_->selectedRect();
    if (!rect.valid()) return;
    std::string e =
        doc_.copyRowDown(rect.top, rect.bottom == rect.top ? rect.top + 1 : rect.bottom, rect.left + 1, rect.right + 1);
    if (!e.empty()) showMessage(q(e), true);
}

// The rows a fill works on, both ends included. A selection within one row is taken as no choice
// of rows, since a current cell alone already makes one, and the whole route is filled. An empty
// route gives {0, -1}, a range without rows.
std::pair<int, int> EditorWindow::fillRows() const {
    CellRect rect = fareView_->selectedRect();
    if (rect.valid() && rect.bottom > rect.top) return {rect.top, rect.bottom};
    return {0, static_cast<int>(doc_.route().stops.size()) - 1};
}

void EditorWindow::fillByZones() {
    bool ok = false;
    QString text = QInputDialog::getText(
        this, QStringLiteral("区間数ごとの運賃で埋める"),
        QStringLiteral("乗った区間の数 0, 1, 2, ... の運賃を順に（空白かカンマで区切って）\n"
                       "選んだ行（選択がなければ全部）の運賃を埋めます。最後の値は、それより長い乗車にも使います。"),
        QLineEdit::Normal, QStringLiteral("170 190 210 230 250"), &ok);
    if (!ok) return;
    std::vector<int> fares;
    // Blanks, commas and the Japanese comma separate the values, and empty parts are skipped, so
    // "170, 190、210" gives three fares. The list is checked to its end before the document is
    // touched: one bad value leaves the table as it was.
    for (const QString& part : text.split(QRegularExpression("[\\s,、]+"), Qt::SkipEmptyParts)) {
        std::int16_t v = 0;
        if (auto e = parseValue(part.toStdString(), v); !e.empty()) {
            showMessage(q(e), true);
            return;
        }
        fares.push_back(v);
    }
    auto [first, last] = fillRows();
    if (auto e = doc_.fillByZones(fares, first, last); !e.empty()) showMessage(q(e), true);
}

void EditorWindow::fillBasePlus() {
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("初乗り＋区間ごとの加算で埋める"));
    // Wide enough for the title, which window managers cut to the window's width.
    d.setMinimumWidth(d.fontMetrics().horizontalAdvance(d.windowTitle()) + 160);
    auto* form = new QFormLayout(&d);
    auto* base = new QSpinBox(&d);
    base->setRange(0, 32767);
    // The limits are those of a 16-bit signed value, the type a typed fare is parsed into.
    base->setValue(170);
    auto* per = new QSpinBox(&d);
    per->setRange(0, 32767);
    per->setValue(20);
    auto* cap = new QSpinBox(&d);
    cap->setRange(0, 32767);
    // The special text stands in for the lowest value, so "なし" on screen is 0 in the call below.
    cap->setSpecialValueText(QStringLiteral("なし"));
    form->addRow(QStringLiteral("初乗り運賃（1区間）"), base);
    form->addRow(QStringLiteral("1区間ごとの加算"), per);
    form->addRow(QStringLiteral("上限"), cap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(buttons);
    if (d.exec() != QDialog::Accepted) return;
    auto [first, last] = fillRows();
    if (auto e = doc_.fillBasePlusPerZone(base->value(), per->value(), cap->value(), first, last); !e.empty())
        showMessage(q(e), true);
}

void EditorWindow::nextSuspicious() {
    const QModelIndex at = fareView_->currentIndex();
    // Cell 0 when there is no current cell makes the first step land on the very first cell
    // instead of the second.
    const int fromRow = at.isValid() ? at.row() : 0, fromCell = at.isValid() ? at.column() + 1 : 0;
    const Route& r = doc_.route();
    const int rows = static_cast<int>(r.stops.size()), cols = r.fareColumnCount();
    // Numbers the cells row by row and walks once round the table, ending at the start cell
    // itself. With 24 columns, row 1 and cell 5, the first step gives 24 + 5 - 1 + 1 = 29, that is
    // row 1, cell 6. A route without stops makes no step, so the division by zero cells does not
    // arise.
    for (int k = 1; k <= rows * cols; ++k) {
        int flat = (fromRow * cols + fromCell - 1 + k) % (rows * cols);
        int row = flat / cols, cell = flat % cols + 1;
        if (cellIssue(r, row, cell) != CellIssue::None) {
            tabs_->setCurrentIndex(0);
            fareView_->setCurrentIndex(fares_->index(row, cell - 1));
            fareView_->setFocus();
            return;
        }
    }
    showMessage(QStringLiteral("要確認のセルはありません"));
}

void EditorWindow::find(bool ask) {
    // F3 before the first search has no text to look for, so it asks too. Cancelling or entering
    // nothing keeps the earlier text.
    if (ask || findText_.isEmpty()) {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, QStringLiteral("検索"), QStringLiteral("停留所名・読み・放送文から探す文字"),
                                  QLineEdit::Normal, findText_, &ok);
        if (!ok || text.isEmpty()) return;
        findText_ = text;
    }
    // On from the place being edited: the stop of a fare too.
    Found after;
    const SheetView* view = focusedSheet();
    const QModelIndex at = view->currentIndex();
    // The search goes on after this place. From a fare of row 3 it is the reading of row 2, which
    // makes the name of row 3 itself the next to be looked at. With no current cell the default
    // place is used.
    if (at.isValid()) {
        if (view == announcementsView_)
            after = {FoundIn::Announcement, at.row()};
        else if (view == stopsView_ && at.column() == 0)
            after = {FoundIn::StopName, at.row()};
        else if (view == stopsView_)
            after = {FoundIn::Reading, at.row()};
        else
            after = {FoundIn::Reading, at.row() - 1};
    }
    const std::optional<Found> found = findText(doc_.route(), findText_.toStdString(), after);
    if (!found) {
        showMessage(QStringLiteral("「%1」は見つかりません").arg(findText_), true);
        return;
    }
    // In the stops table the name is column 0 and the reading column 1. The stops are in sight
    // beside both tabs, so the tab is changed for an announcement alone.
    SheetView* to = found->in == FoundIn::Announcement ? announcementsView_ : stopsView_;
    const QModelIndex index = to->model()->index(found->row, found->in == FoundIn::Reading ? 1 : 0);
    if (to == announcementsView_) tabs_->setCurrentIndex(1);
    to->setCurrentIndex(index);
    to->scrollTo(index);
    to->setFocus();
    const QString where = found->in == FoundIn::Announcement ? QStringLiteral("放送 %1 番目").arg(found->row + 1)
                          : found->in == FoundIn::Reading ? QStringLiteral("停留所 %1 の読み").arg(found->row + 1)
                                                          : QStringLiteral("停留所 %1 の名前").arg(found->row + 1);
    showMessage(QStringLiteral("「%1」: %2（F3 で次へ）").arg(findText_, where));
}

// ---- stops and announcements ----

void EditorWindow::insertStop() {
    QModelIndex at = stopsView_->currentIndex();
    // The new stop takes the place of the current row, or goes to the end when there is none.
    // insertAnnouncement() differs: it puts the new entry after the current one.
    int row = at.isValid() ? at.row() : static_cast<int>(doc_.route().stops.size());
    if (auto e = doc_.insertStop(row); !e.empty()) return showMessage(q(e), true);
    stopsView_->setCurrentIndex(stops_->index(row, 0));
}

// `erase` gets the first and the last selected row, both included, and removes them in one call.
void EditorWindow::deleteRows(SheetView* view, std::string (RouteDocument::*erase)(int, int)) {
    CellRect rect = view->selectedRect();
    if (!rect.valid()) return;
    if (auto e = (doc_.*erase)(rect.top, rect.bottom); !e.empty()) showMessage(q(e), true);
}

void EditorWindow::moveRow(SheetView* view, std::string (RouteDocument::*move)(int, int), int delta) {
    QModelIndex at = view->currentIndex();
    if (!at.isValid()) return;
    if (auto e = (doc_.*move)(at.row(), delta); !e.empty()) return showMessage(q(e), true);
    // The cursor goes with the moved row, so pressing the key again moves the same one further.
    // Just the numbers of the old index are used, as the model has been refreshed since; a refused
    // move returns before this.
    view->setCurrentIndex(view->model()->index(at.row() + delta, at.column()));
}

void EditorWindow::chooseSoundColumn() {
    bool ok = false;
    int c = QInputDialog::getInt(this, QStringLiteral("効果音の列"),
                                 QStringLiteral("データ送りの効果音を選ぶ値の列（1～150、0: 使わない）"),
                                 doc_.route().soundColumn, 0, kCells, 1, &ok);
    // Cell 0 turns the column off. The message is "" when the document accepts the choice, and
    // nothing is shown then.
    if (ok) showMessage(q(doc_.setSoundColumn(c)), true);
}

void EditorWindow::chooseInfoColumns() {
    QStringList now;
    for (int c : doc_.route().infoColumns) now << QString::number(c);
    bool ok = false;
    QString text = QInputDialog::getText(this, QStringLiteral("情報の列"),
                                         QStringLiteral("オプションで表示する値の列（1～150、空白区切り）"),
                                         QLineEdit::Normal, now.join(' '), &ok);
    if (!ok) return;
    // The typed list replaces the old one as a whole, so clearing the text leaves the route
    // without info columns. The field starts with the present list for that reason.
    std::vector<int> cells;
    for (const QString& part : text.split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts))
        cells.push_back(part.toInt());
    showMessage(q(doc_.setInfoColumns(cells)), true);
}

void EditorWindow::insertAnnouncement() {
    QModelIndex at = announcementsView_->currentIndex();
    int i = at.isValid() ? at.row() + 1 : static_cast<int>(doc_.route().announcements.size());
    if (auto e = doc_.insertAnnouncement(i, {"", 1, 1}); !e.empty()) return showMessage(q(e), true);
    announcementsView_->setCurrentIndex(announcements_->index(i, 0));
    // The new entry is empty, so its text is opened for typing at once. This needs the row to be
    // in the model already, which the refresh after the insertion sees to.
    announcementsView_->edit(announcements_->index(i, 0));
}

// Puts the current stop's own reading into the dictionary shared by the routes. The stop needs a
// reading typed in first, as there is nothing to register otherwise.
void EditorWindow::addToReadingDictionary() {
    const QModelIndex at = stopsView_->currentIndex();
    const auto& stops = doc_.route().stops;
    if (!at.isValid() || at.row() >= static_cast<int>(stops.size())) {
        showMessage(QStringLiteral("読み辞書に登録する停留所を選んでください"), true);
        return;
    }
    const Stop& stop = stops[static_cast<size_t>(at.row())];
    if (stop.Reading.empty()) {
        showMessage(QStringLiteral("%1 の読みを入力してから登録してください").arg(q(stop.StopName)), true);
        return;
    }
    if (!settings::addToReadingDictionary(stop.StopName, {stop.Reading, ""})) return;
    showMessage(QStringLiteral("読み辞書に登録しました: %1 → %2（すべての系統で使います）")
                    .arg(q(stop.StopName), q(stop.Reading)));
    // The dictionary is not part of the document, so documentChanged() does not run and the table
    // has to be refreshed here.
    stops_->refresh();
}

// Reads the current announcement aloud as it stands in the document, without saving anything
// first.
void EditorWindow::speak() {
    QModelIndex at = announcementsView_->currentIndex();
    const auto& entries = doc_.route().announcements;
    if (!at.isValid() || at.row() >= static_cast<int>(entries.size())) {
        showMessage(QStringLiteral("読み上げる放送を選んでください"), true);
        return;
    }
    // The speech engine is made at the first use, and tried once per window: if that fails, later
    // calls go straight to the message below.
    if (!speechTried_) {
        speechTried_ = true;
        speech_ = platform::Speech::create();
    }
    if (!speech_) {
        showMessage(QStringLiteral("音声合成が使えません"), true);
        return;
    }
    // As the console's tape does: stop, speak, and stop again on a failure.
    speech_->Stop();
    speech_->Speak(entries[static_cast<size_t>(at.row())].Text);
    if (speech_->State() == -1) speech_->Stop();
    // Shows the pronunciation the engine worked with, so that a wrong reading can be seen as well
    // as heard.
    showMessage(QStringLiteral("読み: %1").arg(q(speech_->lastPronunciation())));
}

}  // namespace editor::ui
