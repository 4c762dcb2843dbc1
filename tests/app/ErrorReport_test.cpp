/*
 * Checks the two functions that turn an error into text. ErrorBoxText makes the text of the error
 * box from a message alone, and its cases run as a table through one parameterised test.
 * ExceptionAtText makes the plain report from an address, a class name and an optional message,
 * and is called directly with made-up addresses, which are printed and never dereferenced.
 */
#include "app/ErrorReport.h"

#include <gtest/gtest.h>

namespace pe {
namespace {

const std::string kSentences =
    "Press OK to ignore and risk data corruption.\nPress Abort to kill the program.";

struct BoxCase {
    std::string message;
    std::string expected;
};

class ErrorBoxTextTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ErrorBoxTextTest, FollowsThePeriodAndEncodingRules)
{
    EXPECT_EQ(GetParam().expected, ErrorBoxText(GetParam().message));
}

// A period is added only to a non-empty message that lacks one, so the empty message leaves just
// the blank line before the sentences. The UTF-8 case keeps its two bytes for the accented letter.
INSTANTIATE_TEST_SUITE_P(Cases, ErrorBoxTextTest,
                         ::testing::Values(BoxCase{"SQL Error: database is locked",
                                                   "SQL Error: database is locked.\n\n" + kSentences},
                                           BoxCase{"Already ends.", "Already ends.\n\n" + kSentences},
                                           BoxCase{"", "\n\n" + kSentences},
                                           BoxCase{"Caf\xC3\xA9", "Caf\xC3\xA9.\n\n" + kSentences},
                                           // Not UTF-8: taken as Latin-1 and converted.
                                           BoxCase{"Caf\xE9", "Caf\xC3\xA9.\n\n" + kSentences}));

TEST(ExceptionAtText, NamesClassAndMessage)
{
    std::string message = "SQL Error: disk I/O error";
    std::string text = ExceptionAtText(reinterpret_cast<const void*>(0x1234), "EZSQLException", &message);
    EXPECT_EQ("Exception at 0x1234: EZSQLException:\nSQL Error: disk I/O error.", text);
    std::string ends = "done.";
    EXPECT_EQ("Exception at 0x1234: Exception:\ndone.",
              ExceptionAtText(reinterpret_cast<const void*>(0x1234), "Exception", &ends));
}

TEST(ExceptionAtText, WithoutMessageGetsThePeriodAfterTheClassName)
{
    EXPECT_EQ("Exception at 0x10: EAbort.",
              ExceptionAtText(reinterpret_cast<const void*>(0x10), "EAbort", nullptr));
}

// The head "Exception at 0x10: Exception:" with its line break takes 30 bytes, which leaves 225 of
// the 255 for the message. The rfind from position 0 tests that the text starts this way.
TEST(ExceptionAtText, IsCutTo255Bytes)
{
    std::string message(1000, 'x');
    std::string text = ExceptionAtText(reinterpret_cast<const void*>(0x10), "Exception", &message);
    EXPECT_EQ(255u, text.size());
    EXPECT_EQ(0u, text.rfind("Exception at 0x10: Exception:\nxxx", 0));
}

}  // namespace
}  // namespace pe
