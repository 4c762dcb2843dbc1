/*
 * Pins down how the declared type of a column becomes a ColumnKind with a length, and how kinds
 * are then sorted into groups. The first tests pass type names to ColumnTypeFromDeclaredType, with
 * and without its second argument, the length for a VARCHAR that has none. The others ask the
 * predicates for stream, integer, real and text kinds. The tests share no state beyond the
 * constant table of names.
 */
#include "data/ColumnKind.h"

#include <gtest/gtest.h>

#include <string>

namespace pe {
namespace {

// One declared type with the kind and length it must give; a length of 0 means that none was
// found.
struct KindCase {
    const char* declared;
    ColumnKind kind;
    int length;
};

// Case does not matter, and the length can change the kind. INT alone is Integer, but INT(2) is
// Byte, INT(4) Small, INT(9) Integer and INT(11) Long, while INTEGER(5) stays Long and only
// reports the 5. CHAR and VARCHAR are String only with a length, otherwise AsciiStream. For
// DECIMAL(10,2) the length is the 10 and the 2 is dropped. A space before the parenthesis, the
// comma or the closing parenthesis is accepted, but one after the opening parenthesis or the comma
// is not.
const KindCase kKindCases[] = {
    {"", ColumnKind::AsciiStream, 0},  // empty name: "String" without a length
    {"BOOLEAN", ColumnKind::Boolean, 0},
    {"bool", ColumnKind::Boolean, 0},
    {"TINYINT", ColumnKind::Short, 0},
    {"SMALLINT", ColumnKind::Small, 0},
    {"BIGINT", ColumnKind::Long, 0},
    {"INTEGER", ColumnKind::Long, 0},
    {"integer", ColumnKind::Long, 0},
    {"INTEGER(5)", ColumnKind::Long, 5},
    {"INT", ColumnKind::Integer, 0},
    {"MEDIUMINT", ColumnKind::Integer, 0},
    {"INT(2)", ColumnKind::Byte, 2},
    {"INT(4)", ColumnKind::Small, 4},
    {"INT(9)", ColumnKind::Integer, 9},
    {"INT(11)", ColumnKind::Long, 11},
    {"REAL", ColumnKind::Double, 0},
    {"FLOAT", ColumnKind::Double, 0},
    {"DOUBLE PRECISION", ColumnKind::Double, 0},
    {"NUMERIC", ColumnKind::Double, 0},
    {"DECIMAL(10,2)", ColumnKind::Double, 10},
    {"DECIMAL(10 ,2 )", ColumnKind::Double, 10},
    {"NUMBER", ColumnKind::Double, 0},
    {"MONEY", ColumnKind::Currency, 0},
    {"SMALLMONEY", ColumnKind::Currency, 0},
    {"LONG VARCHAR", ColumnKind::AsciiStream, 0},
    {"LONGTEXT", ColumnKind::AsciiStream, 0},
    {"VARCHAR(100)", ColumnKind::String, 100},
    {"varchar (100)", ColumnKind::String, 100},
    {"CHAR(1)", ColumnKind::String, 1},
    {"VARCHAR", ColumnKind::AsciiStream, 0},
    {"CHAR", ColumnKind::AsciiStream, 0},
    {"BINARY", ColumnKind::Bytes, 0},
    {"VARBINARY(16)", ColumnKind::Bytes, 16},
    {"DATE", ColumnKind::Date, 0},
    {"TIME", ColumnKind::Time, 0},
    {"TIMESTAMP", ColumnKind::Timestamp, 0},
    {"DATETIME", ColumnKind::Timestamp, 0},
    {"BLOB", ColumnKind::BinaryStream, 0},
    {"LONGBLOB", ColumnKind::BinaryStream, 0},
    {"CLOB", ColumnKind::AsciiStream, 0},
    {"TEXT", ColumnKind::AsciiStream, 0},
    {"text", ColumnKind::AsciiStream, 0},
    {"JSON", ColumnKind::AsciiStream, 0},  // anything else: "String" without a length
    // A parenthesis of another form gives no length and keeps the whole name.
    {"VARCHAR(abc)", ColumnKind::AsciiStream, 0},
    {"VARCHAR( 100)", ColumnKind::AsciiStream, 0},
    {"NUMERIC(10, 2)", ColumnKind::AsciiStream, 0},
};

TEST(ColumnKindTest, DeclaredTypesGiveTheirKinds)
{
    for (const KindCase& c : kKindCases) {
        // Names the declared type in a failure message, since all rows share the same two checks.
        SCOPED_TRACE(c.declared);
        const ColumnType type = ColumnTypeFromDeclaredType(c.declared);
        // Compares the names of the kinds so that a failure prints words instead of enum numbers.
        EXPECT_STREQ(ColumnKindName(type.kind), ColumnKindName(c.kind));
        EXPECT_EQ(type.length, c.length);
    }
}

// The second argument fills in only a missing length: VARCHAR becomes String with 255 instead of
// AsciiStream, while VARCHAR(20) keeps its own 20.
TEST(ColumnKindTest, UndefinedVarcharLengthKeepsStringWithThatLength)
{
    const ColumnType plain = ColumnTypeFromDeclaredType("VARCHAR", 255);
    EXPECT_EQ(plain.kind, ColumnKind::String);
    EXPECT_EQ(plain.length, 255);
    const ColumnType sized = ColumnTypeFromDeclaredType("VARCHAR(20)", 255);
    EXPECT_EQ(sized.kind, ColumnKind::String);
    EXPECT_EQ(sized.length, 20);
    // Other kinds are not touched by the option.
    EXPECT_EQ(ColumnTypeFromDeclaredType("TEXT", 255).kind, ColumnKind::AsciiStream);
}

// These lists are samples, not the whole groups. Bytes holds binary data but is no stream, and
// Boolean is not an integer kind although its values are stored as integers.
TEST(ColumnKindTest, StreamAndIntegerKinds)
{
    for (ColumnKind kind : {ColumnKind::AsciiStream, ColumnKind::UnicodeStream, ColumnKind::BinaryStream})
        EXPECT_TRUE(IsStreamKind(kind)) << ColumnKindName(kind);
    for (ColumnKind kind : {ColumnKind::String, ColumnKind::Long, ColumnKind::Bytes})
        EXPECT_FALSE(IsStreamKind(kind)) << ColumnKindName(kind);
    for (ColumnKind kind : {ColumnKind::Byte, ColumnKind::Small, ColumnKind::Integer, ColumnKind::Long})
        EXPECT_TRUE(IsIntegerKind(kind)) << ColumnKindName(kind);
    for (ColumnKind kind : {ColumnKind::Boolean, ColumnKind::Double, ColumnKind::AsciiStream})
        EXPECT_FALSE(IsIntegerKind(kind)) << ColumnKindName(kind);
}

// Two different questions with two different lists: how a value is read
// into the row store (as text an integer field reads as a number), and how
// a declared default is stored. Every kind has its row.
TEST(ColumnKindTest, ReadAsTextAndDefaultStoredAsTextLists)
{
    // Holds the expected answers to both questions side by side, so that a kind on which they
    // differ stands out.
    struct Case {
        ColumnKind kind;
        bool readAsText;
        bool defaultAsText;
    };
    // The two columns differ for GUID, Date, Time and Timestamp: their defaults are stored as
    // text, but their values are not read as text. Bytes and BinaryStream are in neither list. The
    // loop visits only the rows written here, so a new kind must be added by hand.
    const Case cases[] = {
        {ColumnKind::Boolean, false, false},      {ColumnKind::Byte, false, false},
        {ColumnKind::Short, false, false},        {ColumnKind::Word, false, false},
        {ColumnKind::Small, false, false},        {ColumnKind::LongWord, false, false},
        {ColumnKind::Integer, false, false},      {ColumnKind::ULong, false, false},
        {ColumnKind::Long, false, false},         {ColumnKind::Float, false, false},
        {ColumnKind::Double, false, false},       {ColumnKind::Currency, false, false},
        {ColumnKind::BigDecimal, false, false},   {ColumnKind::String, true, true},
        {ColumnKind::UnicodeString, true, true},  {ColumnKind::Bytes, false, false},
        {ColumnKind::GUID, false, true},          {ColumnKind::Date, false, true},
        {ColumnKind::Time, false, true},          {ColumnKind::Timestamp, false, true},
        {ColumnKind::Array, false, false},        {ColumnKind::DataSet, false, false},
        {ColumnKind::AsciiStream, true, true},    {ColumnKind::UnicodeStream, true, true},
        {ColumnKind::BinaryStream, false, false}, {ColumnKind::Unknown, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsReadAsTextKind(c.kind), c.readAsText) << ColumnKindName(c.kind);
        EXPECT_EQ(StoresDefaultAsText(c.kind), c.defaultAsText) << ColumnKindName(c.kind);
    }
}

// Currency and BigDecimal count as real kinds along with Float and Double.
TEST(ColumnKindTest, RealKinds)
{
    for (ColumnKind kind :
         {ColumnKind::Float, ColumnKind::Double, ColumnKind::Currency, ColumnKind::BigDecimal})
        EXPECT_TRUE(IsRealKind(kind)) << ColumnKindName(kind);
    for (ColumnKind kind : {ColumnKind::Long, ColumnKind::Boolean, ColumnKind::String, ColumnKind::Bytes})
        EXPECT_FALSE(IsRealKind(kind)) << ColumnKindName(kind);
}

}  // namespace
}  // namespace pe
