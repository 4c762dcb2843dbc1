#include "data/base/ValueConvert.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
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

// The engine's own two readings of a text as a real number: CAST(text AS
// REAL), and whether a REAL column takes the text as a number (the column's
// affinity) and as which.
class EngineReals {
public:
    EngineReals()
    {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK ||
            sqlite3_exec(db_, "CREATE TABLE t(r REAL)", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("no in-memory database");
    }
    ~EngineReals() { sqlite3_close(db_); }
    EngineReals(const EngineReals&) = delete;
    EngineReals& operator=(const EngineReals&) = delete;

    double Cast(const std::string& text) const
    {
        double value = 0;
        Run("SELECT CAST(?1 AS REAL)", text, [&](sqlite3_stmt* s) { value = sqlite3_column_double(s, 0); });
        return value;
    }

    std::optional<double> Stored(const std::string& text) const
    {
        std::optional<double> value;
        Run("DELETE FROM t", text, [](sqlite3_stmt*) {});
        Run("INSERT INTO t VALUES (?1)", text, [](sqlite3_stmt*) {});
        Run("SELECT r FROM t", text, [&](sqlite3_stmt* s) {
            if (sqlite3_column_type(s, 0) == SQLITE_FLOAT)
                value = sqlite3_column_double(s, 0);
        });
        return value;
    }

private:
    template <class Read> void Run(const char* sql, const std::string& text, Read read) const
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        if (sqlite3_bind_parameter_count(s) > 0)
            sqlite3_bind_text(s, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW)
            read(s);
        sqlite3_finalize(s);
    }

    sqlite3* db_ = nullptr;
};

// Both readers follow the engine on signs, blanks and partial numbers: the
// text read as far as it is a number, and the text that is a number as a
// whole. Every case is compared with the engine as well as with the value
// written here.
TEST(ValueConvertTest, RealReadersAgreeWithTheEngine)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const std::optional<double> none;
    struct Case {
        const char* text;
        double read;                  // RealFromText, CAST(text AS REAL)
        std::optional<double> whole;  // RealFromWholeText, the REAL column
    };
    const Case cases[] = {
        {"2.5", 2.5, 2.5},
        {"  -1e3", -1000, -1000},
        {"+5", 5, 5},
        {"+-5", 0, none},
        {"-+5", 0, none},
        {"--5", 0, none},
        {"- 5", 0, none},
        {"-", 0, none},
        {"+", 0, none},
        {"", 0, none},
        {" \t ", 0, none},
        {"abc", 0, none},
        {" \t\n\v\f\r5", 5, 5},  // the engine's blanks, all six
        {"5 \t\n\v\f\r", 5, 5},
        {"\xC2\xA0"
         "5",
         0, none},  // a no-break space is no blank
        {"12abc", 12, none},
        {"12 34", 12, none},
        {"1.5.5", 1.5, none},
        {"1,5", 1, none},
        {".5", 0.5, 0.5},
        {"5.", 5, 5},
        {".", 0, none},
        {".e1", 0, none},
        {"1e", 1, none},
        {"1e+", 1, none},
        {"1E2", 100, 100},
        {"2.5E-1", 0.25, 0.25},
        {"-.5e1", -5, -5},
        {"e5", 0, none},
        {"00012", 12, 12},
        {"0x10", 0, none},
        {"$10", 0, none},
        {"inf", 0, none},
        {"-Infinity", 0, none},
        {"nan", 0, none},
        {"99999999999999999999", 1e20, 1e20},
        {"1e400", kInf, kInf},
        {"-1e400", -kInf, -kInf},
        {"1e-400", 0, 0},
        {"-9.0e+999", -kInf, -kInf},
    };
    const EngineReals engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(RealFromText(c.text), c.read);
        EXPECT_EQ(engine.Cast(c.text), c.read);
        EXPECT_EQ(RealFromWholeText(c.text), c.whole);
        EXPECT_EQ(engine.Stored(c.text), c.whole);
    }
}

// How many doubles lie between two doubles of the same sign, plus one (0:
// the same double, 1: neighbours).
std::uint64_t StepsApart(double a, double b)
{
    const auto x = std::bit_cast<std::uint64_t>(a);
    const auto y = std::bit_cast<std::uint64_t>(b);
    return x > y ? x - y : y - x;
}

// Seeded random decimals of 1 to 25 significant digits, over the whole range
// of a double and beyond it (subnormals, underflow to zero, overflow to
// infinity), with either sign. Each reads as the nearest double, as the C
// library's strtod reads it in the C locale; the engine's own reader (CAST,
// and a REAL column's affinity) gives that double or its neighbour, rounding
// the last bit the other way now and then (with the library of this
// writing, about one text in a hundred, most of them near the bottom of the
// normal range), and below the normal range up to two doubles off. The
// whole-text reader takes every such text, as the column does.
TEST(ValueConvertTest, RandomDecimalsReadAsTheNearestDouble)
{
    std::mt19937_64 random(20260318);
    std::uniform_int_distribution<int> digitCount(1, 25), digit(0, 9), exponent(-345, 330), sign(0, 1);
    const EngineReals engine;
    for (int n = 0; n < 20000; ++n) {
        std::string text = sign(random) ? "-" : "";
        text += static_cast<char>('1' + digit(random) % 9);
        const int count = digitCount(random);
        if (count > 1)
            text += '.';
        for (int d = 1; d < count; ++d)
            text += static_cast<char>('0' + digit(random));
        text += 'e';
        text += std::to_string(exponent(random));
        SCOPED_TRACE(text);
        const double read = RealFromText(text);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(read),
                  std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)));
        ASSERT_EQ(RealFromWholeText(text), read);
        const std::uint64_t steps = std::abs(read) < std::numeric_limits<double>::min() ? 2 : 1;
        const double cast = engine.Cast(text);
        ASSERT_LE(StepsApart(std::abs(read), std::abs(cast)), steps) << "the engine read " << cast;
        const std::optional<double> stored = engine.Stored(text);
        ASSERT_TRUE(stored.has_value());
        ASSERT_LE(StepsApart(std::abs(read), std::abs(*stored)), steps) << "the column stored " << *stored;
    }
}

// The text of every real reads back as the same real, by the program and
// by the engine: an infinity too, written as the engine writes it.
TEST(ValueConvertTest, TextOfRealReadsBackTheSame)
{
    const EngineReals engine;
    for (double value : {2.5, -0.1, 1e300, -1.7976931348623157e308, 5e-324, 0.0,
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        const std::string text = TextOfReal(value);
        SCOPED_TRACE(text);
        EXPECT_EQ(RealFromText(text), value);
        EXPECT_EQ(RealFromWholeText(text), value);
        EXPECT_EQ(engine.Cast(text), value);
    }
}

}  // namespace
}  // namespace pe
