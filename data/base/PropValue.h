// A property value as read from a stored window description.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pe {

struct PropValue;
// One item of a collection: its properties in stored order ("Title.Caption" is
// a dotted path).
using PropList = std::vector<std::pair<std::string, PropValue>>;

struct PropValue {
    enum class Kind { Integer, String, Boolean, Identifier, Set, StringList, Collection };
    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    bool boolean = false;
    std::string text;                  // String and Identifier
    std::vector<std::string> items;    // Set members and StringList lines
    std::vector<PropList> collection;  // Collection items

    // The destructor is defined out of line: clang in C++20 mode would
    // otherwise instantiate the destruction of the nested collection while
    // PropValue is still incomplete, and fail.
    PropValue() = default;
    PropValue(const PropValue&) = default;
    PropValue(PropValue&&) noexcept = default;
    PropValue& operator=(const PropValue&) = default;
    PropValue& operator=(PropValue&&) noexcept = default;
    ~PropValue();

    // Typed accessors; each throws EReadError naming the property on a
    // value of the wrong kind.
    std::int64_t AsInteger(const std::string& property) const;
    const std::string& AsString(const std::string& property) const;
    bool AsBoolean(const std::string& property) const;
    const std::string& AsIdentifier(const std::string& property) const;
    const std::vector<std::string>& AsSet(const std::string& property) const;
    const std::vector<std::string>& AsStringList(const std::string& property) const;
    const std::vector<PropList>& AsCollection(const std::string& property) const;
};

}  // namespace pe
