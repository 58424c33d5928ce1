#pragma once
// The design values a control keeps between runs, under named keys.
//
// A control reads its values with a default for each key (a missing key
// reads as the default) and writes them back; a value equal to its default
// need not be stored.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace controls {

class PropertyBag {
public:
    using Value = std::variant<long long, double, std::string>;

    // The stored value as it was stored, or the default when the key is
    // missing.
    Value read(const std::string& key, const Value& defaultValue) const;
    // The stored number as an integer; the default when missing or a text.
    long long readInt(const std::string& key, long long defaultValue) const;

    // Stores the value; a value equal to the default removes the key.
    void write(const std::string& key, const Value& value, const Value& defaultValue);

    bool contains(const std::string& key) const { return values_.count(key) != 0; }
    const std::map<std::string, Value>& values() const { return values_; }

private:
    std::map<std::string, Value> values_;
};

}  // namespace controls
