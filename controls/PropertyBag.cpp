#include "controls/PropertyBag.h"

namespace controls {

PropertyBag::Value PropertyBag::read(const std::string& key, const Value& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const Value& v = it->second;
    if (v.index() == defaultValue.index()) return v;
    if (std::holds_alternative<long long>(defaultValue) && std::holds_alternative<double>(v))
        return static_cast<long long>(std::get<double>(v));
    if (std::holds_alternative<double>(defaultValue) && std::holds_alternative<long long>(v))
        return static_cast<double>(std::get<long long>(v));
    // A value of a kind the key does not take, such as a digit control's
    // Value, which may be a number or a text, is returned as stored.
    if (std::holds_alternative<std::string>(v) || std::holds_alternative<std::string>(defaultValue))
        return v;
    return defaultValue;
}

long long PropertyBag::readInt(const std::string& key, long long defaultValue) const {
    Value v = read(key, defaultValue);
    if (auto* i = std::get_if<long long>(&v)) return *i;
    return defaultValue;
}

void PropertyBag::write(const std::string& key, const Value& value, const Value& defaultValue) {
    if (value == defaultValue)
        values_.erase(key);
    else
        values_[key] = value;
}

}  // namespace controls
