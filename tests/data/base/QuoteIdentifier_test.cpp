// The one quoting rule for names: every name the engine could read as
// something else is quoted, and a quote inside a name is doubled.
#include "data/base/QuoteIdentifier.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace pe {
namespace {

struct QuoteCase {
    const char* name;
    const char* quoted;
};

TEST(QuoteIdentifierTest, QuotesEveryNameButPlainLowerCaseOnes)
{
    // The bare names here hold only lower-case letters, digits and underscores, do not start with
    // a digit and are no keywords: selects stays bare where select is quoted. The lone quote
    // character becomes four, two for the doubled quote and two around it.
    const QuoteCase cases[] = {
        {"PLIst", "\"PLIst\""},
        {"PLID", "\"PLID\""},
        {"ATitel", "\"ATitel\""},
        {"Af6", "\"Af6\""},
        {"main", "main"},
        {"plid", "plid"},
        {"a_1", "a_1"},
        {"_x", "_x"},
        {"rowid", "rowid"},
        {"1abc", "\"1abc\""},
        {"9", "\"9\""},
        {"my col", "\"my col\""},
        {"a\"b", "\"a\"\"b\""},
        {"a-b", "\"a-b\""},
        {"t\xC3\xA4g", "\"t\xC3\xA4g\""},
        {"", "\"\""},
        {"select", "\"select\""},
        {"order", "\"order\""},
        {"Select", "\"Select\""},
        {"selects", "selects"},
        {"\"", "\"\"\"\""},
    };
    for (const QuoteCase& c : cases)
        EXPECT_EQ(QuoteIdentifier(c.name), c.quoted) << "name: " << c.name;
}

TEST(QuoteIdentifierTest, QuotesEveryKeywordOfTheEngine)
{
    int count = sqlite3_keyword_count();
    // Without this floor, a short or empty keyword list would let the loop pass with little or
    // nothing checked.
    ASSERT_GT(count, 100);
    for (int i = 0; i < count; ++i) {
        const char* word = nullptr;
        int length = 0;
        ASSERT_EQ(sqlite3_keyword_name(i, &word, &length), SQLITE_OK);
        // SQLite does not end the word with a zero byte, so the length must bound the copy.
        std::string lower(word, static_cast<std::size_t>(length));
        // Capitals alone already force quoting, so only the lower-case form, such as select, shows
        // that the keyword itself is recognised.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(QuoteIdentifier(lower), "\"" + lower + "\"") << lower;
    }
}

}  // namespace
}  // namespace pe
