/*
 * Copies each option's current value into the settings record member that carries it, walking keys
 * and members together through forEachOption.
 */
#include "settings/OptionFields.h"

namespace settings {

void readOptions(const Options& options, SettingsRecord& record) {
    forEachOption(record, [&](const OptionKey& key, auto& member) {
        using Member = std::remove_reference_t<decltype(member)>;
        // The member's type picks the getter, because text() and value() each raise an error for
        // the other's kinds.
        if constexpr (std::is_same_v<Member, std::string>)
            member = options.text(key);
        else
            member = static_cast<Member>(options.value(key));
    });
}

}  // namespace settings
