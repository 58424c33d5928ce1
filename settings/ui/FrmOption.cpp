/*
 * Builds the six-page options dialog and keeps its controls in step with the Options object it is
 * given. The bind methods mostly wire both directions: a user's change goes to options_ at once,
 * and a stored refresher copies the value back. A listener on options_ reruns all refreshers after
 * a change, with refreshing_ set so that the signals this causes are not written back. The pages
 * must exist before the first refresh, which uses their controls. Files, folders, colours and the
 * date come from companion dialogs, where an error counts as a cancel. OK and closing the window
 * both end in Command4_Click.
 */
#include "settings/ui/FrmOption.h"

#include "companion/Companion.h"
#include "companion/plugin/PropertyLines.h"
#include "controls/Y_Degit.h"
#include "platform/AppPaths.h"
#include "platform/Errors.h"
#include "platform/Fonts.h"
#include "platform/Handles.h"
#include "platform/MessageBox.h"
#include "platform/ui/Help.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace settings {
namespace {

using namespace std::string_literals;

QString u(const char* s) { return QString::fromUtf8(s); }

// The size is in pixels because the controls have fixed pixel rectangles; a point size would grow
// with the screen's resolution and push captions out of them.
QFont uiFont() {
    QFont f(QString::fromStdString(platform::fonts::family(platform::fonts::kMsPGothic)));
    f.setPixelSize(12);  // 9 pt at 96 dpi
    return f;
}

// Like the helpers below, this returns a widget owned by `parent`, so nothing here is deleted by
// hand. A wrapped text is also pinned to the top, as QLabel otherwise centres it vertically and it
// would drift away from its first line's place.
QLabel* label(QWidget* parent, const char* text, QRect r, bool wrap = false) {
    auto* l = new QLabel(u(text), parent);
    l->setGeometry(r);
    l->setWordWrap(wrap);
    if (wrap) l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QPushButton* button(QWidget* parent, const char* text, QRect r) {
    auto* b = new QPushButton(u(text), parent);
    b->setGeometry(r);
    return b;
}

QCheckBox* checkBox(QWidget* parent, const char* text, QRect r) {
    auto* c = new QCheckBox(u(text), parent);
    c->setGeometry(r);
    return c;
}

QRadioButton* radio(QWidget* parent, const char* text, QRect r) {
    auto* b = new QRadioButton(u(text), parent);
    b->setGeometry(r);
    return b;
}

// Returned as a plain QRadioButton, so that it fits the same arrays, groups and bindRadio as the
// one-line buttons.
QRadioButton* wrapRadio(QWidget* parent, const char* text, QRect r) {
    auto* b = new WrapRadioButton(u(text), parent);
    b->setGeometry(r);
    return b;
}

QComboBox* combo(QWidget* parent, QRect r) {
    auto* c = new QComboBox(parent);
    c->setGeometry(r);
    return c;
}

QGroupBox* group(QWidget* parent, const char* title, QRect r) {
    auto* g = new QGroupBox(u(title), parent);
    g->setGeometry(r);
    return g;
}

// Red is the lowest byte of the stored value, so 0x72D2F8 becomes rgb(248, 210, 114).
QString colourStyle(std::int32_t c) {
    return QString("background-color: rgb(%1, %2, %3); border: 1px solid #404040;")
        .arg(c & 0xFF)
        .arg((c >> 8) & 0xFF)
        .arg((c >> 16) & 0xFF);
}

// Turns the int indexes of controls and loops into the unsigned type of array subscripts. It
// checks no range: a negative index would become a huge one.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

}  // namespace

// ---- ColourButton, PageButton, WrapRadioButton ------------------------------

ColourButton::ColourButton(OptionKey key, QWidget* parent) : QPushButton(parent), key_(key) { setColour(0); }

// Changes the button alone. The option behind it is written by GetBtnColor, and the refresher from
// bindColour then calls this.
void ColourButton::setColour(std::int32_t colour) {
    colour_ = colour;
    setStyleSheet(colourStyle(colour));
}

// Checkable, so that within an exclusive group the button of the page in front stays pressed.
PageButton::PageButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) { setCheckable(true); }

// A QPushButton does not wrap its caption. The style therefore draws the button from an option
// whose text is blank, and the caption, still held by text(), is drawn over it with word wrap.
void PageButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, text());
}

WrapRadioButton::WrapRadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {}

void WrapRadioButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The indicator stands beside the first line of the caption.
    const int w = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt, this);
    const int h = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &opt, this);
    const int line = fontMetrics().height();
    QStyleOptionButton indicator = opt;
    indicator.rect = QRect(0, std::max(0, (line - h) / 2), w, h);
    p.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicator);

    const QRect textArea = rect().adjusted(w + 4, 0, 0, 0);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(textArea, flags, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Measured with the same area and flags as the drawn text, so the focus frame encloses the
        // wrapped lines and not the whole widget.
        focus.rect = fontMetrics().boundingRect(textArea, flags, text()).adjusted(-1, 0, 1, 0);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// The whole widget takes the click, so the second line of a wrapped caption selects the button as
// the first does.
bool WrapRadioButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

// ---- FrmOption ---------------------------------------------------------------

FrmOption::FrmOption(Options& options, QWidget* parent)
    // The title bar's close is OK (closeEvent): with it the window manager
    // offers the close to the title bar and to Alt+F4 on every desktop.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      options_(options) {
    setWindowTitle(u("オプション"));
    // Alt+F4 closes it also where the key reaches the dialog itself: on a
    // window manager without the binding, or one that has not yet taken the
    // keys of a window it has only just mapped (mutter, at times).
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this), &QShortcut::activated, this, &QWidget::close);
    // Sizes in twips at 15 to the pixel: 638 by 374 pixels.
    setFixedSize(9570 / 15, 5610 / 15);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    pal.setColor(QPalette::Button, QColor(212, 208, 200));
    // Disabled captions stay readable on the grey.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
    setPalette(pal);
    setFont(uiFont());

    const char* buttonCaptions[6] = {
        "運賃データと　放送用データ", "パネルと整理券番号表示", "デジタル部品と情報用数字", "停名の設定", "サウンド",
        "　　整理券　　　プレビュー"};
    const char* frameCaptions[6] = {"運賃データと放送用データ",
                                    "パネルと整理券番号表示",
                                    "デジタル部品と情報用数字",
                                    "停名の設定",
                                    "サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）",
                                    "整理券プレビュー"};
    // Button i and frame i belong together, and i is also the index given to Option1_Click. A
    // button is 83 by 55 pixels, so the step of 56 leaves one pixel between two of them. The
    // lambda copies i, which is gone by the time of the click.
    for (int i = 0; i < 6; ++i) {
        auto* b = new PageButton(u(buttonCaptions[i]), this);
        b->setGeometry(4, 4 + i * 56, 1250 / 15, 833 / 15);
        connect(b, &QPushButton::clicked, this, [this, i] { Option1_Click(i); });
        option1_[at(i)] = b;
        auto* f = group(this, frameCaptions[i], QRect(92, 4, 8000 / 15, 5000 / 15));
        f->setAutoFillBackground(true);
        frame1_[at(i)] = f;
    }
    // The group only moves the pressed look from button to button; showing the page is the work of
    // Option1_Click.
    newGroup({option1_[0], option1_[1], option1_[2], option1_[3], option1_[4], option1_[5]});

    buildPage0();
    buildPage1();
    buildPage2();
    buildPage3();
    buildPage4();
    buildPage5();

    // Placed from the fixed size set above: x = 538 and y = 344, just below the page frames, which
    // end at y = 337.
    command4_ = button(this, "OK", QRect(width() - 100, height() - 30, 92, 24));
    command4_->setDefault(true);
    connect(command4_, &QPushButton::clicked, this, &FrmOption::Command4_Click);

    // The key of the changed option is ignored and everything is read again, so an option that
    // alters another needs no wiring of its own. The test of refreshing_ keeps a change made
    // during a refresh from starting a second one inside the first.
    listener_ = options_.addListener([this](const OptionKey&) {
        if (!refreshing_) refreshFromModel();
    });
    // Must follow all the buildPage calls: refreshDependents uses controls of pages 1, 2 and 5
    // without testing the pointers.
    refreshFromModel();
    // Page 0 and the data-step sounds when the dialog is first shown.
    option1_[0]->setChecked(true);
    // setChecked emits toggled but not clicked, and the page change hangs on clicked, so the
    // handler is called by hand. The same holds for Option5_Click below.
    Option1_Click(0);
    option5_[1]->setChecked(true);
    Option5_Click(1);
}

// The listener captured this dialog, so it must not outlive it. It also means that options_ must
// still exist when the dialog is destroyed.
FrmOption::~FrmOption() { options_.removeListener(listener_); }

// Either target may be empty; SetPlgin and Command1_Click test them before use. The list is not
// owned here and must exist for as long as a plug-in can be chosen.
void FrmOption::setPreviewTargets(std::function<void(int, int)> resizePreview, QComboBox* companyList) {
    resizePreview_ = std::move(resizePreview);
    companyList_ = companyList;
}

// QDialog's own handler would reject the dialog; this one does what OK does. The test of isVisible
// keeps a close that reaches an already hidden dialog from applying the options a second time.
void FrmOption::closeEvent(QCloseEvent* event) {
    if (isVisible()) Command4_Click();
    event->accept();
}

// ---- Binding -------------------------------------------------------------------

QButtonGroup* FrmOption::newGroup(std::initializer_list<QAbstractButton*> buttons) {
    // Push buttons such as the page buttons are not exclusive by themselves, so they need a group.
    // The dialog owns the group, and the group does not own the buttons.
    auto* g = new QButtonGroup(this);
    g->setExclusive(true);
    for (QAbstractButton* b : buttons) g->addButton(b);
    return g;
}

void FrmOption::bindCheck(QCheckBox* box, OptionKey key) {
    // toggled also fires for setChecked, so without the test of refreshing_ a refresh would write
    // to the options it is reading from.
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
        if (!refreshing_) options_.setValue(key, on ? 1 : 0);
    });
    // Exactly 1 counts as checked. Another value read from a file shows as an empty box and stays
    // in options_ until the user clicks.
    refreshers_.push_back([this, box, key] { box->setChecked(options_.value(key) == 1); });
}

void FrmOption::bindRadio(QRadioButton* button, OptionKey key) {
    // Only the button that goes on writes its value, -1; when its neighbour goes off, nothing is
    // stored from here.
    connect(button, &QRadioButton::toggled, this, [this, key](bool on) {
        if (on && !refreshing_) options_.setValue(key, -1);
    });
    // The group turns the other buttons off.
    refreshers_.push_back([this, button, key] {
        // There is no branch for 0, because Qt ignores setChecked(false) on the checked button of
        // an exclusive group. The button whose value is not 0 is set, and the group clears the
        // rest.
        if (options_.value(key) != 0) button->setChecked(true);
    });
}

void FrmOption::bindCombo(QComboBox* combo, OptionKey key) {
    // The items go in before the signal is connected: adding the first item to an empty box
    // selects it, which would otherwise store 0 over the option's value.
    for (const std::string& item : options_.items(key)) combo->addItem(QString::fromStdString(item));
    connect(combo, &QComboBox::currentIndexChanged, this, [this, key](int index) {
        if (!refreshing_) options_.setValue(key, index);
    });
    // A value of -1, which Combo3, Combo5 and Combo6 have in a fresh record, leaves the box with
    // nothing chosen.
    refreshers_.push_back([this, combo, key] { combo->setCurrentIndex(options_.value(key)); });
}

// textEdited comes from the user's typing and not from setText, so unlike the other bindings this
// one needs no test of refreshing_.
void FrmOption::bindText(QLineEdit* edit, OptionKey key) {
    // Every text box of the dialog holds a folder or file name. One the
    // settings file cannot keep is refused as it is typed: the box goes back
    // to its text before, and a message names the character.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, key](const QString& t) {
        std::string path = t.toStdString();
        std::string problem = key.control == OptionControl::txtSelectSound ? platform::paths::soundPathProblem(path)
                                                                           : platform::paths::storedPathProblem(path);
        if (!problem.empty()) {
            // Moves the cursor back by as much as the text grew. If a refused character is typed
            // after the "a" of "abc", the new text has 4 characters and the cursor is at 2, so it
            // returns to 2 - (4 - 3) = 1.
            int cursor = edit->cursorPosition() - int(t.size() - QString::fromStdString(options_.text(key)).size());
            edit->setText(QString::fromStdString(options_.text(key)));
            edit->setCursorPosition(std::max(0, cursor));
            platform::showMessage(problem, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
            return;
        }
        options_.setText(key, path);
    });
    // "~" and "~/..." mean the home folder; the box shows what it became.
    connect(edit, &QLineEdit::editingFinished, this, [this, key] {
        // Done when editing ends, since expanding at each key would replace the "~" before the
        // rest of "~/sounds" could be typed. If the expanded path cannot be stored, the text stays
        // as typed.
        std::string text = options_.text(key);
        std::string expanded = platform::paths::expandHome(text);
        if (expanded != text && platform::paths::storedPathProblem(expanded).empty()) options_.setText(key, expanded);
    });
    refreshers_.push_back([this, edit, key] {
        // setText moves the cursor to the end. Since typing stores the text and so can lead to a
        // refresh, an equal text is left alone; otherwise the cursor would jump while someone
        // edits the middle of a path.
        QString t = QString::fromStdString(options_.text(key));
        if (edit->text() != t) edit->setText(t);
    });
}

// The key is kept in the button itself, so GetBtnColor needs no other argument to know which
// option to set.
void FrmOption::bindColour(ColourButton* button) {
    connect(button, &QPushButton::clicked, this, [this, button] { GetBtnColor(button); });
    refreshers_.push_back([this, button] { button->setColour(options_.value(button->key())); });
}

// The flag covers the refreshers alone. refreshDependents runs afterwards, as it changes only what
// is enabled, what is visible and the preview's colours, none of which is bound to an option.
void FrmOption::refreshFromModel() {
    refreshing_ = true;
    for (auto& r : refreshers_) r();
    refreshing_ = false;
    refreshDependents();
}

// The conditions are asked of options_ and not worked out from the controls, so the dialog holds
// no second copy of these rules. A new dependent control needs a line here, or it stays enabled
// whatever the options say.
void FrmOption::refreshDependents() {
    frame3_->setEnabled(options_.frame3Enabled());
    for (int i = 0; i < 5; ++i) combo4_[at(i)]->setEnabled(options_.combo4Enabled(i));
    check3_[4]->setEnabled(options_.check3_4Enabled());
    const bool preview = options_.frame10And7Visible();
    for (QGroupBox* f : {frame10_, frame7_}) {
        f->setEnabled(preview);
        f->setVisible(preview);
    }
    const bool perState = options_.frame6Visible();
    for (QGroupBox* f : frame6_) {
        f->setEnabled(perState);
        f->setVisible(perState);
    }
    updatePreviewDigit();
}

// The indexes are those of the colour buttons on page 2: 0 background, 1 unlit segments, 2 lit
// segments. As this runs with each refresh, a newly chosen colour shows at once, before OK.
void FrmOption::updatePreviewDigit() {
    yDegit1_->setBackColor(options_.Command8(0));
    yDegit1_->setBaseForeColor(options_.Command8(1));
    yDegit1_->setDegitForeColor(options_.Command8(2));
}

// ---- Pages ---------------------------------------------------------------------

void FrmOption::buildPage0() {
    QGroupBox* page = frame1_[0];
    const char* captions[2] = {"運賃データ(*.hy3)のあるフォルダー：", "放送用データ(*****Tp.csv)のあるフォルダー："};
    const char* explorer[2] = {"上記運賃データの場所をエクスプローラで開く",
                               "上記放送用データの場所をエクスプローラで開く"};
    // The index, 0 for fare data and 1 for broadcast data, is also the element of Text2 and the
    // argument of both handlers. A block is 72 pixels high, so the rows at y = 28 and y = 138 do
    // not touch.
    for (int i = 0; i < 2; ++i) {
        const int y = 28 + i * 110;
        label(page, captions[i], QRect(16, y, 480, 18));
        text2_[at(i)] = new QLineEdit(page);
        text2_[at(i)]->setGeometry(16, y + 20, 440, 22);
        bindText(text2_[at(i)], {OptionControl::Text2, i});
        command3_[at(i)] = button(page, "...", QRect(462, y + 20, 40, 22));
        connect(command3_[at(i)], &QPushButton::clicked, this, [this, i] { Command3_Click(i); });
        command10_[at(i)] = button(page, explorer[i], QRect(16, y + 48, 320, 24));
        connect(command10_[at(i)], &QPushButton::clicked, this, [this, i] { Command10_Click(i); });
    }
}

void FrmOption::buildPage1() {
    QGroupBox* page = frame1_[1];
    // This box stands on the page and not in frame3_, so it stays usable while refreshDependents
    // has that frame disabled.
    check1_ = checkBox(page, "整理券番号自動表示機能を使用", QRect(12, 22, 240, 20));
    bindCheck(check1_, {OptionControl::Check1});
    frame3_ = new QFrame(page);
    frame3_->setGeometry(8, 44, 248, 220);
    label(frame3_, "※ユーザーパネルに直接番号をデザインしている場合には上記チェックをOFFにしてください。",
          QRect(4, 0, 240, 44), true);
    label(frame3_, "整理券番号のバックライトカラー(文字色)", QRect(4, 48, 240, 18));
    const char* states[3] = {"OFF：", "ON1：", "ON2："};
    for (int i = 0; i < 3; ++i) {
        label(frame3_, states[i], QRect(8 + i * 78, 70, 34, 20));
        auto* b = new ColourButton({OptionControl::Command5, i}, frame3_);
        b->setGeometry(42 + i * 78, 68, 34, 22);
        bindColour(b);
        command5_[at(i)] = b;
    }
    label(frame3_, "整理券番号表示設定", QRect(4, 102, 240, 18));
    combo2_ = combo(frame3_, QRect(4, 122, 236, 22));
    bindCombo(combo2_, {OptionControl::Combo2});
    check2_ = checkBox(frame3_, "数字が1桁の番号は頭に0を付け足す", QRect(4, 152, 240, 20));
    bindCheck(check2_, {OptionControl::Check2});

    auto* body = group(page, "本体パネル", QRect(264, 18, 262, 250));
    option3_[0] = radio(body, "内蔵しているパネルを自動で割り当てる", QRect(8, 18, 250, 20));
    option3_[1] = radio(body, "個別に設定する", QRect(8, 38, 250, 20));
    newGroup({option3_[0], option3_[1]});
    // The state frames from the top: ON2, ON1, OFF.
    const char* frameTitles[3] = {"バックライトOFF時の画像：", "ON1の画像：", "ON2の画像："};
    // The built-in and user-panel buttons of each state.
    const int builtIn[3] = {7, 3, 4};
    const int user[3] = {6, 2, 5};
    // s counts the states OFF, ON1, ON2, which is also the order of txtSelectPanel. The Option3
    // numbers do not follow it, hence the two tables: for ON1 (s = 1) the built-in button is
    // Option3 3 and the user-panel button Option3 2.
    for (int s = 0; s < 3; ++s) {
        // Reverses the order on the screen: ON2 (s = 2) gets row 0 at y = 60 and OFF (s = 0) row 2
        // at y = 184.
        const int row = 2 - s;
        auto* f = group(body, frameTitles[s], QRect(6, 60 + row * 62, 250, 60));
        frame6_[at(s)] = f;
        option3_[at(builtIn[s])] = radio(f, "内蔵", QRect(6, 16, 60, 18));
        option3_[at(user[s])] = radio(f, "ユーザーパネル", QRect(66, 16, 120, 18));
        newGroup({option3_[at(builtIn[s])], option3_[at(user[s])]});
        txtSelectPanel_[at(s)] = new QLineEdit(f);
        txtSelectPanel_[at(s)]->setGeometry(6, 35, 200, 20);
        bindText(txtSelectPanel_[at(s)], {OptionControl::txtSelectPanel, s});
        command6_[at(s)] = button(f, "...", QRect(210, 34, 34, 22));
        connect(command6_[at(s)], &QPushButton::clicked, this, [this, s] { Command6_Click(s); });
    }
    // Bound after the loop, because bindRadio keeps the pointer it is given and the loop creates
    // the buttons out of index order. By now all eight exist.
    for (int i = 0; i < 8; ++i) bindRadio(option3_[at(i)], {OptionControl::Option3, i});

    auto* note = label(
        page,
        "※ユーザーパネルには、現在の機種に対応の画像をご使用ください。大きいパネルの場合、はみ出た部分（右・下）が切り"
        "取られます。逆に小さいパネルの場合は左上から表示され、余白部分はグレーになりますのでご注意ください。",
        QRect(8, 272, 518, 54), true);
    note->setMargin(3);
    // A label paints its palette's Window colour only with this set; without it the yellow would
    // not show.
    note->setAutoFillBackground(true);
    QPalette p = note->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 0));
    note->setPalette(p);
}

void FrmOption::buildPage2() {
    QGroupBox* page = frame1_[2];
    auto* colours =
        group(page, "デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色となります）", QRect(8, 20, 518, 92));
    const char* names[3] = {"背景色：", "未発光時の文字色：", "発光時の文字色："};
    for (int i = 0; i < 3; ++i) {
        label(colours, names[i], QRect(10, 20 + i * 22, 120, 20));
        auto* b = new ColourButton({OptionControl::Command8, i}, colours);
        b->setGeometry(132, 20 + i * 22, 40, 20);
        bindColour(b);
        command8_[at(i)] = b;
    }
    label(colours, "プレビュー", QRect(260, 20, 100, 18));
    yDegit1_ = new controls::Y_Degit(colours);
    yDegit1_->move(260, 42);
    yDegit1_->setDegitSize(0);
    yDegit1_->setKeta(3);
    yDegit1_->setUserSet(false);
    // The sample text stays the same; only the colours change, in updatePreviewDigit.
    yDegit1_->setValue(std::string("123"));

    auto* info = group(page, "情報用数字の設定", QRect(8, 116, 518, 210));
    // Each check box's caption leaves a gap in which its list sits.
    check3_[0] = checkBox(info, "停留所の順番（区間・個数）を、", QRect(10, 22, 200, 20));
    combo4_[0] = combo(info, QRect(212, 21, 56, 22));
    label(info, "コマ目に表示する。", QRect(272, 22, 120, 20));
    // Check3 4 refines Check3 0 and so stands in its row; refreshDependents enables it by a
    // condition of its own.
    check3_[4] = checkBox(info, "0から数える", QRect(400, 22, 110, 20));
    check3_[1] = checkBox(info, "整理券番号を、", QRect(10, 50, 200, 20));
    combo4_[1] = combo(info, QRect(212, 49, 56, 22));
    label(info, "コマ目に表示する。", QRect(272, 50, 120, 20));
    check3_[2] = checkBox(info, "系統番号を、", QRect(10, 78, 200, 20));
    combo4_[2] = combo(info, QRect(212, 77, 56, 22));
    label(info, "コマ目に表示する。", QRect(272, 78, 120, 20));
    check3_[3] = checkBox(info, "データの", QRect(10, 106, 80, 20));
    // In this row the numbers run against the reading order: Combo4 4 is the column of the fare
    // data and Combo4 3 the cell it is shown in.
    combo4_[4] = combo(info, QRect(92, 105, 60, 22));
    label(info, "列目の値を、", QRect(156, 106, 80, 20));
    combo4_[3] = combo(info, QRect(238, 105, 56, 22));
    label(info, "コマ目に表示する。", QRect(298, 106, 120, 20));
    // The loop pairs by index, not by row: at i = 4 it binds the box for counting from 0 and the
    // list of data columns, which have nothing to do with each other.
    for (int i = 0; i < 5; ++i) {
        bindCheck(check3_[at(i)], {OptionControl::Check3, i});
        bindCombo(combo4_[at(i)], {OptionControl::Combo4, i});
    }
    label(info,
          "デジタル数字の桁ずらし、ゼロ埋めの設定は各部品をダブルクリックして設定してください。また、これら情報用数字は"
          "運賃の表示よりも優先されます。",
          QRect(10, 140, 498, 60), true);
}

void FrmOption::buildPage3() {
    QGroupBox* page = frame1_[3];
    auto* name = group(page, "停名部分の設定", QRect(8, 20, 518, 130));
    label(name, "背景色：", QRect(10, 22, 80, 20));
    command9_[0] = new ColourButton({OptionControl::Command9, 0}, name);
    command9_[0]->setGeometry(92, 22, 40, 20);
    label(name, "文字色：", QRect(150, 22, 80, 20));
    command9_[1] = new ColourButton({OptionControl::Command9, 1}, name);
    command9_[1]->setGeometry(232, 22, 40, 20);
    label(name, "フォントオプション：", QRect(10, 54, 130, 20));
    combo3_ = combo(name, QRect(142, 53, 280, 22));
    check4_ = checkBox(name, "太字（表示の不具合はサポート対象外）", QRect(10, 86, 300, 20));

    auto* prefix = group(page, "「次は」の表示設定(データの最初は「次は」は表示されません)", QRect(8, 156, 518, 170));
    label(prefix, "「次は」表示オプション：", QRect(10, 24, 150, 20));
    combo6_ = combo(prefix, QRect(162, 23, 260, 22));
    label(prefix, "「次は」の文字色：", QRect(10, 56, 150, 20));
    // The third Command9 colour belongs to the 「次は」 prefix and stands apart from the first two,
    // but the loop below binds all three alike.
    command9_[2] = new ColourButton({OptionControl::Command9, 2}, prefix);
    command9_[2]->setGeometry(162, 56, 40, 20);
    label(prefix, "フォントオプション：", QRect(10, 88, 150, 20));
    combo5_ = combo(prefix, QRect(162, 87, 260, 22));
    check5_ = checkBox(prefix, "太字（表示の不具合はサポート対象外）", QRect(10, 120, 300, 20));

    for (ColourButton* b : command9_) bindColour(b);
    bindCombo(combo3_, {OptionControl::Combo3});
    bindCheck(check4_, {OptionControl::Check4});
    bindCombo(combo6_, {OptionControl::Combo6});
    bindCombo(combo5_, {OptionControl::Combo5});
    bindCheck(check5_, {OptionControl::Check5});
}

void FrmOption::buildPage4() {
    QGroupBox* page = frame1_[4];
    // A sound file's text box with its "..." button at the right end (x 504).
    auto soundRow = [this](QWidget* parent, int index, int x, int y) {
        auto* e = new QLineEdit(parent);
        // The width makes the box end at x = 470 wherever it starts: 318 pixels from x = 152, 270
        // from x = 200. The buttons therefore line up at x = 474 on the page and in both
        // sub-pages.
        e->setGeometry(x, y, 470 - x, 20);
        bindText(e, {OptionControl::txtSelectSound, index});
        txtSelectSound_[at(index)] = e;
        auto* b = button(parent, "...", QRect(474, y - 1, 30, 22));
        // `index` is the element of txtSelectSound, and the lambda copies it because the parameter
        // ends with the call. Rows exist for 0, 1 and 3 to 10; there is no element 2 in the
        // settings fields either.
        connect(b, &QPushButton::clicked, this, [this, index] { cmdSelectSound_Click(index); });
        cmdSelectSound_[at(index)] = b;
    };
    label(page, "系統設定時のサウンド：", QRect(12, 21, 140, 20));
    soundRow(page, 0, 152, 21);
    label(page, "リセット時のサウンド：", QRect(12, 45, 140, 20));
    soundRow(page, 1, 152, 45);

    // Button 1 stands to the left of button 0. The numbers must match frame2_, where 1 is the
    // sub-page for steps and 0 the one for announcements, since Option5_Click uses one index for
    // both.
    option5_[1] = new PageButton(u("送り・戻し時のサウンド..."), page);
    option5_[1]->setGeometry(8, 69, 200, 22);
    option5_[0] = new PageButton(u("放送前のサウンド..."), page);
    option5_[0]->setGeometry(212, 69, 200, 22);
    newGroup({option5_[0], option5_[1]});
    for (int i = 0; i < 2; ++i) connect(option5_[at(i)], &QPushButton::clicked, this, [this, i] { Option5_Click(i); });

    const char* cases[3] = {"「1」の場合", "「2」の場合", "「3」の場合"};
    // Both sub-pages take this same rectangle, and Option5_Click shows one of them at a time.
    const QRect subPage(4, 94, 525, 198);

    // Sub-page 1: data steps.
    frame2_[1] = group(page, "送り・戻し時のサウンド", subPage);
    QGroupBox* steps = frame2_[1];
    steps->setAutoFillBackground(true);
    auto* play1 = group(steps, "再生方法", QRect(6, 16, 513, 50));
    option6_[0] = wrapRadio(play1, "同期再生(サウンドが完全に再生された後で運賃切り替え)", QRect(8, 16, 244, 32));
    option6_[1] = wrapRadio(play1, "非同期再生(サウンドを再生しながら運賃切り替え)", QRect(260, 16, 244, 32));
    option2_[0] = radio(steps, "常に右記のサウンドを鳴らす", QRect(8, 70, 190, 20));
    soundRow(steps, 7, 200, 70);
    option2_[1] = wrapRadio(steps,
                            "運賃データ(*.hy3)"
                            "の特定の列のデータから判断して、以下の指定したサウンドを鳴らす（指定した列のデータの内容が"
                            "1～3以外の場合はサウンドは鳴りません）",
                            QRect(8, 94, 500, 32));
    label(steps, "運賃データの", QRect(26, 129, 72, 20));
    combo1_ = combo(steps, QRect(98, 128, 56, 22));
    bindCombo(combo1_, {OptionControl::Combo1});
    label(steps, "列目", QRect(158, 129, 30, 20));
    label(steps, "のデータが、", QRect(98, 153, 90, 20));
    // The column's values 1, 2 and 3 go with elements 8, 9 and 10, so a 2 in the column belongs to
    // txtSelectSound 9.
    for (int k = 0; k < 3; ++k) {
        label(steps, cases[k], QRect(196, 129 + k * 22, 72, 20));
        soundRow(steps, 8 + k, 268, 129 + k * 22);
    }

    // Sub-page 0: before an announcement.
    frame2_[0] =
        group(page, "放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設定は意味を持ちません。", subPage);
    QGroupBox* tape = frame2_[0];
    tape->setAutoFillBackground(true);
    auto* play2 = group(tape, "再生方法", QRect(6, 16, 513, 50));
    option7_[0] = wrapRadio(play2, "同期再生(サウンドが完全に再生された後で放送開始)", QRect(8, 16, 244, 32));
    option7_[1] = wrapRadio(play2, "非同期再生(サウンドを再生しながら放送開始)", QRect(260, 16, 244, 32));
    option2_[2] = radio(tape, "常に右記のサウンドを鳴らす", QRect(8, 70, 190, 20));
    soundRow(tape, 3, 200, 70);
    option2_[3] = wrapRadio(
        tape,
        "放送データ(*.Tp.csv)"
        "内のフラグから判断して、以下の指定したサウンドを鳴らす（フラグの内容が1～3以外の場合はサウンドは鳴りません）",
        QRect(8, 94, 500, 32));
    // The flags 1, 2 and 3 go with elements 4, 5 and 6, so flag 3 belongs to txtSelectSound 6.
    for (int k = 0; k < 3; ++k) {
        label(tape, cases[k], QRect(26, 129 + k * 22, 72, 20));
        soundRow(tape, 4 + k, 100, 129 + k * 22);
    }

    newGroup({option6_[0], option6_[1]});
    // Option2 is one control array but holds two separate choices. In a single group of four,
    // choosing a step sound would switch off the choice made for announcements.
    newGroup({option2_[0], option2_[1]});
    newGroup({option2_[2], option2_[3]});
    newGroup({option7_[0], option7_[1]});
    for (int i = 0; i < 2; ++i) bindRadio(option6_[at(i)], {OptionControl::Option6, i});
    for (int i = 0; i < 4; ++i) bindRadio(option2_[at(i)], {OptionControl::Option2, i});
    for (int i = 0; i < 2; ++i) bindRadio(option7_[at(i)], {OptionControl::Option7, i});

    label(page,
          "「放送前のサウンド」再生時は、停名のスクロールが停止することがありますので、あらかじめご了承ください。",
          QRect(10, 295, 514, 34), true);
}

void FrmOption::buildPage5() {
    QGroupBox* page = frame1_[5];
    // The box is a child of the page, not of frame10_ or frame7_, so it can still be reached when
    // refreshDependents hides those two.
    chkUseSeiriPrev_ = checkBox(page, "整理券プレビュー機能を使用する", QRect(12, 22, 300, 20));
    bindCheck(chkUseSeiriPrev_, {OptionControl::chkUseSeiriPrev});

    frame10_ = group(page, "整理券プラグイン設定", QRect(8, 44, 518, 164));
    label(frame10_, "整理券プラグイン（整理券プレビューを使用しない場合は、何も入れないでください）：",
          QRect(8, 18, 500, 18));
    txtSeiriPlgDir_ = new QLineEdit(frame10_);
    txtSeiriPlgDir_->setGeometry(8, 38, 420, 22);
    // The path is set by the plug-in button, which reads the plug-in too.
    txtSeiriPlgDir_->setReadOnly(true);
    // As the box is read-only, textEdited does not come from it; the binding serves to show the
    // path held in options_.
    bindText(txtSeiriPlgDir_, {OptionControl::txtSeiriPlgDir});
    command1_ = button(frame10_, "...", QRect(432, 38, 36, 22));
    connect(command1_, &QPushButton::clicked, this, &FrmOption::Command1_Click);
    // The clear button shows a close cross.
    command11_ = button(frame10_, "×", QRect(472, 38, 36, 22));
    command11_->setFont(QFont(QString::fromStdString(platform::fonts::family(platform::fonts::kMarlett)), 11));
    connect(command11_, &QPushButton::clicked, this, &FrmOption::Command11_Click);
    label(frame10_, "上記プラグインのプロパティ：", QRect(8, 64, 240, 18));
    // This list and the comment box below are not bound to an option. SetPlgin fills them and
    // Command11_Click empties them, so a path that merely arrives in options_ leaves them
    // unchanged.
    list1_ = new QListWidget(frame10_);
    list1_->setGeometry(8, 82, 248, 76);
    label(frame10_, "上記プラグインの特記事項：", QRect(262, 64, 240, 18));
    txtPlginComment_ = new QPlainTextEdit(frame10_);
    txtPlginComment_->setGeometry(262, 82, 248, 76);
    txtPlginComment_->setReadOnly(true);
    QPalette grey = txtPlginComment_->palette();
    grey.setColor(QPalette::Base, QColor(212, 208, 200));
    txtPlginComment_->setPalette(grey);

    frame7_ =
        group(page, "日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）", QRect(8, 212, 518, 116));
    option4_[0] =
        radio(frame7_, "システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）", QRect(8, 18, 500, 18));
    option4_[1] = radio(frame7_, "システムの日付を使用（系統設定した時点の日付を保持）", QRect(8, 38, 500, 18));
    label(frame7_,
          "系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定するまで整理券の日付変更を行いません。",
          QRect(28, 57, 480, 30), true);
    option4_[2] = radio(frame7_, "右記の日付に固定", QRect(8, 90, 140, 20));
    label10_ = new QLabel(frame7_);
    label10_->setGeometry(150, 89, 100, 22);
    label10_->setFrameShape(QFrame::Box);
    label10_->setAlignment(Qt::AlignCenter);
    // The label has no input of its own, so it gets a refresher without a signal; its text is
    // changed through Command7_Click.
    refreshers_.push_back([this] { label10_->setText(QString::fromStdString(options_.Label10())); });
    command7_ = button(frame7_, "日付選択...", QRect(256, 88, 90, 24));
    connect(command7_, &QPushButton::clicked, this, &FrmOption::Command7_Click);
    newGroup({option4_[0], option4_[1], option4_[2]});
    for (int i = 0; i < 3; ++i) bindRadio(option4_[at(i)], {OptionControl::Option4, i});
}

// ---- Handlers --------------------------------------------------------------------

void FrmOption::Option1_Click(int index) {
    // One page in front; the others are hidden so that Tab stays on it.
    for (int i = 0; i < 6; ++i) frame1_[at(i)]->setVisible(i == index);
    frame1_[at(index)]->raise();
}

void FrmOption::Option5_Click(int index) {
    for (int i = 0; i < 2; ++i) frame2_[at(i)]->setVisible(i == index);
    frame2_[at(index)]->raise();
}

std::string FrmOption::GetPathString(const std::string&) {
    // An error gives the same empty string that Command3_Click takes as nothing chosen, so the old
    // folder stays.
    try {
        return companion::Kv3FolderDlg(platform::handles::forObject(this), "フォルダーを選択してください");
    } catch (const platform::RuntimeError&) {
        return {};
    }
}

// `colour` goes in as the present colour and is stored as the chosen one, while the result only
// tells whether to store it. Black, whose value is 0, can therefore be chosen. The button is
// recoloured by its refresher, not here.
void FrmOption::GetBtnColor(ColourButton* objBtn) {
    std::int32_t colour = objBtn->colour();
    std::int32_t result = 0;
    try {
        result = companion::Kv3ChooseColor(platform::handles::forObject(this), colour, customColours_);
    } catch (const platform::RuntimeError&) {
        return;
    }
    if (result != 0) options_.setValue(objBtn->key(), colour);
}

void FrmOption::AddComboItem() {
    // Emptying and refilling the list changes its selection; the flag keeps those changes from
    // being stored. The selection is then set to the first entry on purpose, as an index into the
    // former list need not suit the new one.
    refreshing_ = true;
    combo2_->clear();
    for (const std::string& item : options_.items({OptionControl::Combo2}))
        combo2_->addItem(QString::fromStdString(item));
    refreshing_ = false;
    options_.setCombo2(0);
    combo2_->setCurrentIndex(0);
}

// `filter` holds pairs of caption and pattern, each ended by a NUL. Callers build it with the "s"
// suffix, because a string made from a plain literal would end at the first NUL and lose the
// patterns.
std::string FrmOption::pickFile(const std::string& filter, const std::string& title) {
    try {
        return companion::Kv3FileDlg(platform::handles::forObject(this), 0, filter, "", title);
    } catch (const platform::RuntimeError&) {
        return {};
    }
}

void FrmOption::Command3_Click(int index) {
    std::string path = GetPathString("");
    if (!path.empty()) options_.setText2(index, path);
}

void FrmOption::cmdSelectSound_Click(int index) {
    std::string path = pickFile(
        "Waveサウンド(*.wav)\0*.wav\0MP3サウンド(*.mp3)\0*.mp3\0MIDIシーケンス(*.mid)\0*.mid\0"s, "サウンドの選択");
    if (path.empty()) return;
    // A picked path does not pass through textEdited, so the check made there for typed sound
    // paths is repeated before the path is stored.
    if (std::string problem = platform::paths::soundPathProblem(path); !problem.empty()) {
        platform::showMessage(problem, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return;
    }
    options_.setTxtSelectSound(index, path);
}

void FrmOption::Command6_Click(int index) {
    std::string path =
        pickFile("ビットマップ(*.bmp)\0*.bmp\0GIF画像(*.gif)\0*.gif\0JPEG画像(*.jpg)\0*.jpg\0"s, "パネル画像の選択");
    if (!path.empty()) options_.setTxtSelectPanel(index, path);
}

void FrmOption::Command7_Click() {
    SystemTime date{};
    std::int32_t result = 0;
    try {
        result = companion::Call_dlg111(platform::handles::forObject(this), date);
    } catch (const platform::RuntimeError&) {
        return;
    }
    if (result == 0) return;
    // Pads month and day to two digits, so 5 March 2024 becomes "2024/03/05", the form a fresh
    // record's date has. This stores the text alone; choosing the fixed date remains with the
    // radio button.
    options_.setLabel10(QString::asprintf("%d/%02d/%02d", date.wYear, date.wMonth, date.wDay).toStdString());
}

void FrmOption::Command10_Click(int index) {
    // The folder opens in the desktop's file manager, as a file URL and never
    // through a shell; an empty text names no folder. A folder that is not
    // there, or a desktop without a file manager, is said rather than left
    // as a button that does nothing.
    QString folder = QString::fromStdString(options_.Text2(index));
    if (folder.isEmpty()) return;
    // A relative path is resolved once here, so that the test, the message and the opened folder
    // all mean the same place.
    const QString path = QFileInfo(folder).absoluteFilePath();
    auto say = [](const std::string& problem) {
        platform::showMessage(problem, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    };
    // isDir is also false for a path that names a plain file, which gets the same message as a
    // missing folder.
    if (!QFileInfo(path).isDir()) {
        say("フォルダー「" + path.toStdString() + "」が見つかりません。");
        return;
    }
    // xdg-open reports a desktop without a file manager only by how it
    // ends, after this handler has returned.
    platform::help::openWithDesktop(path, QStringLiteral("フォルダー"),
                                    [say](const QString& failure) { say(failure.toStdString()); });
}

void FrmOption::Command11_Click() {
    // Emptying the option clears the path box through its refresher; the list and the comment have
    // none and are cleared by hand.
    options_.setTxtSeiriPlgDir("");
    list1_->clear();
    txtPlginComment_->clear();
}

void FrmOption::Command1_Click() {
    std::string path = pickFile("整理券プラグイン(*.4SP)\0*.4SP\0"s, "プラグインの選択");
    if (path.empty()) return;
    // SetPlgin fills this list only for a plug-in that has companies, so without clearing it first
    // the names of the plug-in before would remain. A cancelled file dialog has returned already
    // and leaves the list alone.
    if (companyList_) companyList_->clear();
    // The path is stored after the plug-in has been read, so a file that is refused never becomes
    // the option's value.
    if (SetPlgin(path) != 0) {
        options_.setTxtSeiriPlgDir(path);
    } else {
        platform::showMessage("指定したファイルはプラグインでないか、内容が不正です", platform::MsgButtons::Ok,
                              platform::MsgIcon::Critical, "プラグインロードエラー");
    }
}

// Returns 1 when the plug-in was read and 0 for an empty name, a refused file or an error. It does
// not store the path; that is left to the caller.
std::int32_t FrmOption::SetPlgin(const std::string& fileName) {
    if (fileName.empty()) return 0;
    PlgInfo info{};
    try {
        if (companion::Kv4_GetPlgInfo(fileName, info) == 0) return 0;
        companion::Kv4_SetPlgComment(fileName, platform::handles::forObject(txtPlginComment_));
    } catch (const platform::RuntimeError&) {
        return 0;
    }
    // Reached only after the plug-in's data has been read, so a failure before this point leaves
    // the property list and the preview's size as they were.
    list1_->clear();
    for (const std::string& line : companion::plugin::propertyLines(info))
        list1_->addItem(QString::fromStdString(line));
    if (resizePreview_) resizePreview_(info.PrevWidth, info.PrevHeight);
    if (info.CorpCount > 0 && companyList_) {
        // The company names are an extra: if reading them fails, the plug-in still counts as
        // loaded and 1 is returned.
        try {
            companion::Kv4_SetCorpAddList(fileName, platform::handles::forObject(companyList_));
        } catch (const platform::RuntimeError&) {}
    }
    return 1;
}

// By now the values are in options_ already, stored as they were changed, so there is nothing to
// collect from the controls and no way to cancel. apply_ may be empty; when set, it runs before
// the dialog is hidden.
void FrmOption::Command4_Click() {
    if (apply_) apply_();
    // Hiding ends the console's modal showing.
    done(QDialog::Accepted);
}

}  // namespace settings
