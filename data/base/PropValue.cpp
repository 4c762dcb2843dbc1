/*
 * Hands out the content of a stored property value once its kind matches what the caller asks for.
 * A mismatch ends in one throwing helper, so the failures read alike. Texts and lists come back as
 * references into the value, which must outlive their use.
 */
#include "data/base/PropValue.h"

#include "data/base/Exceptions.h"

namespace pe {

PropValue::~PropValue() = default;

namespace {

[[noreturn]] void WrongKind(const std::string& property, const char* expected)
{
    // Asked for "left" as an integer, a String value gives "Invalid property value for left: an
    // integer expected".
    throw EReadError::InvalidPropertyValue(property, std::string(expected) + " expected");
}

}  // namespace

std::int64_t PropValue::AsInteger(const std::string& property) const
{
    if (kind != Kind::Integer)
        WrongKind(property, "an integer");
    return integer;
}

const std::string& PropValue::AsString(const std::string& property) const
{
    if (kind != Kind::String)
        WrongKind(property, "a string");
    return text;
}

bool PropValue::AsBoolean(const std::string& property) const
{
    if (kind != Kind::Boolean)
        WrongKind(property, "True or False");
    return boolean;
}

const std::string& PropValue::AsIdentifier(const std::string& property) const
{
    // Strings are kept in text too, so only this check stops one from passing as an identifier.
    if (kind != Kind::Identifier)
        WrongKind(property, "an identifier");
    return text;
}

const std::vector<std::string>& PropValue::AsSet(const std::string& property) const
{
    if (kind != Kind::Set)
        WrongKind(property, "a set");
    return items;
}

const std::vector<std::string>& PropValue::AsStringList(const std::string& property) const
{
    if (kind != Kind::StringList)
        WrongKind(property, "a list of strings");
    return items;
}

const std::vector<PropList>& PropValue::AsCollection(const std::string& property) const
{
    if (kind != Kind::Collection)
        WrongKind(property, "a collection");
    return collection;
}

}  // namespace pe
