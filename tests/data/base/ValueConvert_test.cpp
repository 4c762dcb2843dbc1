#include "data/base/ValueConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace pe {
namespace {

struct TextCase {
    const char* text;
    std::int64_t value;
};

TEST(ValueConvertTest, IntegerFromTextFollowsTheLongColumnRules)
{
    const TextCase cases[] = {
        {"42", 42},
        {"  42", 42},
        {"+42", 42},
        {"-42", -42},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$1F", 31},
        {"-$10", -16},
        {"12 apples", 12},  // stops at a blank: the number so far counts
        {"12\t", 12},
        {"12apples", 0},  // stops at another character: 0
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"12.5", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", 0},  // out of range
        {"99999999999999999999", 0},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(IntegerFromText(c.text), c.value) << '"' << c.text << '"';
}

// The same number rules over a whole text, for a declared default stored
// as text: anything but the number and blanks around it gives nothing,
// where IntegerFromText gives 0 or the number before a blank.
TEST(ValueConvertTest, IntegerFromWholeTextTakesOnlyAWholeNumber)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"42", 42},
        {" \n42\t ", 42},  // blanks of any kind around it
        {"+42", 42},
        {"-42", -42},
        {"0x1F", 31},
        {"$1f", 31},
        {"-$10", -16},
        {"0", 0},
        {"12 apples", std::nullopt},
        {"12apples", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12.5", std::nullopt},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-0x8000000000000001", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntegerFromWholeText(c.text), c.value) << '"' << c.text << '"';
}

TEST(ValueConvertTest, RealsAreTruncatedTowardZero)
{
    EXPECT_EQ(TruncateToInt64(2.9), 2);
    EXPECT_EQ(TruncateToInt64(-2.9), -2);
    EXPECT_EQ(TruncateToInt64(0.5), 0);
    EXPECT_EQ(TruncateToInt64(1e30), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(TruncateToInt64(-1e30), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(TruncateToInt64(std::nan("")), 0);
}

TEST(ValueConvertTest, StrictIntegersAcceptOnlyASignAndDigits)
{
    const TextCase good[] = {{"0", 0},
                             {"7", 7},
                             {"+7", 7},
                             {"-7", -7},
                             {"007", 7},
                             {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                             {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()}};
    for (const TextCase& c : good) {
        const auto parsed = ParseInt64Strict(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.value) << c.text;
    }
    for (const char* bad : {"", "-", "+", "+-1", "--1", "1-2", "1+", " 1", "1 ", "0x10",
                            "99999999999999999999", "9223372036854775808", "12a"})
        EXPECT_FALSE(ParseInt64Strict(bad).has_value()) << '"' << bad << '"';
}

TEST(ValueConvertTest, RealsReadFromText)
{
    EXPECT_DOUBLE_EQ(RealFromText("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(RealFromText("  -1e3"), -1000.0);
    EXPECT_DOUBLE_EQ(RealFromText("abc"), 0.0);
    EXPECT_EQ(TextOfReal(2.5), "2.5");
}

}  // namespace
}  // namespace pe
