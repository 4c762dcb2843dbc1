// Column kinds: the in-memory form of a result column's values, derived from
// the column's declared type.
#pragma once

#include <string>
#include <string_view>

namespace pe {

enum class ColumnKind {
    Boolean,
    Byte,
    Short,
    Word,
    Small,
    LongWord,
    Integer,
    ULong,
    Long,
    Float,
    Double,
    Currency,
    BigDecimal,
    String,
    UnicodeString,
    Bytes,
    GUID,
    Date,
    Time,
    Timestamp,
    Array,
    DataSet,
    AsciiStream,
    UnicodeStream,
    BinaryStream,
    Unknown
};

// The name used in messages ("Long", "AsciiStream", ...).
const char* ColumnKindName(ColumnKind kind) noexcept;
bool IsStreamKind(ColumnKind kind) noexcept;   // AsciiStream, UnicodeStream, BinaryStream
bool IsIntegerKind(ColumnKind kind) noexcept;  // Byte .. ULong, Long
bool IsRealKind(ColumnKind kind) noexcept;     // Float, Double, Currency, BigDecimal
// Whether a value read into the row store keeps its bytes as text, so that
// an integer field reads it as a number written out (String, UnicodeString
// and the two text streams).
bool IsReadAsTextKind(ColumnKind kind) noexcept;
// Whether a declared default of the kind is stored as its text: the kinds
// read as text, and GUID, Date, Time and Timestamp, whose defaults are
// written out as text too.
bool StoresDefaultAsText(ColumnKind kind) noexcept;

struct ColumnType {
    ColumnKind kind = ColumnKind::String;
    int length = 0;  // 0: no length given
};

// The declared-type rules. undefinedVarcharLength is the connection option
// "Undefined_Varchar_AsString_Length" (0 when absent): a "String" without a
// length becomes "AsciiStream" when it is 0, else keeps it as its length.
ColumnType ColumnTypeFromDeclaredType(std::string_view declaredType, int undefinedVarcharLength = 0);

}  // namespace pe
