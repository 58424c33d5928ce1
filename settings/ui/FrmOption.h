#pragma once
// The options dialog: six pages of options chosen by a column of page
// buttons, with file, folder, colour and date pickers and OK as its way out
// (a close request from the window system does the same). It shows the
// options model and writes the user's edits back at once; a change of the
// model from elsewhere (the settings file) shows at once
// too, with the controls that follow others. OK applies the options to the
// display and hides the dialog. It is created once at start-up and only
// hidden between uses, so pages and values stay as left.
#include "settings/Options.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace controls {
class Y_Degit;
}

namespace settings {

// A button whose background colour is an option's value.
class ColourButton : public QPushButton {
    Q_OBJECT
public:
    ColourButton(OptionKey key, QWidget* parent);
    OptionKey key() const { return key_; }
    std::int32_t colour() const { return colour_; }
    void setColour(std::int32_t colour);

private:
    OptionKey key_;
    std::int32_t colour_ = 0;
};

// A push-like page button whose caption wraps at its blanks.
class PageButton : public QPushButton {
    Q_OBJECT
public:
    PageButton(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An option button whose long caption wraps onto further lines; the whole
// caption area takes the click.
class WrapRadioButton : public QRadioButton {
    Q_OBJECT
public:
    WrapRadioButton(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

class FrmOption : public QDialog {
    Q_OBJECT
public:
    explicit FrmOption(Options& options, QWidget* parent = nullptr);
    ~FrmOption() override;

    Options& options() { return options_; }

    // The colour picker's custom colours, live for the whole run.
    std::array<std::int32_t, 17>& CustomColours() { return customColours_; }

    // Where the plug-in's preview size and company names go: the console's
    // preview box and company list.
    void setPreviewTargets(std::function<void(int, int)> resizePreview, QComboBox* companyList);
    // Runs when OK is clicked, before the dialog hides: the display takes
    // the options there (SetProp).
    void setApplyHandler(std::function<void()> apply) { apply_ = std::move(apply); }

    // --- Operations ----------------------------------------------------------
    // The folder the user picks, empty when the picker was cancelled.
    std::string GetPathString(const std::string& strDefPath);
    // Lets the user pick a new colour for the button.
    void GetBtnColor(ColourButton* objBtn);
    // Fills Combo2 with the twelve ticket-number styles and selects the first.
    void AddComboItem();
    // Reads a plug-in's description into the property list, the comment, the
    // preview size and the company list; non-zero when it was accepted.
    std::int32_t SetPlgin(const std::string& fileName);

    // --- Controls by their names ---------------------------------------------
    PageButton* Option1(int i) const { return option1_.at(static_cast<size_t>(i)); }
    QGroupBox* Frame1(int i) const { return frame1_.at(static_cast<size_t>(i)); }
    QLineEdit* Text2(int i) const { return text2_.at(static_cast<size_t>(i)); }
    QPushButton* Command3(int i) const { return command3_.at(static_cast<size_t>(i)); }
    QPushButton* Command10(int i) const { return command10_.at(static_cast<size_t>(i)); }
    QCheckBox* Check1() const { return check1_; }
    QFrame* Frame3() const { return frame3_; }
    ColourButton* Command5(int i) const { return command5_.at(static_cast<size_t>(i)); }
    QComboBox* Combo2() const { return combo2_; }
    QCheckBox* Check2() const { return check2_; }
    QRadioButton* Option3(int i) const { return option3_.at(static_cast<size_t>(i)); }
    QGroupBox* Frame6(int i) const { return frame6_.at(static_cast<size_t>(i)); }
    QLineEdit* txtSelectPanel(int i) const { return txtSelectPanel_.at(static_cast<size_t>(i)); }
    QPushButton* Command6(int i) const { return command6_.at(static_cast<size_t>(i)); }
    ColourButton* Command8(int i) const { return command8_.at(static_cast<size_t>(i)); }
    controls::Y_Degit* Y_Degit1() const { return yDegit1_; }
    QCheckBox* Check3(int i) const { return check3_.at(static_cast<size_t>(i)); }
    QComboBox* Combo4(int i) const { return combo4_.at(static_cast<size_t>(i)); }
    ColourButton* Command9(int i) const { return command9_.at(static_cast<size_t>(i)); }
    QComboBox* Combo3() const { return combo3_; }
    QCheckBox* Check4() const { return check4_; }
    QComboBox* Combo6() const { return combo6_; }
    QComboBox* Combo5() const { return combo5_; }
    QCheckBox* Check5() const { return check5_; }
    QLineEdit* txtSelectSound(int i) const { return txtSelectSound_.at(static_cast<size_t>(i)); }
    QPushButton* cmdSelectSound(int i) const { return cmdSelectSound_.at(static_cast<size_t>(i)); }
    PageButton* Option5(int i) const { return option5_.at(static_cast<size_t>(i)); }
    QGroupBox* Frame2(int i) const { return frame2_.at(static_cast<size_t>(i)); }
    QRadioButton* Option6(int i) const { return option6_.at(static_cast<size_t>(i)); }
    QRadioButton* Option2(int i) const { return option2_.at(static_cast<size_t>(i)); }
    QComboBox* Combo1() const { return combo1_; }
    QRadioButton* Option7(int i) const { return option7_.at(static_cast<size_t>(i)); }
    QCheckBox* chkUseSeiriPrev() const { return chkUseSeiriPrev_; }
    QGroupBox* Frame10() const { return frame10_; }
    QLineEdit* txtSeiriPlgDir() const { return txtSeiriPlgDir_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command11() const { return command11_; }
    QListWidget* List1() const { return list1_; }
    QPlainTextEdit* txtPlginComment() const { return txtPlginComment_; }
    QGroupBox* Frame7() const { return frame7_; }
    QRadioButton* Option4(int i) const { return option4_.at(static_cast<size_t>(i)); }
    QLabel* Label10() const { return label10_; }
    QPushButton* Command7() const { return command7_; }
    QPushButton* Command4() const { return command4_; }

    // Escape does nothing: OK (or closing the window) is the way out.
    void reject() override {}

protected:
    // Closing the window (its title bar's close, Alt+F4) is the same as OK.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPage0();
    void buildPage1();
    void buildPage2();
    void buildPage3();
    void buildPage4();
    void buildPage5();

    // Binds a control to its option both ways.
    void bindCheck(QCheckBox* box, OptionKey key);
    void bindRadio(QRadioButton* button, OptionKey key);
    void bindCombo(QComboBox* combo, OptionKey key);
    void bindText(QLineEdit* edit, OptionKey key);
    void bindColour(ColourButton* button);
    // One exclusive group per option group of the model; the groups are
    // explicit because radio buttons in nested frames would otherwise
    // switch each other off.
    QButtonGroup* newGroup(std::initializer_list<QAbstractButton*> buttons);
    // Shows every option's value and the dependent controls' states.
    void refreshFromModel();
    void refreshDependents();

    void Option1_Click(int index);
    void Option5_Click(int index);
    void Command1_Click();
    void Command3_Click(int index);
    void cmdSelectSound_Click(int index);
    void Command6_Click(int index);
    void Command7_Click();
    void Command10_Click(int index);
    void Command11_Click();
    void Command4_Click();
    std::string pickFile(const std::string& filter, const std::string& title);
    void updatePreviewDigit();

    Options& options_;
    Options::ListenerId listener_ = 0;
    bool refreshing_ = false;
    std::vector<std::function<void()>> refreshers_;
    std::array<std::int32_t, 17> customColours_{};
    std::function<void(int, int)> resizePreview_;
    QComboBox* companyList_ = nullptr;
    std::function<void()> apply_;

    std::array<PageButton*, 6> option1_{};
    std::array<QGroupBox*, 6> frame1_{};
    std::array<QLineEdit*, 2> text2_{};
    std::array<QPushButton*, 2> command3_{};
    std::array<QPushButton*, 2> command10_{};
    QCheckBox* check1_ = nullptr;
    QFrame* frame3_ = nullptr;
    std::array<ColourButton*, 3> command5_{};
    QComboBox* combo2_ = nullptr;
    QCheckBox* check2_ = nullptr;
    std::array<QRadioButton*, 8> option3_{};
    std::array<QGroupBox*, 3> frame6_{};
    std::array<QLineEdit*, 3> txtSelectPanel_{};
    std::array<QPushButton*, 3> command6_{};
    std::array<ColourButton*, 3> command8_{};
    controls::Y_Degit* yDegit1_ = nullptr;
    std::array<QCheckBox*, 5> check3_{};
    std::array<QComboBox*, 5> combo4_{};
    std::array<ColourButton*, 3> command9_{};
    QComboBox* combo3_ = nullptr;
    QCheckBox* check4_ = nullptr;
    QComboBox* combo6_ = nullptr;
    QComboBox* combo5_ = nullptr;
    QCheckBox* check5_ = nullptr;
    std::array<QLineEdit*, 11> txtSelectSound_{};
    std::array<QPushButton*, 11> cmdSelectSound_{};
    std::array<PageButton*, 2> option5_{};
    std::array<QGroupBox*, 2> frame2_{};
    std::array<QRadioButton*, 2> option6_{};
    std::array<QRadioButton*, 4> option2_{};
    QComboBox* combo1_ = nullptr;
    std::array<QRadioButton*, 2> option7_{};
    QCheckBox* chkUseSeiriPrev_ = nullptr;
    QGroupBox* frame10_ = nullptr;
    QLineEdit* txtSeiriPlgDir_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command11_ = nullptr;
    QListWidget* list1_ = nullptr;
    QPlainTextEdit* txtPlginComment_ = nullptr;
    QGroupBox* frame7_ = nullptr;
    std::array<QRadioButton*, 3> option4_{};
    QLabel* label10_ = nullptr;
    QPushButton* command7_ = nullptr;
    QPushButton* command4_ = nullptr;
};

}  // namespace settings
