#include "data/ColumnKind.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace pe
