// Character rules for names, numbers and SQL text: ASCII only, as the
// engine's own are, never the C library's locale. The program runs in the
// user's locale (gtk_init takes it from the environment), where the C
// library's rules differ: in a Turkish locale the lower case of 'I' is not
// 'i', in a Latin-1 locale the byte 0xC4 is a letter whose lower case is
// 0xE4. Bytes outside ASCII are never blanks, digits or letters here.
#pragma once

#include <string_view>

namespace pe {

// A blank as the engine and the C locale know it: space, tab, line feed,
// vertical tab, form feed, carriage return.
constexpr bool IsAsciiSpace(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool IsAsciiDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

constexpr bool IsAsciiLetter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool IsAsciiLetterOrDigit(char c) noexcept
{
    return IsAsciiLetter(c) || IsAsciiDigit(c);
}

constexpr char AsciiLower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text without the blanks at its two ends.
constexpr std::string_view TrimAsciiSpace(std::string_view text) noexcept
{
    while (!text.empty() && IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace pe
