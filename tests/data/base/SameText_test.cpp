// Names, declared types and number texts are read by the engine's character
// rules, ASCII only, whatever locale the user runs the program in (the
// program itself on a lower-case table under a Turkish locale: the row-
// identity table and an end-to-end test).
#include "data/base/SameText.h"
#include "data/base/ValueConvert.h"
#include "data/rows/ColumnKind.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace pe {
namespace {

struct NamePair {
    const char* a;
    const char* b;
    bool same;
};

const NamePair kNamePairs[] = {
    {"PLID", "plid", true},
    {"ATitel", "atitel", true},
    {"I", "i", true},  // not so for a Turkish C library
    {"INTEGER", "integer", true},
    {"\xC4", "\xE4", false},          // Latin-1's A and a with diaeresis: two names for the engine
    {"\xC3\x84", "\xC3\xA4", false},  // the same in UTF-8
    {"PLID", "PLI", false},
};

// The locales come with Debian's locales-all, which the test command installs.
const char* const kLocales[] = {"C", "tr_TR.UTF-8", "tr_TR.ISO-8859-9", "de_DE.ISO-8859-1"};

TEST(SameTextTest, NamesAndNumbersReadAlikeInEveryLocale)
{
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(std::setlocale(LC_ALL, locale)) << "no locale " << locale;
        for (const NamePair& p : kNamePairs) {
            SCOPED_TRACE(std::string(p.a) + " / " + p.b);
            EXPECT_EQ(SameTextIgnoringCase(p.a, p.b), p.same);
        }
        EXPECT_EQ(ColumnTypeFromDeclaredType("integer").kind, ColumnTypeFromDeclaredType("INTEGER").kind);
        EXPECT_EQ(ColumnTypeFromDeclaredType("text").kind, ColumnTypeFromDeclaredType("TEXT").kind);
        EXPECT_EQ(IntegerFromWholeText("\t12 "), 12);
        // A no-break space of Latin-1 is no blank for the engine.
        EXPECT_EQ(IntegerFromWholeText("\xA0"
                                       "12"),
                  std::nullopt);
    }
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace pe
