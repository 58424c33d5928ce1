// Pickers of the companion library: file, folder, colour and date.
//
// Each is a modal Qt dialog owned by the window whose handle the caller
// passes (or by no window when the handle names none). The dialogs are Qt's
// own rather than the desktop's, so they look and behave the same
// everywhere. Cancelling a picker leaves everything the caller passed as it
// was and returns the "nothing chosen" result.
#include "companion/ZeR4Iri.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Handles.h"
#include "platform/MessageBox.h"
#include "platform/ui/DialogPlacement.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTranslator>
#include <QVBoxLayout>

#include <map>
#include <string>
#include <string_view>

namespace {

QString fromCp932(const char* bytes) {
    if (!bytes) return {};
    return QString::fromStdString(platform::cp932::decode(bytes));
}

// The picked path for the caller. The dialog lets no path through that code
// page 932 cannot hold (PathDialog).
std::string pathToCp932(const QString& path) {
    return platform::cp932::tryEncode(path.toStdString()).value_or(std::string());
}

// A file or folder dialog that refuses, with a message naming the
// character, a path the program could not hand back in code page 932; the
// dialog stays open for another choice.
class PathDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void done(int result) override {
        if (result == QDialog::Accepted) {
            QStringList chosen = selectedFiles();
            std::string problem =
                chosen.isEmpty() ? std::string() : platform::paths::storedPathProblem(chosen.first().toStdString());
            if (!problem.empty()) {
                platform::showMessage(problem, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
                return;
            }
        }
        QFileDialog::done(result);
    }
};

// Dialogs need the program's application object; without one there is
// nothing to show and the picker answers "nothing chosen".
bool haveGui() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QWidget* ownerOf(Handle32 hwnd) {
    QWidget* owner = platform::handles::as<QWidget>(hwnd);
    return owner ? platform::ui::seenWindow(*owner) : nullptr;
}

// Japanese texts for the Qt dialogs' own captions, buttons and headers. Qt
// ships no Japanese translation here, so the pickers bring the few texts
// they show.
class PickerTexts : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char* = nullptr, int = -1) const override {
        static const std::map<std::string_view, const char*> texts = {
            // colour picker
            {"Select Color", "色の設定"},
            {"&Basic colors", "基本色(&B)"},
            {"&Custom colors", "作成した色(&C)"},
            {"&Add to Custom Colors", "作成した色に追加(&A)"},
            {"&Pick Screen Color", "画面から色を取得(&P)"},
            {"Hu&e:", "色合い(&E):"},
            {"&Sat:", "鮮やかさ(&S):"},
            {"&Val:", "明るさ(&V):"},
            {"&Red:", "赤(&R):"},
            {"&Green:", "緑(&G):"},
            {"Bl&ue:", "青(&U):"},
            {"A&lpha channel:", "不透明度(&L):"},
            {"&HTML:", "HTML(&H):"},
            {"Cursor at %1, %2\nPress ESC to cancel", "カーソル位置 %1, %2\nEsc キーで取り消します"},
            // standard buttons
            {"OK", "OK"},
            {"Cancel", "キャンセル"},
            {"&Cancel", "キャンセル(&C)"},
            // file and folder pickers
            {"Open", "開く"},
            {"&Open", "開く(&O)"},
            {"&Choose", "選択(&C)"},
            {"Look in:", "場所:"},
            {"File &name:", "ファイル名(&N):"},
            {"Files of type:", "ファイルの種類:"},
            {"Directory:", "フォルダー:"},
            {"Directories", "フォルダー"},
            {"Recent Places", "最近使った場所"},
            {"Back", "戻る"},
            {"Forward", "進む"},
            {"Go back", "前の場所に戻る"},
            {"Go forward", "次の場所に進む"},
            {"Parent Directory", "上のフォルダー"},
            {"Go to the parent directory", "一つ上のフォルダーへ"},
            {"Create New Folder", "新しいフォルダー"},
            {"Create a New Folder", "新しいフォルダーを作る"},
            {"List View", "一覧"},
            {"Change to list view mode", "一覧表示"},
            {"Detail View", "詳細"},
            {"Change to detail view mode", "詳細表示"},
            {"Sidebar", "サイドバー"},
            {"&Rename", "名前の変更(&R)"},
            {"&Delete", "削除(&D)"},
            {"Delete", "削除"},
            {"Show &hidden files", "隠しファイルを表示(&H)"},
            {"&New Folder", "新しいフォルダー(&N)"},
            {"New Folder", "新しいフォルダー"},
            {"Are you sure you want to delete '%1'?", "「%1」を削除しますか?"},
            {"%1\nFile not found.\nPlease verify the correct file name was given.",
             "%1\nファイルが見つかりません。\nファイル名を確かめてください。"},
            {"%1\nDirectory not found.\nPlease verify the correct directory name was given.",
             "%1\nフォルダーが見つかりません。\nフォルダー名を確かめてください。"},
            {"Computer", "コンピューター"},
            {"My Computer", "コンピューター"},
            {"Name", "名前"},
            {"Size", "サイズ"},
            {"Type", "種類"},
            {"Kind", "種類"},
            {"Date Modified", "更新日時"},
            {"Folder", "フォルダー"},
            {"File Folder", "ファイル フォルダー"},
            {"Drive", "ドライブ"},
            {"Unknown", "不明"},
            {"%1 File", "%1 ファイル"},
        };
        if (!source) return {};
        auto it = texts.find(source);
        return it == texts.end() ? QString() : QString::fromUtf8(it->second);
    }
};

// Installs the texts while a picker is built and shown.
class JapaneseTexts {
public:
    JapaneseTexts() { QCoreApplication::installTranslator(&texts_); }
    ~JapaneseTexts() { QCoreApplication::removeTranslator(&texts_); }
    JapaneseTexts(const JapaneseTexts&) = delete;
    JapaneseTexts& operator=(const JapaneseTexts&) = delete;

private:
    PickerTexts texts_;
};

// Runs a dialog modally. The dialog lives on the heap and is watched, since
// its owner may go away while it is open and take the dialog with it.
template <typename Dialog, typename OnAccept>
bool runModal(Dialog* dialog, OnAccept onAccept) {
    QPointer<Dialog> guard(dialog);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (QWidget* owner = dialog->parentWidget()) platform::ui::placeOver(*dialog, *owner);
    bool accepted = dialog->exec() == QDialog::Accepted && guard;
    if (accepted) onAccept(*dialog);
    delete guard.data();
    return accepted;
}

// "desc\0pattern\0desc\0pattern\0\0" to Qt name filters. The description is
// shown as it is; the pattern list (separated by ';' as the program writes
// it) goes into the parentheses Qt takes its patterns from, and is hidden.
QStringList nameFilters(const char* filter) {
    QStringList result;
    if (!filter) return result;
    const char* p = filter;
    while (*p) {
        std::string description(p);
        p += description.size() + 1;
        if (!*p) break;  // a description without a pattern is dropped
        std::string pattern(p);
        p += pattern.size() + 1;
        QStringList patterns = fromCp932(pattern.c_str()).split(u';', Qt::SkipEmptyParts);
        for (QString& s : patterns) s = s.trimmed();
        patterns.removeAll(QString());
        if (patterns.isEmpty()) continue;
        result << fromCp932(description.c_str()) + QStringLiteral(" (") + patterns.join(QChar(u' ')) + QChar(u')');
    }
    return result;
}

void labelInJapanese(QFileDialog* d, bool folder) {
    d->setLabelText(QFileDialog::LookIn, QStringLiteral("場所:"));
    d->setLabelText(QFileDialog::FileName, folder ? QStringLiteral("フォルダー:") : QStringLiteral("ファイル名:"));
    d->setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
    d->setLabelText(QFileDialog::Accept, folder ? QStringLiteral("選択") : QStringLiteral("開く"));
    d->setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    // Room for the Japanese place names of the side bar.
    d->resize(700, 420);
    if (auto* split = d->findChild<QSplitter*>()) split->setSizes({170, 530});
}

// Colours travel as 0x00BBGGRR.
QColor toQColor(std::int32_t c) {
    auto u = static_cast<std::uint32_t>(c);
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

std::int32_t fromQColor(const QColor& c) {
    QColor rgb = c.toRgb();
    return static_cast<std::int32_t>(std::uint32_t(rgb.red()) | (std::uint32_t(rgb.green()) << 8) |
                                     (std::uint32_t(rgb.blue()) << 16));
}

// Qt keeps 16 custom colours; the table has 17, and the last one is kept as
// it is.
constexpr int kQtCustomColours = 16;

}  // namespace

extern "C" const char* Kv3FileDlg(Handle32 hwnd, std::int32_t /*flags: 0 = open a file*/, const char* filter,
                                  const char* initialName, const char* title) {
    thread_local std::string result;
    result.clear();
    if (!haveGui()) return result.c_str();
    JapaneseTexts japanese;

    auto* dialog = new PathDialog(ownerOf(hwnd));
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowTitle(fromCp932(title));
    labelInJapanese(dialog, false);
    QStringList filters = nameFilters(filter);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    QString initial = fromCp932(initialName);
    if (!initial.isEmpty()) dialog->selectFile(initial);

    runModal(dialog, [](PathDialog& d) {
        QStringList files = d.selectedFiles();
        if (!files.isEmpty()) result = pathToCp932(files.first());
    });
    return result.c_str();
}

extern "C" const char* Kv3FolderDlg(Handle32 hwnd, const char* title) {
    thread_local std::string result;
    result.clear();
    if (!haveGui()) return result.c_str();
    JapaneseTexts japanese;

    auto* dialog = new PathDialog(ownerOf(hwnd));
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowTitle(fromCp932(title));
    labelInJapanese(dialog, true);

    runModal(dialog, [](PathDialog& d) {
        QStringList folders = d.selectedFiles();
        if (!folders.isEmpty()) result = pathToCp932(folders.first());
    });
    return result.c_str();
}

extern "C" std::int32_t Kv3ChooseColor(Handle32 hwnd, std::int32_t* colour, std::int32_t* customColours) {
    if (!colour || !haveGui()) return 0;
    JapaneseTexts japanese;

    if (customColours)
        for (int i = 0; i < kQtCustomColours; ++i) QColorDialog::setCustomColor(i, toQColor(customColours[i]));

    auto* dialog = new QColorDialog(ownerOf(hwnd));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    dialog->setWindowTitle(QStringLiteral("色の設定"));
    dialog->setCurrentColor(toQColor(*colour));

    bool accepted = runModal(dialog, [&](QColorDialog& d) {
        *colour = fromQColor(d.selectedColor());
        if (customColours)
            for (int i = 0; i < kQtCustomColours; ++i) customColours[i] = fromQColor(QColorDialog::customColor(i));
    });
    return accepted ? 1 : 0;
}

extern "C" std::int32_t Call_dlg111(Handle32 hwnd, SystemTime* date) {
    if (!date || !haveGui()) return 0;
    JapaneseTexts japanese;

    auto* dialog = new QDialog(ownerOf(hwnd));
    dialog->setWindowTitle(QStringLiteral("日付の選択"));
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(dialog);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setGridVisible(true);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    QDate start(date->wYear, date->wMonth, date->wDay);
    if (!start.isValid()) {
        platform::clock::DateTime today = platform::clock::now();
        start = QDate(today.year, today.month, today.day);
    }
    if (start.isValid()) calendar->setSelectedDate(start);
    layout->addWidget(calendar);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // A double-click on a day picks it.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    layout->addWidget(buttons);

    bool accepted = runModal(dialog, [&](QDialog&) {
        QDate d = calendar->selectedDate();
        date->wYear = static_cast<std::uint16_t>(d.year());
        date->wMonth = static_cast<std::uint16_t>(d.month());
        date->wDay = static_cast<std::uint16_t>(d.day());
        date->wDayOfWeek = static_cast<std::uint16_t>(d.dayOfWeek() % 7);  // Sunday is 0
    });
    return accepted ? 1 : 0;
}
