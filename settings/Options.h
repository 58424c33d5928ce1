#pragma once
// The options model: every option of the options dialog, held under the name
// of the dialog control that shows it (Text2(0), Check3(4), Option3(7), ...).
//
// There is one Options object for the whole run. Everything that needs an
// option reads it here at the moment of use, so a change is visible to the
// next reader at once. The options dialog shows these values and writes the
// user's edits back; the settings file reads and writes them by name.
//
// Kinds of values:
//   check         0 off, 1 on
//   option button one button of each group is on; read as true/false, or as
//                 -1/0 through value()
//   index         selected list position, -1 for none; each list knows its items
//   colour        0x00BBGGRR
//   text          a file or folder name, UTF-8
//   date text     the caption of Label10, yyyy/mm/dd
//
// Refused values raise platform::RuntimeError and leave the option as it was:
// an index outside -1..count-1 and a check value other than 0/1 raise 380
// (invalid property value), a control-array element that does not exist
// raises 9,
// a number given to a text option or a text to a number option 13.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace settings {

// The options' controls, named as the dialog names them.
enum class OptionControl {
    Text2,            // (0..1) fare folder, broadcast folder
    Check1,           // ticket-number labels shown
    Command5,         // (0..2) ticket-number colour for backlight OFF, ON1, ON2
    Combo2,           // ticket-number style, 12 items
    Check2,           // leading zero on one-digit ticket numbers
    Option3,          // (0..7) four groups: {0,1} {7,6} {3,2} {4,5}
    txtSelectPanel,   // (0..2) user panel pictures
    Command8,         // (0..2) digit background, unlit, lit colours
    Check3,           // (0..4) information numbers; 4 = count from 0
    Combo4,           // (0..4) cells "1".."24" (0..3), data column "1".."150" (4)
    Command9,         // (0..2) stop-name background, text, 「次は」 colours
    Combo3,           // stop-name font option, 5 items
    Check4,           // stop-name bold
    Combo6,           // 「次は」 display option, 3 items
    Combo5,           // 「次は」 font option, 4 items
    Check5,           // 「次は」 bold
    txtSelectSound,   // (0..1, 3..10) sound files
    Option6,          // (0..1) step sound synchronous / asynchronous
    Option2,          // (0..3) two groups: {0,1} step sound, {2,3} pre-broadcast sound
    Combo1,           // deciding fare-data column "1".."150"
    Option7,          // (0..1) pre-broadcast sound synchronous / asynchronous
    chkUseSeiriPrev,  // ticket preview in use
    txtSeiriPlgDir,   // ticket plug-in file
    Option4,          // (0..2) ticket date: system date / kept from route setting / Label10
    Label10,          // fixed ticket date
};

enum class OptionKind { Check, OptionButton, Index, Colour, Text, DateText };

// One option: a control and, for a control array, its element.
struct OptionKey {
    OptionControl control;
    int index = 0;
    bool operator==(const OptionKey&) const = default;
};

OptionKind kindOf(OptionControl control);
// Number of elements: 1 for a single control, else the array's size.
int elementCount(OptionControl control);
// Whether the element exists: txtSelectSound has no element 2.
bool optionExists(const OptionKey& key);
// "Text2(0)" for an array element, "Check1" for a single control.
std::string optionName(const OptionKey& key);
// Every option in the dialog's page order (the order of the tables).
const std::vector<OptionKey>& allOptions();

class Options {
public:
    using Listener = std::function<void(const OptionKey&)>;
    using ListenerId = int;

    // The values after start-up without a settings file: the dialog's own
    // design values, then what its load step sets (the lists filled, item 0
    // selected in Combo1, Combo2 and Combo4(0..4), Label10 set to today's
    // date from platform::clock). Combo3, Combo5 and Combo6 stay without a
    // selection (-1). Check1 on and the Command5 colours are the values that
    // the panel defaults set again (setPanelDefaultOptions).
    Options();

    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    // The panel-defaults step of start-up: Check1 on, Command5(0..2) to
    // RGB(0,128,0), RGB(0,192,0), RGB(0,192,0).
    void setPanelDefaultOptions();

    // --- Access by key -----------------------------------------------------
    // Check, option button (-1 on, 0 off), index, colour.
    std::int32_t value(const OptionKey& key) const;
    // An option button: any non-zero value turns it on (and the others of
    // its group off); 0 on the button that is on is ignored, as the group
    // always keeps one button on.
    void setValue(const OptionKey& key, std::int32_t New_Value);
    // Text and date text.
    const std::string& text(const OptionKey& key) const;
    void setText(const OptionKey& key, const std::string& New_Text);
    // The items of an index option (empty for other kinds).
    const std::vector<std::string>& items(const OptionKey& key) const;

    // --- Named access ------------------------------------------------------
    const std::string& Text2(int i) const { return text({OptionControl::Text2, i}); }
    void setText2(int i, const std::string& New_Text) { setText({OptionControl::Text2, i}, New_Text); }

    std::int16_t Check1() const { return num16(OptionControl::Check1); }
    void setCheck1(std::int16_t New_Value) { setValue({OptionControl::Check1}, New_Value); }
    std::int32_t Command5(int i) const { return value({OptionControl::Command5, i}); }
    void setCommand5(int i, std::int32_t New_BackColor) { setValue({OptionControl::Command5, i}, New_BackColor); }
    std::int16_t Combo2() const { return num16(OptionControl::Combo2); }
    void setCombo2(std::int16_t New_ListIndex) { setValue({OptionControl::Combo2}, New_ListIndex); }
    std::int16_t Check2() const { return num16(OptionControl::Check2); }
    void setCheck2(std::int16_t New_Value) { setValue({OptionControl::Check2}, New_Value); }
    bool Option3(int i) const { return value({OptionControl::Option3, i}) != 0; }
    void setOption3(int i, bool New_Value) { setValue({OptionControl::Option3, i}, New_Value ? -1 : 0); }
    const std::string& txtSelectPanel(int i) const { return text({OptionControl::txtSelectPanel, i}); }
    void setTxtSelectPanel(int i, const std::string& New_Text) {
        setText({OptionControl::txtSelectPanel, i}, New_Text);
    }

    std::int32_t Command8(int i) const { return value({OptionControl::Command8, i}); }
    void setCommand8(int i, std::int32_t New_BackColor) { setValue({OptionControl::Command8, i}, New_BackColor); }
    std::int16_t Check3(int i) const { return num16(OptionControl::Check3, i); }
    void setCheck3(int i, std::int16_t New_Value) { setValue({OptionControl::Check3, i}, New_Value); }
    std::int16_t Combo4(int i) const { return num16(OptionControl::Combo4, i); }
    void setCombo4(int i, std::int16_t New_ListIndex) { setValue({OptionControl::Combo4, i}, New_ListIndex); }

    std::int32_t Command9(int i) const { return value({OptionControl::Command9, i}); }
    void setCommand9(int i, std::int32_t New_BackColor) { setValue({OptionControl::Command9, i}, New_BackColor); }
    std::int16_t Combo3() const { return num16(OptionControl::Combo3); }
    void setCombo3(std::int16_t New_ListIndex) { setValue({OptionControl::Combo3}, New_ListIndex); }
    std::int16_t Check4() const { return num16(OptionControl::Check4); }
    void setCheck4(std::int16_t New_Value) { setValue({OptionControl::Check4}, New_Value); }
    std::int16_t Combo6() const { return num16(OptionControl::Combo6); }
    void setCombo6(std::int16_t New_ListIndex) { setValue({OptionControl::Combo6}, New_ListIndex); }
    std::int16_t Combo5() const { return num16(OptionControl::Combo5); }
    void setCombo5(std::int16_t New_ListIndex) { setValue({OptionControl::Combo5}, New_ListIndex); }
    std::int16_t Check5() const { return num16(OptionControl::Check5); }
    void setCheck5(std::int16_t New_Value) { setValue({OptionControl::Check5}, New_Value); }

    const std::string& txtSelectSound(int i) const { return text({OptionControl::txtSelectSound, i}); }
    void setTxtSelectSound(int i, const std::string& New_Text) {
        setText({OptionControl::txtSelectSound, i}, New_Text);
    }
    bool Option6(int i) const { return value({OptionControl::Option6, i}) != 0; }
    void setOption6(int i, bool New_Value) { setValue({OptionControl::Option6, i}, New_Value ? -1 : 0); }
    bool Option2(int i) const { return value({OptionControl::Option2, i}) != 0; }
    void setOption2(int i, bool New_Value) { setValue({OptionControl::Option2, i}, New_Value ? -1 : 0); }
    std::int16_t Combo1() const { return num16(OptionControl::Combo1); }
    void setCombo1(std::int16_t New_ListIndex) { setValue({OptionControl::Combo1}, New_ListIndex); }
    bool Option7(int i) const { return value({OptionControl::Option7, i}) != 0; }
    void setOption7(int i, bool New_Value) { setValue({OptionControl::Option7, i}, New_Value ? -1 : 0); }

    std::int16_t chkUseSeiriPrev() const { return num16(OptionControl::chkUseSeiriPrev); }
    void setChkUseSeiriPrev(std::int16_t New_Value) { setValue({OptionControl::chkUseSeiriPrev}, New_Value); }
    const std::string& txtSeiriPlgDir() const { return text({OptionControl::txtSeiriPlgDir}); }
    void setTxtSeiriPlgDir(const std::string& New_Text) { setText({OptionControl::txtSeiriPlgDir}, New_Text); }
    bool Option4(int i) const { return value({OptionControl::Option4, i}) != 0; }
    void setOption4(int i, bool New_Value) { setValue({OptionControl::Option4, i}, New_Value ? -1 : 0); }
    const std::string& Label10() const { return text({OptionControl::Label10}); }
    void setLabel10(const std::string& New_Text) { setText({OptionControl::Label10}, New_Text); }

    // --- What the options mean ----------------------------------------------
    // The names the logic reads the options by; the dialog and the settings
    // file use the control names above.
    const std::string& fareFolder() const { return Text2(0); }
    const std::string& broadcastFolder() const { return Text2(1); }

    // Ticket-number labels. `state` is the backlight state: 0 OFF, 1 ON1, 2 ON2.
    bool ticketLabelsShown() const { return Check1() != 0; }
    std::int32_t ticketLabelColour(int state) const { return Command5(state); }
    std::int16_t ticketLabelStyle() const { return Combo2(); }
    std::int16_t ticketLabelLeadingZero() const { return Check2(); }

    // Panel pictures: one for every state, or the user's picture per state.
    bool panelPerState() const { return Option3(1); }
    bool userPanelChosen(int state) const {
        static constexpr int kUserChoice[3] = {6, 2, 5};  // OFF, ON1, ON2
        return Option3(kUserChoice[state]);
    }
    const std::string& userPanelPicture(int state) const { return txtSelectPanel(state); }

    // The fare digits.
    std::int32_t digitBackColour() const { return Command8(0); }
    std::int32_t digitUnlitColour() const { return Command8(1); }
    std::int32_t digitLitColour() const { return Command8(2); }
    // Information numbers: 0 the stop's record number, 1 the ticket number,
    // 2 the route number, 3 a data column; each in a fare cell.
    bool infoNumberShown(int i) const { return Check3(i) == 1; }
    bool infoNumberCountsFromZero() const { return Check3(4) == 1; }
    std::int16_t infoNumberCell(int i) const { return Combo4(i); }  // list position: cell - 1
    std::int16_t infoDataColumn() const { return Combo4(4); }       // list position: column - 1

    // The stop name and 「次は」.
    std::int32_t stopNameBackColour() const { return Command9(0); }
    std::int32_t stopNameTextColour() const { return Command9(1); }
    std::int32_t tsugiwaColour() const { return Command9(2); }
    std::int16_t stopNameFont() const { return Combo3(); }
    bool stopNameBold() const { return Check4() == 1; }
    std::int16_t tsugiwaMode() const { return Combo6(); }
    std::int16_t tsugiwaFont() const { return Combo5(); }
    bool tsugiwaBold() const { return Check5() == 1; }

    // Sounds.
    const std::string& routeSettingSound() const { return txtSelectSound(0); }
    const std::string& resetSound() const { return txtSelectSound(1); }
    bool stepSoundAlways() const { return Option2(0); }
    const std::string& stepSound() const { return txtSelectSound(7); }
    const std::string& stepFlagSound(int flag) const { return txtSelectSound(7 + flag); }  // flag 1..3
    std::int16_t stepSoundColumn() const { return Combo1(); }                              // list position
    bool stepSoundWaits() const { return Option6(0); }
    bool preBroadcastSoundAlways() const { return Option2(2); }
    const std::string& preBroadcastSound() const { return txtSelectSound(3); }
    const std::string& preBroadcastFlagSound(int flag) const { return txtSelectSound(3 + flag); }  // flag 1..3
    bool preBroadcastSoundWaits() const { return Option7(0); }

    // The ticket preview and its date.
    bool ticketPreviewInUse() const { return chkUseSeiriPrev() == 1; }
    const std::string& ticketPluginFile() const { return txtSeiriPlgDir(); }
    bool ticketDateFromSystem() const { return Option4(0); }
    bool ticketDateKept() const { return Option4(1); }
    bool ticketDateFixed() const { return Option4(2); }
    const std::string& fixedTicketDate() const { return Label10(); }

    // --- Controls that follow others ---------------------------------------
    // Frame3 (label colours, Combo2, Check2) is enabled while Check1 is on.
    bool frame3Enabled() const { return Check1() == 1; }
    // Combo4(0) with Check3(0), (1) with (1), (2) with (2), (3) and (4) with Check3(3).
    bool combo4Enabled(int i) const;
    // Check3(4) (count from 0) is enabled while Check3(0) is on.
    bool check3_4Enabled() const { return Check3(0) == 1; }
    // Frame10 (plug-in) and Frame7 (ticket date) are enabled and visible
    // while the ticket preview is in use.
    bool frame10And7Visible() const { return chkUseSeiriPrev() == 1; }
    // Frame6(0..2) (per-state panels) are enabled and visible while
    // 個別に設定する (Option3(1)) is chosen.
    bool frame6Visible() const { return !Option3(0); }

    // --- Change notification -----------------------------------------------
    // Called after every change of a value, with the option that changed; an
    // option group reports the button turned off, then the one turned on.
    // Setting an option to the value it has already reports nothing.
    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

private:
    struct Slot;
    const Slot& slot(const OptionKey& key) const;
    std::int16_t num16(OptionControl c, int i = 0) const { return static_cast<std::int16_t>(value({c, i})); }
    void notify(const OptionKey& key);

    std::vector<std::int32_t> numbers_;  // checks, indexes, colours
    std::vector<int> chosen_;            // per option group: the button that is on
    std::vector<std::string> texts_;
    std::map<ListenerId, Listener> listeners_;
    ListenerId nextListener_ = 1;
};

}  // namespace settings
