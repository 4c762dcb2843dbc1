// Typed and pasted text read as code points: well-formed sequences of one to
// four bytes, and every malformed byte as U+FFFD without swallowing the
// bytes after it.
#include "ui/widgets/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pe {
namespace {

TEST(Utf8Test, DecodesWellFormedAndMarksEachMalformedByte)
{
    const struct {
        const char* name;
        std::string text;
        std::vector<char32_t> points;
    } cases[] = {
        {"ASCII", "a1-", {U'a', U'1', U'-'}},
        {"two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xB5", {0xE4, 0x20AC, 0x1F3B5}},
        {"a lead byte followed by ASCII, not a continuation byte",
         "\xC3"
         "12",
         {0xFFFD, U'1', U'2'}},
        {"a three-byte lead with one good continuation byte",
         "\xE2\x82"
         "5",
         {0xFFFD, 0xFFFD, U'5'}},
        {"a stray continuation byte",
         "\x80"
         "7",
         {0xFFFD, U'7'}},
        {"a lead byte at the end", "9\xF0\x9F", {U'9', 0xFFFD, 0xFFFD}},
        {"a byte that is never UTF-8",
         "\xFF"
         "+",
         {0xFFFD, U'+'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeUtf8(c.text), c.points);
    }
}

TEST(Utf8Test, EncodesWhatItDecodes)
{
    for (char32_t c : {char32_t{0x41}, char32_t{0xE4}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0x20AC},
                       char32_t{0xFFFD}, char32_t{0x10000}, char32_t{0x1F3B5}, char32_t{0x10FFFF}}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_EQ(DecodeUtf8(Utf8Of(c)), std::vector<char32_t>{c});
    }
}

}  // namespace
}  // namespace pe
