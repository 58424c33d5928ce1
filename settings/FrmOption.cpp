/*
 * Shows the options as six stacked pages and keeps their controls in step with the Options model.
 * Each bind function connects a control's user signal to the model and stores a refresher that
 * copies the model back into the control. A change in the model calls the listener, which runs the
 * refreshers and then updates what depends on several options. The pages must be built before the
 * first refresh. Choices from file, folder, colour and date dialogs go into the model, not
 * straight into the controls.
 */
#include "settings/FrmOption.h"

#include "companion/Companion.h"
#include "controls/Y_Degit.h"
#include "platform/Errors.h"
#include "platform/Fonts.h"
#include "platform/Handles.h"
#include "platform/MessageBox.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QPainter>
#include <QStyleOptionButton>
#include <QUrl>

namespace settings {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Turns points into pixels at 96 per inch, rounded: 9 points give 12 pixels. A pixel size keeps
// the text in proportion to the fixed geometry of the pages, whatever the screen's resolution
// setting.
QFont uiFont(double points = 9, bool bold = false) {
    QFont f(QString::fromStdString(platform::fonts::family(platform::fonts::kMsPGothic)));
    f.setPixelSize(static_cast<int>(points * 96 / 72 + 0.5));
    f.setBold(bold);
    return f;
}

QLabel* label(QWidget* parent, const char* text, QRect r, bool wrap = false) {
    auto* l = new QLabel(u(text), parent);
    l->setGeometry(r);
    l->setWordWrap(wrap);
    return l;
}

QPushButton* button(QWidget* parent, const char* text, QRect r) {
    auto* b = new QPushButton(u(text), parent);
    b->setGeometry(r);
    return b;
}

// The lowest byte is red, then green, then blue: 0x00FFFF, for example, becomes rgb(255, 255, 0).
QString colourStyle(std::int32_t c) {
    return QString("background-color: rgb(%1, %2, %3); border: 1px solid #404040;")
        .arg(c & 0xFF)
        .arg((c >> 8) & 0xFF)
        .arg((c >> 16) & 0xFF);
}

std::string plain(const QString& s) { return s.toStdString(); }

// The property lines of a plug-in's capability record, in the list's order.
QStringList propertyLines(const PlgInfo& info) {
    // Exactly 1 counts as possible; any other number, -1 included, reads as not possible.
    auto can = [](std::int32_t v) { return u(v == 1 ? "---> 可能" : "---> 不可"); };
    QStringList lines;
    lines << u("日付の印字 ") + can(info.CanPrintDate);
    lines << u("時刻の印字 ") + can(info.CanPrintTime);
    lines << u("系統番号の印字 ") + can(info.CanPrintRoute);
    lines << u("停名の印字 ") + can(info.CanPrintStop);
    lines << u("バーコード印字 ") + can(info.CanPrintBarcode);
    // The barcode details are listed only for a plug-in that prints barcodes.
    if (info.CanPrintBarcode == 1) {
        lines << u("バーコード本数 ---> ") + QString::number(info.BarcodeCount);
        lines << u("バーコード系統方式 ") +
                     u(info.BarcodeRouteMode == 1 ? "---> 連番式" : "---> 系統番号＋往復フラグ");
        lines << u("設定可能な系統範囲 ---> 1 ～ ") + QString::number(info.MaxRoute);
        lines << u("停留所認識範囲 ---> ") + QString::number(info.StopRangeLow) + u(" ～ ") +
                     QString::number(info.StopRangeHigh);
    }
    // SetPlgin() uses the same test to decide whether to fill the company list.
    lines << u("社名切り替え:") + u(info.CorpCount > 0 ? "---> 可能" : "---> 不可");
    return lines;
}

}  // namespace

// ---- ColourButton, PageButton ------------------------------------------------

ColourButton::ColourButton(QWidget* parent) : QPushButton(parent) { setColour(0); }

// The number is kept beside the style sheet because GetBtnColor() starts from colour() and does
// not read the style back.
void ColourButton::setColour(std::int32_t colour) {
    colour_ = colour;
    setStyleSheet(colourStyle(colour));
}

// Auto-exclusive buttons exclude those with the same parent. The six page buttons are children of
// the dialog and the two sound buttons children of their page, so the two sets do not disturb each
// other.
PageButton::PageButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setCheckable(true);
    setAutoExclusive(true);
}

// A push button does not wrap its caption. The style therefore draws the button with an empty
// text, and the caption is drawn over it with word wrap, 4 pixels in from the sides and 2 from top
// and bottom.
void PageButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
    p.setFont(font());
    p.setPen(isEnabled() ? palette().buttonText().color() : palette().color(QPalette::Disabled, QPalette::ButtonText));
    p.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, text());
}

// ---- FrmOption ---------------------------------------------------------------

FrmOption::FrmOption(Options& options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      options_(options) {
    setWindowTitle(u("オプション"));
    // Whole-number division gives 638 by 374 pixels; the page frames and the OK button are placed
    // to fit this size.
    setFixedSize(9570 / 15, 5610 / 15);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setFont(uiFont());

    const char* buttonCaptions[6] = {"運賃データと　放送用データ", "パネルと整理券番号表示",
                                     "デジタル部品と情報用数字", "停名の設定", "サウンド",
                                     "　　整理券　　　プレビュー"};
    const char* frameCaptions[6] = {"運賃データと放送用データ", "パネルと整理券番号表示",
                                    "デジタル部品と情報用数字", "停名の設定",
                                    "サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）",
                                    "整理券プレビュー"};
    // The page buttons stand one below the other, 55 pixels high at steps of 56. The frames all
    // take the same rectangle beside them, and the one raised last is the page seen.
    for (int i = 0; i < 6; ++i) {
        auto* b = new PageButton(u(buttonCaptions[i]), this);
        b->setGeometry(4, 4 + i * 56, 1250 / 15, 833 / 15);
        connect(b, &QPushButton::clicked, this, [this, i] { Option1_Click(i); });
        option1_[static_cast<size_t>(i)] = b;
        auto* f = new QGroupBox(u(frameCaptions[i]), this);
        f->setGeometry(92, 4, 8000 / 15, 5000 / 15);
        // Without a filled background the frames below would show through the raised one.
        f->setAutoFillBackground(true);
        frame1_[static_cast<size_t>(i)] = f;
    }

    // All pages have to exist before refreshFromModel(), which reaches controls on several of
    // them, and before the listener can call it.
    buildPage0();
    buildPage1();
    buildPage2();
    buildPage3();
    buildPage4();
    buildPage5();

    command4_ = button(this, "OK", QRect(width() - 100, height() - 30, 92, 24));
    command4_->setDefault(true);
    connect(command4_, &QPushButton::clicked, this, &FrmOption::Command4_Click);

    // Brings changes made by the handlers, or by other code that shares the model, into the
    // controls. The flag keeps a refresh from starting another one inside itself.
    listener_ = options_.addListener([this](const OptionKey&) {
        if (!refreshing_) refreshFromModel();
    });
    refreshFromModel();
    // setChecked() does not emit clicked, so the handler is called by hand to raise the matching
    // page. The same goes for the sound sub-pages below.
    option1_[0]->setChecked(true);
    Option1_Click(0);
    option5_[1]->setChecked(true);
    Option5_Click(1);
}

// The listener holds this dialog's pointer and must not outlive it. The model in turn has to
// outlive the dialog.
FrmOption::~FrmOption() { options_.removeListener(listener_); }

// Both targets may be left out; they are tested before use. The list stays the caller's and has to
// live as long as the dialog may use it.
void FrmOption::setPreviewTargets(std::function<void(int, int)> resizePreview, QComboBox* companyList) {
    resizePreview_ = std::move(resizePreview);
    companyList_ = companyList;
}

// Refuses a request to close the window, so that it is left by way of the OK button, whose handler
// runs apply_.
void FrmOption::closeEvent(QCloseEvent* event) { event->ignore(); }

// ---- Binding -------------------------------------------------------------------

void FrmOption::bindCheck(QCheckBox* box, OptionKey key) {
    // clicked comes from the user and not from setChecked(), so a refresh cannot write back into
    // the model here.
    connect(box, &QCheckBox::clicked, this, [this, box, key] {
        options_.setValue(key, box->isChecked() ? 1 : 0);
    });
    // Only 1 shows as checked, matching the 1 and 0 written above.
    refreshers_.push_back([this, box, key] { box->setChecked(options_.value(key) == 1); });
}

void FrmOption::bindRadio(QRadioButton* button, OptionKey key) {
    // toggled also fires on setChecked(), hence the test of refreshing_. The button that goes off
    // writes nothing; the one that comes on writes -1.
    connect(button, &QRadioButton::toggled, this, [this, key](bool on) {
        if (on && !refreshing_) options_.setValue(key, -1);
    });
    // Qt ignores unchecking the checked button of an exclusive group. During a refresh the old
    // choice therefore goes off when the new one is checked, whichever of the two refreshers runs
    // first.
    refreshers_.push_back([this, button, key] { button->setChecked(options_.value(key) != 0); });
}

void FrmOption::bindCombo(QComboBox* combo, OptionKey key) {
    for (const std::string& item : options_.items(key)) combo->addItem(QString::fromStdString(item));
    // activated reports a choice by the user alone, so setCurrentIndex() in the refresher does not
    // come back as a change.
    connect(combo, &QComboBox::activated, this, [this, key](int index) { options_.setValue(key, index); });
    refreshers_.push_back([this, combo, key] { combo->setCurrentIndex(options_.value(key)); });
}

void FrmOption::bindText(QLineEdit* edit, OptionKey key) {
    connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& t) { options_.setText(key, plain(t)); });
    // While the user types, each change comes back through the listener. Setting the same text
    // again would move the cursor to the end, so the field is left alone when it already matches.
    refreshers_.push_back([this, edit, key] {
        QString t = QString::fromStdString(options_.text(key));
        if (edit->text() != t) edit->setText(t);
    });
}

void FrmOption::bindColour(ColourButton* button, OptionKey key) {
    connect(button, &QPushButton::clicked, this, [this, button] { GetBtnColor(button); });
    refreshers_.push_back([this, button, key] { button->setColour(options_.value(key)); });
    // GetBtnColor() receives just the button, so the option it stands for is stored on it as two
    // properties, the control and the index.
    button->setProperty("optionControl", static_cast<int>(key.control));
    button->setProperty("optionIndex", key.index);
}

// The flag is up while the refreshers run, because checking a radio button emits toggled and would
// write into the model halfway through. The dependent states follow once all the controls are up
// to date.
void FrmOption::refreshFromModel() {
    refreshing_ = true;
    for (auto& r : refreshers_) r();
    refreshing_ = false;
    refreshDependents();
}

// Works from the model alone, so the result is the same whichever control caused the change, and
// calling it again does no harm.
void FrmOption::refreshDependents() {
    frame3_->setEnabled(options_.frame3Enabled());
    for (int i = 0; i < 5; ++i) combo4_[static_cast<size_t>(i)]->setEnabled(options_.combo4Enabled(i));
    check3_[4]->setEnabled(options_.check3_4Enabled());
    bool preview = options_.frame10And7Visible();
    frame10_->setEnabled(preview);
    frame10_->setVisible(preview);
    frame7_->setEnabled(preview);
    frame7_->setVisible(preview);
    bool perState = options_.frame6Visible();
    for (QGroupBox* f : frame6_) {
        f->setEnabled(perState);
        f->setVisible(perState);
    }
    label10_->setText(QString::fromStdString(options_.Label10()));
    updatePreviewDigit();
}

// Colour 0 is the background, 1 the unlit digits and 2 the lit ones, in the order of the three
// buttons on the page.
void FrmOption::updatePreviewDigit() {
    yDegit1_->setBackColor(options_.Command8(0));
    yDegit1_->setBaseForeColor(options_.Command8(1));
    yDegit1_->setDegitForeColor(options_.Command8(2));
}

// ---- Pages ---------------------------------------------------------------------

void FrmOption::buildPage0() {
    QGroupBox* page = frame1_[0];
    const char* captions[2] = {"運賃データ(*.hy3)のあるフォルダー：", "放送用データ(*****Tp.csv)のあるフォルダー："};
    const char* explorer[2] = {"上記運賃データの場所をエクスプローラで開く", "上記放送用データの場所をエクスプローラで開く"};
    // The two blocks are alike and 110 pixels apart, at y = 28 and y = 138: index 0 is the fare
    // data folder, index 1 the announcement data folder.
    for (int i = 0; i < 2; ++i) {
        int y = 28 + i * 110;
        label(page, captions[i], QRect(16, y, 480, 18));
        text2_[static_cast<size_t>(i)] = new QLineEdit(page);
        text2_[static_cast<size_t>(i)]->setGeometry(16, y + 20, 440, 22);
        bindText(text2_[static_cast<size_t>(i)], {OptionControl::Text2, i});
        command3_[static_cast<size_t>(i)] = button(page, "...", QRect(462, y + 20, 40, 22));
        connect(command3_[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { Command3_Click(i); });
        command10_[static_cast<size_t>(i)] = button(page, explorer[i], QRect(16, y + 48, 320, 24));
        connect(command10_[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { Command10_Click(i); });
    }
}

void FrmOption::buildPage1() {
    QGroupBox* page = frame1_[1];
    check1_ = new QCheckBox(u("整理券番号自動表示機能を使用"), page);
    check1_->setGeometry(12, 22, 240, 20);
    bindCheck(check1_, {OptionControl::Check1});
    // The settings that depend on the check box above share this frame, so refreshDependents() can
    // switch them on or off in one call.
    frame3_ = new QFrame(page);
    frame3_->setGeometry(8, 44, 248, 220);
    label(frame3_, "※ユーザーパネルに直接番号をデザインしている場合には上記チェックをOFFにしてください。",
          QRect(4, 0, 240, 44), true);
    label(frame3_, "整理券番号のバックライトカラー(文字色)", QRect(4, 48, 240, 18));
    const char* states[3] = {"OFF：", "ON1：", "ON2："};
    // Index 0 is OFF, 1 is ON1 and 2 is ON2; the colour buttons stand at x = 42, 120 and 198.
    for (int i = 0; i < 3; ++i) {
        label(frame3_, states[i], QRect(8 + i * 78, 70, 34, 20));
        auto* b = new ColourButton(frame3_);
        b->setGeometry(42 + i * 78, 68, 34, 22);
        bindColour(b, {OptionControl::Command5, i});
        command5_[static_cast<size_t>(i)] = b;
    }
    label(frame3_, "整理券番号表示設定", QRect(4, 102, 240, 18));
    combo2_ = new QComboBox(frame3_);
    combo2_->setGeometry(4, 122, 236, 22);
    bindCombo(combo2_, {OptionControl::Combo2});
    check2_ = new QCheckBox(u("数字が1桁の番号は頭に0を付け足す"), frame3_);
    check2_->setGeometry(4, 152, 240, 20);
    bindCheck(check2_, {OptionControl::Check2});

    auto* body = new QGroupBox(u("本体パネル"), page);
    body->setGeometry(264, 18, 262, 250);
    // Buttons 0 and 1 choose between automatic and individual panels. The other six of option3_
    // are made in the loop below, two for each switch state.
    option3_[0] = new QRadioButton(u("内蔵しているパネルを自動で割り当てる"), body);
    option3_[0]->setGeometry(8, 18, 250, 20);
    option3_[1] = new QRadioButton(u("個別に設定する"), body);
    option3_[1]->setGeometry(8, 38, 250, 20);
    // Frames from the top: ON2, ON1, OFF, as on the unit's switch.
    const char* frameTitles[3] = {"バックライトOFF時の画像：", "ON1の画像：", "ON2の画像："};
    // Built-in and user-panel buttons of each state's frame.
    const int builtIn[3] = {7, 3, 4};
    // Indexed by state, so OFF uses buttons 7 and 6, ON1 3 and 2, ON2 4 and 5. With 0 and 1 above
    // that fills all eight places; these numbers are the indexes of the model's Option3 and cannot
    // be reordered here alone.
    const int user[3] = {6, 2, 5};
    for (int s = 0; s < 3; ++s) {
        // State 2 gives row 0 at y = 60, and state 0 gives row 2 at y = 184.
        int row = 2 - s;  // ON2 at the top
        auto* f = new QGroupBox(u(frameTitles[s]), body);
        f->setGeometry(6, 60 + row * 62, 250, 60);
        frame6_[static_cast<size_t>(s)] = f;
        // Each pair has its own group box as parent, which makes it exclusive by itself: a choice
        // for ON1 leaves those for ON2 and OFF alone.
        option3_[static_cast<size_t>(builtIn[s])] = new QRadioButton(u("内蔵"), f);
        option3_[static_cast<size_t>(builtIn[s])]->setGeometry(6, 16, 60, 18);
        option3_[static_cast<size_t>(user[s])] = new QRadioButton(u("ユーザーパネル"), f);
        option3_[static_cast<size_t>(user[s])]->setGeometry(66, 16, 120, 18);
        txtSelectPanel_[static_cast<size_t>(s)] = new QLineEdit(f);
        txtSelectPanel_[static_cast<size_t>(s)]->setGeometry(6, 35, 200, 20);
        bindText(txtSelectPanel_[static_cast<size_t>(s)], {OptionControl::txtSelectPanel, s});
        command6_[static_cast<size_t>(s)] = button(f, "...", QRect(210, 34, 34, 22));
        connect(command6_[static_cast<size_t>(s)], &QPushButton::clicked, this, [this, s] { Command6_Click(s); });
    }
    // Runs after the loop because the buttons are not created in index order.
    for (int i = 0; i < 8; ++i) bindRadio(option3_[static_cast<size_t>(i)], {OptionControl::Option3, i});

    auto* note = label(page,
                       "※ユーザーパネルには、現在の機種に対応の画像をご使用ください。大きいパネルの場合、はみ出た部分（右・下）が切り取られます。逆に小さいパネルの場合は左上から表示され、余白部分はグレーになりますのでご注意ください。",
                       QRect(8, 272, 518, 54), true);
    // A label draws no background of its own, so the yellow set below would not show without this.
    note->setAutoFillBackground(true);
    QPalette p = note->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 0));
    note->setPalette(p);
}

void FrmOption::buildPage2() {
    QGroupBox* page = frame1_[2];
    auto* colours = new QGroupBox(u("デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色となります）"), page);
    colours->setGeometry(8, 20, 518, 92);
    const char* names[3] = {"背景色：", "未発光時の文字色：", "発光時の文字色："};
    for (int i = 0; i < 3; ++i) {
        label(colours, names[i], QRect(10, 20 + i * 22, 120, 20));
        auto* b = new ColourButton(colours);
        b->setGeometry(132, 20 + i * 22, 40, 20);
        bindColour(b, {OptionControl::Command8, i});
        // Connected after bindColour(), and slots run in the order of connection: the colour
        // dialog has closed and the model holds the new colour when the preview is updated.
        connect(b, &QPushButton::clicked, this, [this] { updatePreviewDigit(); });
        command8_[static_cast<size_t>(i)] = b;
    }
    label(colours, "プレビュー", QRect(260, 20, 100, 18));
    yDegit1_ = new controls::Y_Degit(colours);
    yDegit1_->move(260, 42);
    yDegit1_->setDegitSize(0);
    yDegit1_->setKeta(3);
    yDegit1_->setUserSet(0);
    yDegit1_->setValue(std::string("123"));

    auto* info = new QGroupBox(u("情報用数字の設定"), page);
    info->setGeometry(8, 116, 518, 210);
    struct Row {
        int check;
        const char* before;
        int combo;
        const char* after;
    };
    // Check3(i) [Combo4(k)] ... ; the fourth row holds two lists.
    check3_[0] = new QCheckBox(u("停留所の順番（区間・個数）を、"), info);
    check3_[0]->setGeometry(10, 22, 200, 20);
    combo4_[0] = new QComboBox(info);
    combo4_[0]->setGeometry(212, 21, 56, 22);
    label(info, "コマ目に表示する。", QRect(272, 22, 120, 20));
    // Number 4 has no list of its own. It belongs to the first row, where it makes the stop count
    // start from 0, and is enabled through check3_4Enabled().
    check3_[4] = new QCheckBox(u("0から数える"), info);
    check3_[4]->setGeometry(400, 22, 110, 20);
    check3_[1] = new QCheckBox(u("整理券番号を、"), info);
    check3_[1]->setGeometry(10, 50, 200, 20);
    combo4_[1] = new QComboBox(info);
    combo4_[1]->setGeometry(212, 49, 56, 22);
    label(info, "コマ目に表示する。", QRect(272, 50, 120, 20));
    check3_[2] = new QCheckBox(u("系統番号を、"), info);
    check3_[2]->setGeometry(10, 78, 200, 20);
    combo4_[2] = new QComboBox(info);
    combo4_[2]->setGeometry(212, 77, 56, 22);
    label(info, "コマ目に表示する。", QRect(272, 78, 120, 20));
    check3_[3] = new QCheckBox(u("データの"), info);
    check3_[3]->setGeometry(10, 106, 80, 20);
    // The fourth row uses its two lists in reverse order: list 4, on the left, picks the data
    // column, and list 3 the digit position where its value is shown.
    combo4_[4] = new QComboBox(info);
    combo4_[4]->setGeometry(92, 105, 60, 22);
    label(info, "列目の値を、", QRect(156, 106, 80, 20));
    combo4_[3] = new QComboBox(info);
    combo4_[3]->setGeometry(238, 105, 56, 22);
    label(info, "コマ目に表示する。", QRect(298, 106, 120, 20));
    // The lists are still empty here; bindCombo() fills each with its own items from the model.
    for (int i = 0; i < 5; ++i) {
        bindCheck(check3_[static_cast<size_t>(i)], {OptionControl::Check3, i});
        bindCombo(combo4_[static_cast<size_t>(i)], {OptionControl::Combo4, i});
    }
    label(info,
          "デジタル数字の桁ずらし、ゼロ埋めの設定は各部品をダブルクリックして設定してください。また、これら情報用数字は運賃の表示よりも優先されます。",
          QRect(10, 136, 500, 60), true);
}

void FrmOption::buildPage3() {
    QGroupBox* page = frame1_[3];
    auto* name = new QGroupBox(u("停名部分の設定"), page);
    name->setGeometry(8, 20, 518, 130);
    label(name, "背景色：", QRect(10, 22, 80, 20));
    // Colours 0 and 1 are the background and text of the stop name. Colour 2, in the lower group,
    // is that of the 「次は」 prefix.
    command9_[0] = new ColourButton(name);
    command9_[0]->setGeometry(92, 22, 40, 20);
    label(name, "文字色：", QRect(150, 22, 80, 20));
    command9_[1] = new ColourButton(name);
    command9_[1]->setGeometry(232, 22, 40, 20);
    label(name, "フォントオプション：", QRect(10, 54, 130, 20));
    combo3_ = new QComboBox(name);
    combo3_->setGeometry(142, 53, 280, 22);
    check4_ = new QCheckBox(u("太字（表示の不具合はサポート対象外）"), name);
    check4_->setGeometry(10, 86, 300, 20);

    auto* prefix = new QGroupBox(u("「次は」の表示設定(データの最初は「次は」は表示されません)"), page);
    prefix->setGeometry(8, 156, 518, 170);
    label(prefix, "「次は」表示オプション：", QRect(10, 24, 150, 20));
    combo6_ = new QComboBox(prefix);
    combo6_->setGeometry(162, 23, 260, 22);
    label(prefix, "「次は」の文字色：", QRect(10, 56, 150, 20));
    command9_[2] = new ColourButton(prefix);
    command9_[2]->setGeometry(162, 56, 40, 20);
    label(prefix, "フォントオプション：", QRect(10, 88, 150, 20));
    combo5_ = new QComboBox(prefix);
    combo5_->setGeometry(162, 87, 260, 22);
    check5_ = new QCheckBox(u("太字（表示の不具合はサポート対象外）"), prefix);
    check5_->setGeometry(10, 120, 300, 20);

    // Binding is left to the end, when the controls of both groups exist.
    for (int i = 0; i < 3; ++i) bindColour(command9_[static_cast<size_t>(i)], {OptionControl::Command9, i});
    bindCombo(combo3_, {OptionControl::Combo3});
    bindCheck(check4_, {OptionControl::Check4});
    bindCombo(combo6_, {OptionControl::Combo6});
    bindCombo(combo5_, {OptionControl::Combo5});
    bindCheck(check5_, {OptionControl::Check5});
}

void FrmOption::buildPage4() {
    QGroupBox* page = frame1_[4];
    // Makes one sound row, a path field and its "..." button, at the given index of
    // txtSelectSound. The page uses 0 and 1 for route setting and reset, 3 to 6 before
    // announcements, and 7 to 10 for steps through the data.
    auto soundRow = [this](QWidget* parent, int index, int x, int y, int width) {
        auto* e = new QLineEdit(parent);
        e->setGeometry(x, y, width, 20);
        bindText(e, {OptionControl::txtSelectSound, index});
        txtSelectSound_[static_cast<size_t>(index)] = e;
        auto* b = button(parent, "...", QRect(x + width + 4, y - 1, 30, 22));
        connect(b, &QPushButton::clicked, this, [this, index] { cmdSelectSound_Click(index); });
        cmdSelectSound_[static_cast<size_t>(index)] = b;
    };
    label(page, "系統設定時のサウンド：", QRect(10, 22, 140, 20));
    soundRow(page, 0, 150, 22, 330);
    label(page, "リセット時のサウンド：", QRect(10, 46, 140, 20));
    soundRow(page, 1, 150, 46, 330);

    // The index is that of the sub-page in frame2_, so button 1 opens the step sounds although it
    // stands first.
    option5_[1] = new PageButton(u("送り・戻し時のサウンド..."), page);
    option5_[1]->setGeometry(10, 72, 200, 22);
    option5_[0] = new PageButton(u("放送前のサウンド..."), page);
    option5_[0]->setGeometry(214, 72, 200, 22);
    for (int i = 0; i < 2; ++i)
        connect(option5_[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { Option5_Click(i); });

    // Sub-page 1: data steps.
    frame2_[1] = new QGroupBox(u("送り・戻し時のサウンド"), page);
    auto* steps = frame2_[1];
    // Both sub-pages take this same rectangle, and Option5_Click() raises the one wanted.
    steps->setGeometry(8, 96, 518, 208);
    steps->setAutoFillBackground(true);
    auto* play1 = new QGroupBox(u("再生方法"), steps);
    play1->setGeometry(6, 16, 506, 44);
    option6_[0] = new QRadioButton(u("同期再生(サウンドが完全に再生された後で運賃切り替え)"), play1);
    option6_[0]->setGeometry(6, 16, 250, 20);
    option6_[1] = new QRadioButton(u("非同期再生(サウンドを再生しながら運賃切り替え)"), play1);
    option6_[1]->setGeometry(258, 16, 246, 20);
    // option2_ holds two separate choices: 0 and 1 here, 2 and 3 on the other sub-page. They are
    // kept apart by having different parents.
    option2_[0] = new QRadioButton(u("常に右記のサウンドを鳴らす"), steps);
    option2_[0]->setGeometry(6, 64, 180, 20);
    soundRow(steps, 7, 190, 64, 280);
    option2_[1] = new QRadioButton(u("運賃データ(*.hy3)の特定の列のデータから判断して、以下の指定したサウンドを鳴らす（指定した列のデータの内容が1～3以外の場合はサウンドは鳴りません）"), steps);
    option2_[1]->setGeometry(6, 86, 506, 20);
    label(steps, "運賃データの", QRect(24, 110, 80, 20));
    combo1_ = new QComboBox(steps);
    combo1_->setGeometry(104, 109, 60, 22);
    bindCombo(combo1_, {OptionControl::Combo1});
    label(steps, "列目", QRect(168, 110, 34, 20));
    label(steps, "のデータが、", QRect(204, 110, 80, 20));
    const char* cases[3] = {"「1」の場合", "「2」の場合", "「3」の場合"};
    for (int k = 0; k < 3; ++k) {
        label(steps, cases[k], QRect(24, 136 + k * 22, 80, 20));
        // A column value of 1, 2 or 3 belongs to sound 8, 9 or 10.
        soundRow(steps, 8 + k, 110, 136 + k * 22, 360);
    }

    // Sub-page 0: before an announcement.
    frame2_[0] = new QGroupBox(u("放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設定は意味を持ちません。"), page);
    auto* tape = frame2_[0];
    tape->setGeometry(8, 96, 518, 208);
    tape->setAutoFillBackground(true);
    auto* play2 = new QGroupBox(u("再生方法"), tape);
    play2->setGeometry(6, 16, 506, 44);
    option7_[0] = new QRadioButton(u("同期再生(サウンドが完全に再生された後で放送開始)"), play2);
    option7_[0]->setGeometry(6, 16, 250, 20);
    option7_[1] = new QRadioButton(u("非同期再生(サウンドを再生しながら放送開始)"), play2);
    option7_[1]->setGeometry(258, 16, 246, 20);
    option2_[2] = new QRadioButton(u("常に右記のサウンドを鳴らす"), tape);
    option2_[2]->setGeometry(6, 64, 180, 20);
    soundRow(tape, 3, 190, 64, 280);
    option2_[3] = new QRadioButton(u("放送データ(*.Tp.csv)内のフラグから判断して、以下の指定したサウンドを鳴らす（フラグの内容が1～3以外の場合はサウンドは鳴りません）"), tape);
    option2_[3]->setGeometry(6, 86, 506, 20);
    for (int k = 0; k < 3; ++k) {
        label(tape, cases[k], QRect(24, 112 + k * 24, 80, 20));
        // A flag of 1, 2 or 3 belongs to sound 4, 5 or 6.
        soundRow(tape, 4 + k, 110, 112 + k * 24, 360);
    }

    // The radio buttons are bound after both sub-pages are built, as the four of option2_ are
    // spread over the two.
    for (int i = 0; i < 2; ++i) bindRadio(option6_[static_cast<size_t>(i)], {OptionControl::Option6, i});
    for (int i = 0; i < 4; ++i) bindRadio(option2_[static_cast<size_t>(i)], {OptionControl::Option2, i});
    for (int i = 0; i < 2; ++i) bindRadio(option7_[static_cast<size_t>(i)], {OptionControl::Option7, i});
    // Long captions read in full from the tooltip.
    option2_[1]->setToolTip(option2_[1]->text());
    option2_[3]->setToolTip(option2_[3]->text());

    label(page, "「放送前のサウンド」再生時は、停名のスクロールが停止することがありますので、あらかじめご了承ください。",
          QRect(10, 306, 516, 22), true);
}

void FrmOption::buildPage5() {
    QGroupBox* page = frame1_[5];
    chkUseSeiriPrev_ = new QCheckBox(u("整理券プレビュー機能を使用する"), page);
    chkUseSeiriPrev_->setGeometry(12, 22, 300, 20);
    bindCheck(chkUseSeiriPrev_, {OptionControl::chkUseSeiriPrev});

    // This frame and the date frame below appear only while the model says so; refreshDependents()
    // shows and hides them together.
    frame10_ = new QGroupBox(u("整理券プラグイン設定"), page);
    frame10_->setGeometry(8, 44, 518, 170);
    label(frame10_, "整理券プラグイン（整理券プレビューを使用しない場合は、何も入れないでください）：", QRect(8, 18, 500, 18));
    txtSeiriPlgDir_ = new QLineEdit(frame10_);
    txtSeiriPlgDir_->setGeometry(8, 38, 420, 22);
    // The path cannot be typed: it is set by Command1_Click() after the plug-in has loaded, or
    // emptied by Command11_Click(). The binding then serves to show it.
    txtSeiriPlgDir_->setReadOnly(true);
    bindText(txtSeiriPlgDir_, {OptionControl::txtSeiriPlgDir});
    command1_ = button(frame10_, "...", QRect(432, 38, 36, 22));
    connect(command1_, &QPushButton::clicked, this, &FrmOption::Command1_Click);
    // The clear button shows a close cross.
    command11_ = button(frame10_, "×", QRect(472, 38, 36, 22));
    connect(command11_, &QPushButton::clicked, this, &FrmOption::Command11_Click);
    label(frame10_, "上記プラグインのプロパティ：", QRect(8, 64, 240, 18));
    list1_ = new QListWidget(frame10_);
    list1_->setGeometry(8, 82, 248, 82);
    label(frame10_, "上記プラグインの特記事項：", QRect(262, 64, 240, 18));
    txtPlginComment_ = new QPlainTextEdit(frame10_);
    txtPlginComment_->setGeometry(262, 82, 248, 82);
    txtPlginComment_->setReadOnly(true);
    txtPlginComment_->setStyleSheet("background: rgb(212, 208, 200);");

    frame7_ = new QGroupBox(u("日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）"), page);
    frame7_->setGeometry(8, 218, 518, 108);
    option4_[0] = new QRadioButton(u("システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）"), frame7_);
    option4_[0]->setGeometry(8, 18, 500, 18);
    option4_[1] = new QRadioButton(u("システムの日付を使用（系統設定した時点の日付を保持）"), frame7_);
    option4_[1]->setGeometry(8, 38, 500, 18);
    label(frame7_, "系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定するまで整理券の日付変更を行いません。",
          QRect(28, 56, 480, 18));
    // The fixed date is shown in the label beside the button. It is not bound like the other
    // controls; refreshDependents() copies it from the model.
    option4_[2] = new QRadioButton(u("右記の日付に固定"), frame7_);
    option4_[2]->setGeometry(8, 80, 140, 20);
    label10_ = new QLabel(frame7_);
    label10_->setGeometry(150, 80, 100, 20);
    label10_->setFrameShape(QFrame::Box);
    label10_->setAlignment(Qt::AlignCenter);
    command7_ = button(frame7_, "日付選択...", QRect(256, 78, 90, 24));
    connect(command7_, &QPushButton::clicked, this, &FrmOption::Command7_Click);
    for (int i = 0; i < 3; ++i) bindRadio(option4_[static_cast<size_t>(i)], {OptionControl::Option4, i});
}

// ---- Handlers --------------------------------------------------------------------

void FrmOption::Option1_Click(int index) { frame1_[static_cast<size_t>(index)]->raise(); }

// Raising is enough, as the sub-pages overlap exactly and fill their background.
void FrmOption::Option5_Click(int index) { frame2_[static_cast<size_t>(index)]->raise(); }

// The argument is not used. An error from the folder dialog gives an empty path, which the caller
// treats as no choice.
std::string FrmOption::GetPathString(const std::string&) {
    try {
        return companion::Kv3FolderDlg(platform::handles::forObject(this), "フォルダーを選択してください");
    } catch (const platform::RuntimeError&) {
        return {};
    }
}

// Opens the colour dialog for a button and stores the choice under the option named by the
// button's properties; the third colour button of page 1, for example, gives Command5 with index
// 2. The button itself is recoloured by the refresh that follows.
void FrmOption::GetBtnColor(ColourButton* objBtn) {
    std::int32_t colour = objBtn->colour();
    std::int32_t result = 0;
    try {
        result = companion::Kv3ChooseColor(platform::handles::forObject(this), colour, customColours_);
    } catch (const platform::RuntimeError&) {
        return;
    }
    // A result of 0 leaves the model, and so the button, as it was.
    if (result == 0) return;
    OptionKey key{static_cast<OptionControl>(objBtn->property("optionControl").toInt()),
                  objBtn->property("optionIndex").toInt()};
    options_.setValue(key, colour);
}

// Fills the panel number list again and goes back to its first entry. The model is set explicitly
// because a change of index made by the program does not emit activated.
void FrmOption::AddComboItem() {
    combo2_->clear();
    for (const std::string& item : options_.items({OptionControl::Combo2}))
        combo2_->addItem(QString::fromStdString(item));
    options_.setCombo2(0);
    combo2_->setCurrentIndex(0);
}

// The filter is a std::string that holds zero characters inside, so callers must build it with its
// full length. An error gives an empty path, the same as no choice.
std::string FrmOption::pickFile(const std::string& filter, const std::string& title) {
    try {
        return companion::Kv3FileDlg(platform::handles::forObject(this), 0, filter, "", title);
    } catch (const platform::RuntimeError&) {
        return {};
    }
}

void FrmOption::Command3_Click(int index) {
    std::string path = GetPathString("");
    // An empty path means that nothing was chosen, and the folder set before stays.
    if (!path.empty()) options_.setText2(index, path);
}

void FrmOption::cmdSelectSound_Click(int index) {
    using namespace std::string_literals;
    // The filter is a row of captions and patterns, each ended by \0. The s suffix keeps its whole
    // length; as a plain literal it would be cut at the first \0, after the first caption.
    std::string path = pickFile("Waveサウンド(*.wav)\0*.wav\0MP3サウンド(*.mp3)\0*.mp3\0MIDIシーケンス(*.mid)\0*.mid\0"s,
                                "サウンドの選択");
    if (!path.empty()) options_.setTxtSelectSound(index, path);
}

void FrmOption::Command6_Click(int index) {
    using namespace std::string_literals;
    // The s suffix is needed here too, for the zero characters between captions and patterns.
    std::string path = pickFile("ビットマップ(*.bmp)\0*.bmp\0GIF画像(*.gif)\0*.gif\0JPEG画像(*.jpg)\0*.jpg\0"s,
                                "パネル画像の選択");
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
    // 0 keeps the date set before, as a thrown error does above.
    if (result == 0) return;
    // Month and day are padded to two digits: month 3 and day 5 are written 03 and 05.
    options_.setLabel10(QString::asprintf("%d/%02d/%02d", date.wYear, date.wMonth, date.wDay).toStdString());
}

void FrmOption::Command10_Click(int index) {
    // The folder opens in the desktop's file manager; nothing is reported.
    QString folder = QString::fromStdString(options_.Text2(index));
    // With no folder set there is nothing to open.
    if (folder.isEmpty()) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void FrmOption::Command11_Click() {
    // The path field follows the model, but the property list and the remarks are not bound to it
    // and have to be cleared here.
    options_.setTxtSeiriPlgDir("");
    list1_->clear();
    txtPlginComment_->clear();
}

void FrmOption::Command1_Click() {
    using namespace std::string_literals;
    std::string path = pickFile("整理券プラグイン(*.4SP)\0*.4SP\0"s, "プラグインの選択");
    if (path.empty()) return;
    // Emptied before SetPlgin(), which fills the list for the new plug-in; clearing it afterwards
    // would remove those companies again.
    if (companyList_) companyList_->clear();
    // The path goes into the model only after the plug-in has loaded, so a refused file does not
    // replace the one set before.
    if (SetPlgin(path) != 0) {
        options_.setTxtSeiriPlgDir(path);
    } else {
        platform::showMessage("指定したファイルはプラグインでないか、内容が不正です", platform::MsgButtons::Ok,
                              platform::MsgIcon::Critical, "プラグインロードエラー");
    }
}

// Reads a plug-in's record and shows it on the page; gives 1 when that worked and 0 for an empty
// name, a refused file or an error. It does not store the path, which is left to the caller.
std::int32_t FrmOption::SetPlgin(const std::string& fileName) {
    if (fileName.empty()) return 0;
    PlgInfo info{};
    try {
        if (companion::Kv4_GetPlgInfo(fileName, info) == 0) return 0;
        // The remarks are not returned: the call receives the text box's handle to put them there.
        companion::Kv4_SetPlgComment(fileName, platform::handles::forObject(txtPlginComment_));
    } catch (const platform::RuntimeError&) {
        return 0;
    }
    // Reached only when both calls above went through, so a refused file leaves the property list
    // as it was.
    list1_->clear();
    list1_->addItems(propertyLines(info));
    // The preview takes its size from the plug-in's record.
    if (resizePreview_) resizePreview_(info.PrevWidth, info.PrevHeight);
    // The company names are an extra: an error while they are added is passed over, and the
    // plug-in still counts as loaded.
    if (info.CorpCount > 0 && companyList_) {
        try {
            companion::Kv4_SetCorpAddList(fileName, platform::handles::forObject(companyList_));
        } catch (const platform::RuntimeError&) {
        }
    }
    return 1;
}

void FrmOption::Command4_Click() {
    // The controls have written their changes into the model already, so nothing is gathered here;
    // the callback, when set, runs while the dialog is still shown.
    if (apply_) apply_();
    // Hiding sends no close event, which closeEvent() would refuse; done() then sets the result
    // and ends a modal run.
    hide();
    done(QDialog::Accepted);
}

}  // namespace settings
