#pragma once
// The options in the settings record (fields 1..65), each with the key of the
// option it carries, and the copy between the record and the options. Both
// walk the sections of SettingsFields.h, so a member and its option cannot
// part: the member Check3_4 is made from the key {Check3, 4}.
#include "settings/Options.h"
#include "settings/SettingsRecord.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

namespace settings {

// forEachOption(section, f) calls f(key, member) for every option of an
// option section (DataFoldersSection .. PreviewOptionsSection) in file order;
// the member is const when the section is.
#define ZUV_WALK_OPTION(type, control, initial) f(OptionKey{OptionControl::control, 0}, s.control);
#define ZUV_WALK_ELEMENT(type, control, i, initial) f(OptionKey{OptionControl::control, i}, s.control##_##i);
#define ZUV_WALK_STATE(type, name, initial)
#define ZUV_WALK_SECTION(Name)                                                                     \
    template <typename S, typename F>                                                              \
    requires std::same_as<std::remove_const_t<S>, Name##Section> void forEachOption(S& s, F&& f) { \
        ZUV_FIELDS_##Name(ZUV_WALK_OPTION, ZUV_WALK_ELEMENT, ZUV_WALK_STATE)                       \
    }
ZUV_OPTION_SECTIONS(ZUV_WALK_SECTION)
#undef ZUV_WALK_SECTION
#undef ZUV_WALK_STATE
#undef ZUV_WALK_ELEMENT
#undef ZUV_WALK_OPTION

// Every option of the record, section after section.
template <typename R, typename F>
requires std::same_as<std::remove_const_t<R>, SettingsRecord>
void forEachOption(R& record, F&& f) {
#define ZUV_WALK_RECORD(Name) forEachOption(record.Name, f);
    ZUV_OPTION_SECTIONS(ZUV_WALK_RECORD)
#undef ZUV_WALK_RECORD
}

// Fields 1..65 from the options.
void readOptions(const Options& options, SettingsRecord& record);

// One option from its field, given as the user's change would be: the
// option's listeners run, and a value it refuses raises platform::RuntimeError.
inline void applyOption(Options& options, const OptionKey& key, const std::string& text) { options.setText(key, text); }
inline void applyOption(Options& options, const OptionKey& key, std::int32_t value) { options.setValue(key, value); }

// The options of one section from the record, in file order; a refused value
// leaves it and every option after it untouched.
template <typename Section>
void applyOptions(Options& options, const Section& section) {
    forEachOption(section, [&](const OptionKey& key, const auto& value) { applyOption(options, key, value); });
}

}  // namespace settings
