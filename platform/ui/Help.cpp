/*
 * Finds the guide on disk and opens it through a separate process, gathers shortcuts from live
 * widgets into rows, and shows the key list and the About box. addHelpEntries ties these together
 * by connecting a menu's actions to them. Opening does not block, so its failure callback may come
 * long after the call returned. The two dialogs run modally on the stack and return once closed.
 */
#include "platform/ui/Help.h"

#include "platform/AppPaths.h"
#include "platform/ProjectInfo.h"
#include "platform/ui/DialogPlacement.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace platform::help {

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// Follows the default QLocale; a language other than Japanese gets the English page.
QString guideLanguage() { return QLocale().language() == QLocale::Japanese ? "ja" : "en"; }

}  // namespace

QString userGuidePath() {
    const QDir exe(QString::fromStdString(platform::paths::executableDir()));
    const QString page = QStringLiteral("user-guide.%1.html").arg(guideLanguage());
    // The installed place is tried first. For a program in /usr/bin and a Japanese locale it gives
    // /usr/share/doc/zuv4/docs/user-guide.ja.html.
    for (const QString& folder : {QStringLiteral("../share/doc/zuv4/docs"), QStringLiteral("../doc")}) {
        // Cleaned first: the path goes up from the program's folder.
        const QString file = QDir::cleanPath(exe.filePath(folder + "/" + page));
        if (QFileInfo(file).isFile()) return file;
    }
    return {};
}

void openWithDesktop(const QString& path, const QString& what, std::function<void(const QString&)> onFailure) {
    // xdg-open may run as long as the browser it starts: it is not waited
    // for, and reports when it ends.
    auto* process = new QProcess(qApp);
    // The process object belongs to the application, so it outlives the window that asked for it.
    // One of the two handlers below deletes it.
    process->setProgram(QStringLiteral("xdg-open"));
    // The path is one argument and passes through no shell, so spaces in it need no quoting.
    process->setArguments({path});
    // Sent to the null device; otherwise QProcess would collect the output in memory for as long
    // as the browser runs.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Everything is captured by value, as the signals can come after this function has returned.
    // An empty onFailure leaves the failure unreported.
    auto fail = [what, path, onFailure](const QString& why) {
        if (onFailure) onFailure(what + u("を開けませんでした（") + why + u("）。\n") + path);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError e) {
        // Only a failed start is handled here, because finished does not follow it. A crash raises
        // both signals and would be reported twice if this handler took it too.
        if (e != QProcess::FailedToStart) return;
        fail(u("xdg-open がありません"));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, fail](int code, QProcess::ExitStatus status) {
        // xdg-open's codes: 2 no such file, 3 no program for it, 4 the
        // program it chose failed (or there was none to choose).
        if (status != QProcess::NormalExit || code != 0) {
            fail(code == 2                ? u("見つかりません")
                 : code == 3 || code == 4 ? u("開くプログラムがデスクトップにないか、開けませんでした")
                                          : u("xdg-open が %1 で終わりました").arg(code));
        }
        process->deleteLater();
    });
    // Started after both handlers are connected, since a failed start can be signalled from within
    // start().
    process->start();
}

void openUserGuide(std::function<void(const QString&)> onFailure) {
    const QString guide = userGuidePath();
    if (guide.isEmpty()) {
        if (onFailure) {
            onFailure(
                u("ユーザーズガイドが見つかりません。パッケージでは /usr/share/doc/zuv4/docs/ "
                  "にあります。"));
        }
        return;
    }
    openWithDesktop(guide, u("ユーザーズガイド"), std::move(onFailure));
}

QList<KeyRow> keysOf(const QList<QWidget*>& windows) {
    QList<KeyRow> rows;
    // Reduces a menu text to its meaning, then merges rows by it. "保存(&S)...\tCtrl+S" loses the
    // mnemonic, then the part from the tab on, then the dots, and becomes "保存".
    auto add = [&rows](const QString& keys, QString what) {
        what.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&(?=.)")));
        what = what.section(u'\t', 0, 0).trimmed();
        if (what.endsWith(QStringLiteral("..."))) what.chop(3);
        // A shortcut without a whatsThis text has no meaning to show and is left out here.
        if (keys.isEmpty() || what.isEmpty()) return;
        for (KeyRow& r : rows) {
            if (r.what == what) {
                // Keys are compared whole after the split: a plain substring search would find
                // "Ctrl+S" inside "Ctrl+Shift+S" and drop it. "→" and "PageDown" with one meaning
                // become "→ / PageDown".
                if (!r.keys.split(" / ").contains(keys)) r.keys += " / " + keys;
                return;
            }
        }
        rows.push_back({keys, what});
    };
    for (QWidget* w : windows) {
        if (!w) continue;
        // The search goes through all descendants, so actions of nested menus are found as well. A
        // window's actions come before its QShortcut objects, which sets the order of the rows.
        for (QAction* a : w->findChildren<QAction*>()) {
            // An action that only opens a submenu does nothing itself; the submenu's own actions
            // are found separately.
            if (a->isSeparator() || a->menu()) continue;
            for (const QKeySequence& k : a->shortcuts()) add(k.toString(QKeySequence::NativeText), a->text());
        }
        for (QShortcut* s : w->findChildren<QShortcut*>()) {
            for (const QKeySequence& k : s->keys()) add(k.toString(QKeySequence::NativeText), s->whatsThis());
        }
    }
    return rows;
}

void showKeys(QWidget* parent, const QString& title, const QList<KeyRow>& rows) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("keysDialog"));
    dialog.setWindowTitle(title);
    auto* table = new QTableWidget(static_cast<int>(rows.size()), 2, &dialog);
    table->setHorizontalHeaderLabels({u("キー"), u("操作")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    for (int i = 0; i < rows.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(rows[i].keys));
        table->setItem(i, 1, new QTableWidgetItem(rows[i].what));
    }
    // Set before the dialog's height is worked out below, which reads this row height back.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(u("閉じる"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    // The height grows with the rows up to 700, after which the table scrolls. At 22 pixels a row,
    // 20 rows give 110 + 440 = 550, while 30 would give 770 and are held to 700.
    dialog.resize(440, std::min(700, 110 + rowHeight * static_cast<int>(rows.size())));
    // Placed after resize, because the placing uses the dialog's size and keeps one that was set
    // explicitly.
    if (parent) ui::placeOver(dialog, *parent);
    dialog.exec();
}

QString aboutText(const QString& program) {
    using namespace platform::project;
    const QString guide = userGuidePath();
    const QString homepage = QString::fromUtf8(kHomepage);
    // The text is shown as HTML, so the program name and the authors are escaped before they go
    // in.
    QString text = QStringLiteral("<h3>%1</h3>").arg(program.toHtmlEscaped()) +
                   u("<p>バージョン %1</p>").arg(kVersion) +
                   QStringLiteral("<p>Copyright © %1–%2 %3</p>")
                       .arg(kFirstYear)
                       .arg(kBuildYear)
                       .arg(QString::fromUtf8(kAuthors).toHtmlEscaped()) +
                   u("<p>このプログラムはフリーソフトウェアです。GNU 一般公衆利用許諾書（%1）の"
                     "もとで再配布・改変できます。無保証です。</p>")
                       .arg(kLicence);
    if (!guide.isEmpty()) {
        // Both values go in through one arg() call: the encoded address can hold percent sequences
        // that a second call could take for place markers. The paragraph is left out when no guide
        // was found.
        text += u("<p>ユーザーズガイド: <a href=\"%1\">%2</a></p>")
                    .arg(QUrl::fromLocalFile(guide).toString(QUrl::FullyEncoded), guide.toHtmlEscaped());
    }
    text += QStringLiteral("<p><a href=\"%1\">%1</a></p>").arg(homepage.toHtmlEscaped());
    return text;
}

void showAbout(QWidget* parent, const QString& program) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.setWindowTitle(u("%1 について").arg(program));
    box.setTextFormat(Qt::RichText);
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    box.setText(aboutText(program));
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    QPushButton* aboutQt = box.addButton(u("Qt について"), QMessageBox::HelpRole);
    // As the only button with the reject role, it is also what Escape presses.
    box.addButton(u("閉じる"), QMessageBox::RejectRole);
    // The Qt box opens over this one, which stays.
    aboutQt->disconnect();
    // QMessageBox connects its buttons to close the box. With that connection removed, a click
    // runs only this handler.
    QObject::connect(aboutQt, &QPushButton::clicked, &box, [&box] { QMessageBox::aboutQt(&box); });
    if (parent) ui::placeOver(box, *parent);
    box.exec();
}

void addHelpEntries(QMenu* menu, QWidget* parent, const QString& program, std::function<QList<KeyRow>()> keys,
                    std::function<void(const QString&)> onFailure) {
    // The parent is the context of all three connections, so a queued call is dropped if the
    // parent is destroyed first. The lambdas hold copies of the callbacks, which therefore last as
    // long as the connections.
    QAction* guide = menu->addAction(u("ユーザーズガイド(&H)"));
    guide->setShortcut(QKeySequence::HelpContents);
    // Queued: a pop-up menu may be deleted once it closes, and the dialogs
    // open after that.
    QObject::connect(
        guide, &QAction::triggered, parent, [onFailure] { openUserGuide(onFailure); }, Qt::QueuedConnection);
    QAction* list = menu->addAction(u("キー一覧(&K)..."));
    QObject::connect(
        list, &QAction::triggered, parent,
        [parent, program, keys] { showKeys(parent, u("キー一覧 - %1").arg(program), keys()); }, Qt::QueuedConnection);
    menu->addSeparator();
    QAction* about = menu->addAction(u("%1 について(&A)...").arg(program));
    QObject::connect(
        about, &QAction::triggered, parent, [parent, program] { showAbout(parent, program); }, Qt::QueuedConnection);
}

}  // namespace platform::help
