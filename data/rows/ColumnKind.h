// Column kinds: the in-memory form of a result column's values, derived from
// the column's declared type.
#pragma once

#include "data/rows/FieldType.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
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

// How the values of a column of the kind are shown to the fields: as an
// integer, a real, or bytes (text or raw bytes).
enum class ValueForm : std::uint8_t { Integer, Real, Bytes };

// How a declared default of a column of the kind is stored: as an integer in
// the kind's range, a real, its text, its bytes (a BLOB), or not at all.
enum class DefaultStorage : std::uint8_t { Integer, Real, Text, Bytes, None };

// Everything the program decides by a column's kind, one row per kind.
struct ColumnKindTraits {
    ColumnKind kind;   // the row's own kind (the table is indexed by it)
    const char* name;  // the name used in messages ("Long", "AsciiStream", ...)
    ValueForm form;    // how a value is read into the row store and shown
    // Whether the bytes of a value are text, so that an integer field reads
    // them as a number written out.
    bool readAsText;
    // Whether bytes a field sets are raw bytes (a BLOB) rather than text.
    bool binary;
    bool integer;  // one of the integer kinds (not Boolean)
    bool real;
    bool stream;  // a stream: a memo or a BLOB of any size
    DefaultStorage defaultStorage;
    // The range an integer default must lie in (DefaultStorage::Integer).
    std::int64_t low;
    std::int64_t high;
    TFieldType fieldType;  // the data type of the column's field
    // Whether the column can identify a row when the table's key is not
    // among the result's columns.
    bool identifiesRow;
    // Whether NULL or 0 in the table's auto-increment key column of the kind
    // asks the engine for the new row's key when the row is inserted.
    bool takesEngineKey;
    // Whether the grid's cell editor takes typed characters (a memo's or a
    // BLOB's editor takes none).
    bool editorTakesCharacters;
};

namespace column_kind_detail {
constexpr std::int64_t kMin = INT64_MIN;
constexpr std::int64_t kMax = INT64_MAX;
using F = ValueForm;
using D = DefaultStorage;
using T = TFieldType;
using K = ColumnKind;

// The one table of the kinds. A new kind is a new row here (and its place in
// the declared-type rule, ColumnTypeFromDeclaredType).
// clang-format off
inline constexpr ColumnKindTraits kTable[] = {
    // kind            name             form        text   binary int    real   stream default     low         high         field type     row    engine chars
    {K::Boolean,       "Boolean",       F::Integer, false, false, false, false, false, D::Integer, 0,          1,           T::ftBoolean,  true,  false, true},
    {K::Byte,          "Byte",          F::Integer, false, false, true,  false, false, D::Integer, 0,          255,         T::ftInteger,  true,  true,  true},
    {K::Short,         "Short",         F::Integer, false, false, true,  false, false, D::Integer, -128,       127,         T::ftInteger,  true,  true,  true},
    {K::Word,          "Word",          F::Integer, false, false, true,  false, false, D::Integer, 0,          65535,       T::ftInteger,  true,  false, true},
    {K::Small,         "Small",         F::Integer, false, false, true,  false, false, D::Integer, -32768,     32767,       T::ftInteger,  true,  true,  true},
    {K::LongWord,      "LongWord",      F::Integer, false, false, true,  false, false, D::Integer, 0,          4294967295,  T::ftLargeint, true,  true,  true},
    {K::Integer,       "Integer",       F::Integer, false, false, true,  false, false, D::Integer, INT32_MIN,  INT32_MAX,   T::ftInteger,  true,  true,  true},
    {K::ULong,         "ULong",         F::Integer, false, false, true,  false, false, D::Integer, 0,          kMax,        T::ftLargeint, true,  true,  true},
    {K::Long,          "Long",          F::Integer, false, false, true,  false, false, D::Integer, kMin,       kMax,        T::ftLargeint, true,  true,  true},
    {K::Float,         "Float",         F::Real,    false, false, false, true,  false, D::Real,    kMin,       kMax,        T::ftFloat,    true,  false, true},
    {K::Double,        "Double",        F::Real,    false, false, false, true,  false, D::Real,    kMin,       kMax,        T::ftFloat,    true,  false, true},
    {K::Currency,      "Currency",      F::Real,    false, false, false, true,  false, D::Real,    kMin,       kMax,        T::ftFloat,    true,  false, true},
    {K::BigDecimal,    "BigDecimal",    F::Real,    false, false, false, true,  false, D::Real,    kMin,       kMax,        T::ftFloat,    true,  false, true},
    {K::String,        "String",        F::Bytes,   true,  false, false, false, false, D::Text,    kMin,       kMax,        T::ftString,   true,  false, true},
    {K::UnicodeString, "UnicodeString", F::Bytes,   true,  false, false, false, false, D::Text,    kMin,       kMax,        T::ftString,   true,  false, true},
    {K::Bytes,         "Bytes",         F::Bytes,   false, true,  false, false, false, D::Bytes,   kMin,       kMax,        T::ftBlob,     true,  false, false},
    {K::GUID,          "GUID",          F::Bytes,   false, true,  false, false, false, D::Text,    kMin,       kMax,        T::ftUnknown,  true,  false, true},
    {K::Date,          "Date",          F::Bytes,   false, false, false, false, false, D::Text,    kMin,       kMax,        T::ftUnknown,  true,  false, true},
    {K::Time,          "Time",          F::Bytes,   false, false, false, false, false, D::Text,    kMin,       kMax,        T::ftUnknown,  true,  false, true},
    {K::Timestamp,     "Timestamp",     F::Bytes,   false, false, false, false, false, D::Text,    kMin,       kMax,        T::ftUnknown,  true,  false, true},
    {K::Array,         "Array",         F::Bytes,   false, false, false, false, false, D::None,    kMin,       kMax,        T::ftUnknown,  true,  false, true},
    {K::DataSet,       "DataSet",       F::Bytes,   false, false, false, false, false, D::None,    kMin,       kMax,        T::ftUnknown,  true,  false, true},
    {K::AsciiStream,   "AsciiStream",   F::Bytes,   true,  false, false, false, true,  D::Text,    kMin,       kMax,        T::ftMemo,     false, false, false},
    {K::UnicodeStream, "UnicodeStream", F::Bytes,   true,  false, false, false, true,  D::Text,    kMin,       kMax,        T::ftMemo,     false, false, false},
    {K::BinaryStream,  "BinaryStream",  F::Bytes,   false, true,  false, false, true,  D::Bytes,   kMin,       kMax,        T::ftBlob,     false, false, false},
    {K::Unknown,       "Unknown",       F::Bytes,   false, false, false, false, false, D::None,    kMin,       kMax,        T::ftUnknown,  false, false, true},
};
// clang-format on
}  // namespace column_kind_detail

inline constexpr const auto& kColumnKindTraits = column_kind_detail::kTable;

inline constexpr std::size_t kColumnKindCount = std::size(kColumnKindTraits);

// The row of the kind. Inline and a plain index: rows are read through it.
constexpr const ColumnKindTraits& TraitsOf(ColumnKind kind) noexcept
{
    return kColumnKindTraits[static_cast<std::size_t>(kind)];
}

constexpr const char* ColumnKindName(ColumnKind kind) noexcept
{
    return TraitsOf(kind).name;
}
constexpr ValueForm FormOfKind(ColumnKind kind) noexcept
{
    return TraitsOf(kind).form;
}
constexpr bool IsStreamKind(ColumnKind kind) noexcept
{
    return TraitsOf(kind).stream;
}
constexpr bool IsIntegerKind(ColumnKind kind) noexcept
{
    return TraitsOf(kind).integer;
}
constexpr bool IsRealKind(ColumnKind kind) noexcept
{
    return TraitsOf(kind).real;
}
constexpr bool IsReadAsTextKind(ColumnKind kind) noexcept
{
    return TraitsOf(kind).readAsText;
}
constexpr bool IsBinaryKind(ColumnKind kind) noexcept
{
    return TraitsOf(kind).binary;
}
constexpr bool StoresDefaultAsText(ColumnKind kind) noexcept
{
    return TraitsOf(kind).defaultStorage == DefaultStorage::Text;
}
constexpr TFieldType FieldTypeOfKind(ColumnKind kind) noexcept
{
    return TraitsOf(kind).fieldType;
}

// Whether the grid's cell editor of a field of the type takes typed
// characters, as the kinds of that field type say.
constexpr bool EditorTakesCharacters(TFieldType type) noexcept
{
    for (const ColumnKindTraits& row : kColumnKindTraits)
        if (row.fieldType == type)
            return row.editorTakesCharacters;
    return true;
}

struct ColumnType {
    ColumnKind kind = ColumnKind::String;
    int length = 0;  // 0: no length given
};

// The declared-type rules. undefinedVarcharLength is the connection option
// "Undefined_Varchar_AsString_Length" (0 when absent): a "String" without a
// length becomes "AsciiStream" when it is 0, else keeps it as its length.
ColumnType ColumnTypeFromDeclaredType(std::string_view declaredType, int undefinedVarcharLength = 0);

}  // namespace pe
