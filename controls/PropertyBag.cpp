/*
 * Looks values up by key with the caller's default as fallback, so a value dropped on writing
 * reads back only under the same default.
 */
#include "controls/PropertyBag.h"

namespace controls {

PropertyBag::Value PropertyBag::read(const std::string& key, const Value& defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

long long PropertyBag::readInt(const std::string& key, long long defaultValue) const {
    Value v = read(key, defaultValue);
    if (auto* i = std::get_if<long long>(&v)) return *i;
    // Truncates towards zero: 7.9 gives 7.
    if (auto* d = std::get_if<double>(&v)) return static_cast<long long>(*d);
    return defaultValue;
}

void PropertyBag::write(const std::string& key, const Value& value, const Value& defaultValue) {
    // Variants compare type first: a double 0.0 differs from the integer 0 and is stored.
    if (value == defaultValue)
        values_.erase(key);
    else
        values_[key] = value;
}

}  // namespace controls
