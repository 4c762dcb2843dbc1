// Character rules for names, numbers and SQL text: ASCII only, as the
// engine's own are, never the C library's locale. The program runs in the
// user's locale (gtk_init takes it from the environment), where the C
// library's rules differ: in a Turkish locale the lower case of 'I' is not
// 'i', in a Latin-1 locale the byte 0xC4 is a letter whose lower case is
// 0xE4. Bytes outside ASCII are never blanks, digits or letters here.
#pragma once

#include <string_view>

namespace pe {

// The blanks. Each text the program reads has its own, and each is named
// here once:
//
// A blank as the engine and the C locale know it: space, tab, line feed,
// vertical tab, form feed, carriage return. The engine skips these around a
// number it reads from text, and so does the program.
constexpr bool IsAsciiSpace(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A blank that ends a whole number read from a TEXT value into an integer
// column ("12 apples" reads as 12): space or tab.
constexpr bool IsNumberBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

// A blank inside a column's declared type, as in "VARCHAR (100)" or
// "DECIMAL(10 ,2 )": a space.
constexpr bool IsTypeNameBlank(char c) noexcept
{
    return c == ' ';
}

// A blank between the words of the stored window description: space, tab,
// carriage return (a line feed also ends a line, which the reader counts).
constexpr bool IsDescriptionBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r';
}

constexpr bool IsAsciiDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit (either case), -1 for any other byte.
constexpr int AsciiHexDigitValue(char c) noexcept
{
    if (IsAsciiDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr bool IsAsciiLower(char c) noexcept
{
    return c >= 'a' && c <= 'z';
}

constexpr bool IsAsciiUpper(char c) noexcept
{
    return c >= 'A' && c <= 'Z';
}

constexpr bool IsAsciiLetter(char c) noexcept
{
    return IsAsciiLower(c) || IsAsciiUpper(c);
}

constexpr bool IsAsciiLetterOrDigit(char c) noexcept
{
    return IsAsciiLetter(c) || IsAsciiDigit(c);
}

constexpr char AsciiLower(char c) noexcept
{
    return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c) noexcept
{
    return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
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
