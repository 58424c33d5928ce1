/*
 * Holds the values of the option dialog's controls and tells listeners when one changes. Values
 * live in three arrays: numbers_ for checks, list indexes and colours, texts_ for texts, and
 * chosen_ for the button that is on in each group. A key of control and element is turned into a
 * slot, which gives the kind and the place in one of these arrays; the slot tables are built once,
 * on first use, from kDescriptors and groups(). Setters check the kind and value first, return
 * early when nothing changes, and store before they notify, so listeners read the new state.
 */
#include "settings/Options.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "settings/OptionFields.h"

#include <array>
#include <utility>

namespace settings {
namespace {

using C = OptionControl;
using K = OptionKind;

// Red is in the lowest byte and blue in the third: rgb(0, 128, 0) is 128 << 8, or 32768.
constexpr std::int32_t rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

struct Descriptor {
    C control;
    const char* name;
    K kind;
    // Not the same as 1: optionName() adds an index only when this is not 0, while elementCount()
    // counts a single control as one element.
    int count;  // 0 for a single control
};

// In the order of OptionControl.
constexpr std::array<Descriptor, 25> kDescriptors = {{
    {C::Text2, "Text2", K::Text, 2},
    {C::Check1, "Check1", K::Check, 0},
    {C::Command5, "Command5", K::Colour, 3},
    {C::Combo2, "Combo2", K::Index, 0},
    {C::Check2, "Check2", K::Check, 0},
    {C::Option3, "Option3", K::OptionButton, 8},
    {C::txtSelectPanel, "txtSelectPanel", K::Text, 3},
    {C::Command8, "Command8", K::Colour, 3},
    {C::Check3, "Check3", K::Check, 5},
    {C::Combo4, "Combo4", K::Index, 5},
    {C::Command9, "Command9", K::Colour, 3},
    {C::Combo3, "Combo3", K::Index, 0},
    {C::Check4, "Check4", K::Check, 0},
    {C::Combo6, "Combo6", K::Index, 0},
    {C::Combo5, "Combo5", K::Index, 0},
    {C::Check5, "Check5", K::Check, 0},
    {C::txtSelectSound, "txtSelectSound", K::Text, 11},
    {C::Option6, "Option6", K::OptionButton, 2},
    {C::Option2, "Option2", K::OptionButton, 4},
    {C::Combo1, "Combo1", K::Index, 0},
    {C::Option7, "Option7", K::OptionButton, 2},
    {C::chkUseSeiriPrev, "chkUseSeiriPrev", K::Check, 0},
    {C::txtSeiriPlgDir, "txtSeiriPlgDir", K::Text, 0},
    {C::Option4, "Option4", K::OptionButton, 3},
    {C::Label10, "Label10", K::DateText, 0},
}};

// The control's number is the position in the table, so a control added to the enum needs its row
// at the same place. at() throws for a number beyond the table.
const Descriptor& descriptor(C c) { return kDescriptors.at(static_cast<std::size_t>(c)); }

// The option groups: which buttons of a control array belong together, and
// the button that is on at start.
struct Group {
    C control;
    std::vector<int> buttons;
    // The element index of the button, not its position in buttons: the group {7, 6} starts with 7
    // on.
    int initial;
};

// A group's position in this list is its index in chosen_. Each element of an option-button
// control must be in one group: layout() stores -1 for a button it finds in none, which is no
// valid index into chosen_.
const std::vector<Group>& groups() {
    static const std::vector<Group> g = {
        {C::Option3, {0, 1}, 0},     // panels automatic / individual
        {C::Option3, {7, 6}, 7},     // OFF: built-in / user panel
        {C::Option3, {3, 2}, 3},     // ON1
        {C::Option3, {4, 5}, 4},     // ON2
        {C::Option6, {0, 1}, 1},     // step sound synchronous / asynchronous
        {C::Option2, {0, 1}, 0},     // step sound always / by column
        {C::Option2, {2, 3}, 2},     // pre-broadcast sound always / by flag
        {C::Option7, {0, 1}, 0},     // pre-broadcast sound synchronous / asynchronous
        {C::Option4, {0, 1, 2}, 0},  // ticket date
    };
    return g;
}

// Item i shows the number i + 1, so a stored index of 0 stands for "1".
std::vector<std::string> numberItems(int last) {
    std::vector<std::string> v;
    for (int n = 1; n <= last; ++n) v.push_back(std::to_string(n));
    return v;
}

// Options keep the position of an item, not its text, so moving or inserting an entry would give
// stored indexes another meaning.
const std::vector<std::string>& combo2Items() {
    static const std::vector<std::string> v = [] {
        const std::array<std::pair<const char*, int>, 12> styles = {{
            {"1,2,3...", 24},
            {"0,1,2...", 23},
            {"「なし」、1,2...", 23},
            {"「なし」、2,3...", 24},
            {"「無券」、1,2...", 23},
            {"「無券」、2,3...", 24},
            {"「券なし」、1,2...", 23},
            {"「券なし」、2,3...", 24},
            {"「券無し」、1,2...", 23},
            {"「券無し」、2,3...", 24},
            {"(無地)、1,2...", 23},
            {"(無地)、2,3...", 24},
        }};
        std::vector<std::string> items;
        for (const auto& [literal, number] : styles)
            items.push_back(std::string(literal) + " " + std::to_string(number));
        // Added after the numbers, so the first item reads "1,2,3... 24 （既定の表示）".
        items[0] += " （既定の表示）";
        return items;
    }();
    return v;
}

const std::vector<std::string>& cells24() {
    static const std::vector<std::string> v = numberItems(24);
    return v;
}
const std::vector<std::string>& columns150() {
    static const std::vector<std::string> v = numberItems(150);
    return v;
}
const std::vector<std::string>& combo3Items() {
    static const std::vector<std::string> v = {"ゴシック体", "明朝体", "漢字はゴシック、それ以外は明朝",
                                               "漢字は明朝、それ以外はゴシック", "英数字はゴシック、それ以外は明朝"};
    return v;
}
const std::vector<std::string>& combo6Items() {
    static const std::vector<std::string> v = {"「次は」表示なし", "「次は」を表示（「は」が小さい）",
                                               "「次は」を表示（同じ大きさ）"};
    return v;
}
const std::vector<std::string>& combo5Items() {
    static const std::vector<std::string> v = {"すべてゴシック体", "「は」だけ明朝体", "すべて明朝体",
                                               "「は」だけゴシック体"};
    return v;
}
// A static empty list, so that itemsOf() can return a reference in every case.
const std::vector<std::string>& noItems() {
    static const std::vector<std::string> v;
    return v;
}

// The size of the list is also the limit setValue() puts on the index. In Combo4 the element 4
// chooses among 150 columns, its others among 24 cells.
const std::vector<std::string>& itemsOf(const OptionKey& key) {
    switch (key.control) {
    case C::Combo2: return combo2Items();
    case C::Combo4: return key.index == 4 ? columns150() : cells24();
    case C::Combo3: return combo3Items();
    case C::Combo6: return combo6Items();
    case C::Combo5: return combo5Items();
    case C::Combo1: return columns150();
    default: return noItems();
    }
}

}  // namespace

OptionKind kindOf(OptionControl control) { return descriptor(control).kind; }

int elementCount(OptionControl control) {
    int n = descriptor(control).count;
    return n == 0 ? 1 : n;
}

bool optionExists(const OptionKey& key) {
    if (key.index < 0 || key.index >= elementCount(key.control)) return false;
    // The array has a gap: of the indexes 0 to 10, element 2 is not an option. layout() still
    // gives it a slot, so that the position of the others stays first plus index.
    return !(key.control == C::txtSelectSound && key.index == 2);
}

// Gives "Check3(4)" for an array element and plain "Combo2" for a single control, whose index is
// left out.
std::string optionName(const OptionKey& key) {
    const Descriptor& d = descriptor(key.control);
    if (d.count == 0) return d.name;
    return std::string(d.name) + "(" + std::to_string(key.index) + ")";
}

const std::vector<OptionKey>& allOptions() {
    // The settings file's order.
    static const std::vector<OptionKey> v = [] {
        std::vector<OptionKey> keys;
        // The record's values are not used; it is only there to be walked for its keys.
        const SettingsRecord fields;
        forEachOption(fields, [&](const OptionKey& key, const auto&) { keys.push_back(key); });
        return keys;
    }();
    return v;
}

// Where an option lives: numbers_[storage] (check, index, colour),
// texts_[storage] (text kinds) or chosen_[storage] (option button).
struct Options::Slot {
    OptionKind kind;
    // The buttons of one group share this number, since chosen_ has one entry per group.
    int storage;
};

namespace {

// Slots of every option, in the order of OptionControl and element.
struct Layout {
    // Position in kinds and storage of each control's element 0; those two vectors run in
    // parallel. Text2 has two elements and Check1 one, so Command5 starts at 3 and Command5(1) is
    // at 4, with storage 2 in numbers_ after Check1 and Command5(0).
    std::array<int, kDescriptors.size()> first{};
    std::vector<OptionKind> kinds;
    std::vector<int> storage;
    int numberCount = 0, textCount = 0;
};

const Layout& layout() {
    static const Layout l = [] {
        Layout out;
        for (std::size_t c = 0; c < kDescriptors.size(); ++c) {
            const Descriptor& d = kDescriptors[c];
            out.first[c] = static_cast<int>(out.kinds.size());
            int n = d.count == 0 ? 1 : d.count;
            for (int i = 0; i < n; ++i) {
                out.kinds.push_back(d.kind);
                switch (d.kind) {
                case K::Text:
                case K::DateText: out.storage.push_back(out.textCount++); break;
                case K::OptionButton: {
                    // Looks for the group that holds this button; the outer loop stops once one is
                    // found.
                    int g = -1;
                    const auto& gs = groups();
                    for (std::size_t k = 0; k < gs.size() && g < 0; ++k)
                        for (int b : gs[k].buttons)
                            if (gs[k].control == d.control && b == i) g = static_cast<int>(k);
                    out.storage.push_back(g);
                    break;
                }
                default: out.storage.push_back(out.numberCount++); break;
                }
            }
        }
        return out;
    }();
    return l;
}

// Raises an error for a key that does not exist, before any table is indexed with it.
int slotIndex(const OptionKey& key) {
    if (!optionExists(key)) platform::raiseError(platform::err::kSubscriptOutOfRange);
    return layout().first[static_cast<std::size_t>(key.control)] + key.index;
}

}  // namespace

Options::Options() {
    // The arrays get their sizes first, as the writes below go straight to a storage index.
    const Layout& l = layout();
    numbers_.assign(static_cast<std::size_t>(l.numberCount), 0);
    texts_.assign(static_cast<std::size_t>(l.textCount), std::string());
    // Pushed in the order of groups(), which makes the group number in a slot the right index
    // here.
    for (const Group& g : groups()) chosen_.push_back(g.initial);

    // Writes past setValue(): no range check and no notification. It fits only the kinds kept in
    // numbers_, because the storage number of a text or an option button counts in another array.
    auto set = [&](C c, int i, std::int32_t v) { numbers_[static_cast<std::size_t>(slot({c, i}).storage)] = v; };
    // Design values of the dialog (checks off, texts empty unless set here).
    set(C::Check1, 0, 1);
    set(C::Command5, 0, rgb(0, 128, 0));
    set(C::Command5, 1, rgb(0, 192, 0));
    set(C::Command5, 2, rgb(0, 192, 0));
    set(C::Command8, 0, rgb(128, 128, 128));
    set(C::Command8, 1, rgb(150, 150, 150));
    set(C::Command8, 2, rgb(248, 210, 114));
    set(C::Command9, 0, rgb(128, 128, 128));
    set(C::Command9, 1, rgb(255, 255, 0));
    set(C::Command9, 2, rgb(255, 255, 0));
    // Lists without a selection until the load step selects one.
    set(C::Combo3, 0, -1);
    set(C::Combo5, 0, -1);
    set(C::Combo6, 0, -1);

    // The dialog's load step: item 0 selected in Combo1, Combo2 and
    // Combo4(0..4); Label10 shows today's date.
    set(C::Combo1, 0, 0);
    set(C::Combo2, 0, 0);
    for (int i = 0; i < 5; ++i) set(C::Combo4, i, 0);
    // The date is taken once, at construction, so an object kept past midnight still has the day
    // it was made on until the text is set again.
    texts_[static_cast<std::size_t>(slot({C::Label10}).storage)] =
        platform::clock::dateYyyySlash(platform::clock::now());
}

// The same values the constructor writes for Check1 and Command5, so a changed default has to be
// changed in both places.
void Options::setPanelDefaultOptions() {
    setCheck1(1);
    setCommand5(0, rgb(0, 128, 0));
    setCommand5(1, rgb(0, 192, 0));
    setCommand5(2, rgb(0, 192, 0));
}

const Options::Slot& Options::slot(const OptionKey& key) const {
    // Joins the two vectors of layout() into one table on first use. It is static, so the
    // references handed out stay good for the rest of the program.
    static const std::vector<Slot> slots = [] {
        const Layout& l = layout();
        std::vector<Slot> s;
        for (std::size_t i = 0; i < l.kinds.size(); ++i) s.push_back({l.kinds[i], l.storage[i]});
        return s;
    }();
    return slots[static_cast<std::size_t>(slotIndex(key))];
}

std::int32_t Options::value(const OptionKey& key) const {
    const Slot& s = slot(key);
    switch (s.kind) {
    case K::Text:
    case K::DateText: platform::raiseError(platform::err::kTypeMismatch);
    // An option button reads -1 when on, unlike a check, which reads 1. At start Option3(7) gives
    // -1 and Option3(6), in the same group, gives 0.
    case K::OptionButton: return chosen_[static_cast<std::size_t>(s.storage)] == key.index ? -1 : 0;
    default: return numbers_[static_cast<std::size_t>(s.storage)];
    }
}

void Options::setValue(const OptionKey& key, std::int32_t New_Value) {
    const Slot& s = slot(key);
    auto storage = static_cast<std::size_t>(s.storage);
    switch (s.kind) {
    case K::Text:
    case K::DateText: platform::raiseError(platform::err::kTypeMismatch);
    case K::OptionButton: {
        int before = chosen_[storage];
        // Zero does nothing: a button goes off only when another of its group goes on. So the
        // values of a group can be applied in any order, and the one that is not 0 ends up chosen.
        if (New_Value == 0 || before == key.index) return;
        chosen_[storage] = key.index;
        // Both buttons changed, so both are reported, the one now off first. Setting Option3(6)
        // while Option3(7) is on reports 7, then 6, and during both calls chosen_ already holds 6.
        notify({key.control, before});
        notify(key);
        return;
    }
    case K::Check:
        if (New_Value != 0 && New_Value != 1) platform::raiseError(platform::err::kInvalidPropertyValue);
        break;
    case K::Index: {
        auto count = static_cast<std::int32_t>(itemsOf(key).size());
        // -1 is allowed and means no selection. Combo4(0), with 24 items, takes -1 to 23.
        if (New_Value < -1 || New_Value >= count) platform::raiseError(platform::err::kInvalidPropertyValue);
        break;
    }
    case K::Colour: break;
    }
    // No notification for an unchanged value, so a listener that sets the same value again does
    // not set off an endless round.
    if (numbers_[storage] == New_Value) return;
    numbers_[storage] = New_Value;
    notify(key);
}

// The reference is to the stored string, so a later setText() for the same key shows through it;
// copy it to keep the old text.
const std::string& Options::text(const OptionKey& key) const {
    const Slot& s = slot(key);
    if (s.kind != K::Text && s.kind != K::DateText) platform::raiseError(platform::err::kTypeMismatch);
    return texts_[static_cast<std::size_t>(s.storage)];
}

// Any string is taken as it is, for the date text too; only the kind of the option is checked.
void Options::setText(const OptionKey& key, const std::string& New_Text) {
    const Slot& s = slot(key);
    if (s.kind != K::Text && s.kind != K::DateText) platform::raiseError(platform::err::kTypeMismatch);
    std::string& t = texts_[static_cast<std::size_t>(s.storage)];
    if (t == New_Text) return;
    t = New_Text;
    notify(key);
}

// The positions are those value() gives for a list, where -1 has no item. An option without a list
// gives an empty one.
const std::vector<std::string>& Options::items(const OptionKey& key) const {
    slotIndex(key);  // refuses elements that do not exist
    return itemsOf(key);
}

// Combo4(3) and Combo4(4) both depend on Check3(3), and Check3(4) plays no part. The answer is
// only information: setValue() accepts a value for a list that is not enabled.
bool Options::combo4Enabled(int i) const {
    switch (i) {
    case 0: return Check3(0) == 1;
    case 1: return Check3(1) == 1;
    case 2: return Check3(2) == 1;
    case 3:
    case 4: return Check3(3) == 1;
    default: platform::raiseError(platform::err::kSubscriptOutOfRange);
    }
}

// Ids count upwards and are not given out again after a removal, so an old id cannot hit a newer
// listener.
Options::ListenerId Options::addListener(Listener listener) {
    ListenerId id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void Options::removeListener(ListenerId id) { listeners_.erase(id); }

// Calls can nest: a listener that changes another option has that change reported to everyone
// before the remaining listeners hear of this one. An exception from a listener leaves the rest
// uncalled, with the new value already stored.
void Options::notify(const OptionKey& key) {
    // A listener may add or remove listeners (itself included) while it runs:
    // call copies, and skip those removed meanwhile.
    std::vector<ListenerId> ids;
    // Only those registered now are called; a listener added during the round first hears of the
    // next change.
    for (const auto& [id, fn] : listeners_) ids.push_back(id);
    for (ListenerId id : ids) {
        auto it = listeners_.find(id);
        if (it == listeners_.end()) continue;
        // With the copy, a listener that removes itself does not destroy the function that is
        // still running.
        Listener fn = it->second;
        fn(key);
    }
}

}  // namespace settings
