#include "data/rows/ColumnKind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace pe {
namespace {

struct KindCase {
    const char* declared;
    ColumnKind kind;
    int length;
};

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
        SCOPED_TRACE(c.declared);
        const ColumnType type = ColumnTypeFromDeclaredType(c.declared);
        EXPECT_STREQ(ColumnKindName(type.kind), ColumnKindName(c.kind));
        EXPECT_EQ(type.length, c.length);
    }
}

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

// The table holds the kinds the declared types give and no other: each of
// its kinds comes out of the declared-type rule.
TEST(ColumnKindTest, EveryKindIsGivenByADeclaredType)
{
    std::set<ColumnKind> given;
    for (const KindCase& c : kKindCases)
        given.insert(ColumnTypeFromDeclaredType(c.declared).kind);
    given.insert(ColumnTypeFromDeclaredType("VARCHAR", 255).kind);
    for (const ColumnKindTraits& row : kColumnKindTraits)
        EXPECT_TRUE(given.count(row.kind)) << row.name << " is given by no declared type";
}

TEST(ColumnKindTest, StreamAndIntegerKinds)
{
    for (ColumnKind kind : {ColumnKind::AsciiStream, ColumnKind::BinaryStream})
        EXPECT_TRUE(IsStreamKind(kind)) << ColumnKindName(kind);
    for (ColumnKind kind : {ColumnKind::String, ColumnKind::Long, ColumnKind::Bytes})
        EXPECT_FALSE(IsStreamKind(kind)) << ColumnKindName(kind);
    for (ColumnKind kind : {ColumnKind::Byte, ColumnKind::Small, ColumnKind::Integer, ColumnKind::Long})
        EXPECT_TRUE(IsIntegerKind(kind)) << ColumnKindName(kind);
    for (ColumnKind kind : {ColumnKind::Boolean, ColumnKind::Double, ColumnKind::AsciiStream})
        EXPECT_FALSE(IsIntegerKind(kind)) << ColumnKindName(kind);
}

// Two different questions with two different answers: how a value is read
// into the row store (as text an integer field reads as a number), and how a
// declared default is stored. The kinds whose fields show text are read as
// text, and their defaults are stored as text as are those of Date, Time
// and Timestamp, which are written out as text though not read as text.
TEST(ColumnKindTest, ReadAsTextAndDefaultStoredAsTextLists)
{
    const std::set<ColumnKind> readAsText = {ColumnKind::String, ColumnKind::AsciiStream};
    const std::set<ColumnKind> defaultAsText = {ColumnKind::String, ColumnKind::AsciiStream, ColumnKind::Date,
                                                ColumnKind::Time, ColumnKind::Timestamp};
    for (const ColumnKindTraits& row : kColumnKindTraits) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsReadAsTextKind(row.kind), readAsText.count(row.kind) == 1);
        EXPECT_EQ(StoresDefaultAsText(row.kind), defaultAsText.count(row.kind) == 1);
    }
}

// What is written in each row: names told apart, and integer ranges that fit
// the kind's field.
TEST(ColumnKindTest, EveryKindsRowHoldsWhatItsFieldTakes)
{
    std::set<std::string> names;
    for (std::size_t i = 0; i < kColumnKindCount; ++i) {
        const ColumnKindTraits& row = kColumnKindTraits[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<std::size_t>(row.kind), i);
        EXPECT_STRNE(row.name, "");
        EXPECT_TRUE(names.insert(row.name).second) << "a name given twice";
        if (row.defaultStorage == DefaultStorage::Integer) {
            EXPECT_LE(row.low, 0);
            EXPECT_GT(row.high, 0);
        }
        // An integer field holds 32 bits; the wider kinds have large integer fields.
        if (row.fieldType == TFieldType::ftInteger) {
            EXPECT_GE(row.low, INT32_MIN);
            EXPECT_LE(row.high, INT32_MAX);
        }
        // A stream is a memo or a BLOB.
        if (row.stream) {
            EXPECT_TRUE(row.fieldType == TFieldType::ftMemo || row.fieldType == TFieldType::ftBlob);
        }
    }
    EXPECT_EQ(TraitsOf(ColumnKind::Boolean).low, 0);
    EXPECT_EQ(TraitsOf(ColumnKind::Boolean).high, 1);
}

// The write-back's questions: which columns may identify a row, and which
// key column takes the engine's new key.
TEST(ColumnKindTest, RowIdentityAndEngineKey)
{
    for (ColumnKind kind : {ColumnKind::Long, ColumnKind::String, ColumnKind::Double, ColumnKind::Bytes})
        EXPECT_TRUE(TraitsOf(kind).identifiesRow) << ColumnKindName(kind);
    for (ColumnKind kind : {ColumnKind::AsciiStream, ColumnKind::BinaryStream})
        EXPECT_FALSE(TraitsOf(kind).identifiesRow) << ColumnKindName(kind);
    for (ColumnKind kind :
         {ColumnKind::Byte, ColumnKind::Short, ColumnKind::Small, ColumnKind::Integer, ColumnKind::Long})
        EXPECT_TRUE(TraitsOf(kind).takesEngineKey) << ColumnKindName(kind);
    for (ColumnKind kind : {ColumnKind::Boolean, ColumnKind::Double, ColumnKind::String})
        EXPECT_FALSE(TraitsOf(kind).takesEngineKey) << ColumnKindName(kind);
}

TEST(ColumnKindTest, RealKinds)
{
    for (ColumnKind kind : {ColumnKind::Double, ColumnKind::Currency})
        EXPECT_TRUE(IsRealKind(kind)) << ColumnKindName(kind);
    for (ColumnKind kind : {ColumnKind::Long, ColumnKind::Boolean, ColumnKind::String, ColumnKind::Bytes})
        EXPECT_FALSE(IsRealKind(kind)) << ColumnKindName(kind);
}

}  // namespace
}  // namespace pe
