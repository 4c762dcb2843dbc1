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

// The kinds the declared-type rule (ColumnTypeFromDeclaredType) gives, and
// no other.
enum class ColumnKind {
    Boolean,
    Byte,
    Short,
    Small,
    Integer,
    Long,
    Double,
    Currency,
    String,
    Bytes,
    Date,
    Time,
    Timestamp,
    AsciiStream,
    BinaryStream,
};

// How the values of a column of the kind are shown to the fields: as an
// integer, a real, or bytes (text or raw bytes).
enum class ValueForm : std::uint8_t { Integer, Real, Bytes };

// How a declared default of a column of the kind is stored: as an integer in
// the kind's range, a real, its text, or its bytes (a BLOB).
enum class DefaultStorage : std::uint8_t { Integer, Real, Text, Bytes };

// Whether the values of a column of the kind may be of any size (a memo or a
// BLOB), as opposed to a single value of a stated size.
enum class KindSize : std::uint8_t { Bounded, Stream };

// Everything the program decides by a column's kind. A row is written with
// what is the kind's own (its name, its field type, whether it is a stream,
// the range of an integer); the rest follows from those, by the rules of
// KindTraits.
struct ColumnKindTraits {
    ColumnKind kind;       // the row's own kind (the table is indexed by it)
    const char* name;      // the name used in messages ("Long", "AsciiStream", ...)
    TFieldType fieldType;  // the data type of the column's field
    bool stream;           // a stream: a memo or a BLOB of any size
    // The range an integer default must lie in (DefaultStorage::Integer).
    std::int64_t low;
    std::int64_t high;

    // What follows.
    ValueForm form;  // how a value is read into the row store and shown
    // Whether the bytes of a value are text, so that an integer field reads
    // them as a number written out.
    bool readAsText;
    // Whether bytes a field sets are raw bytes (a BLOB) rather than text.
    bool binary;
    bool integer;  // one of the integer kinds (not Boolean)
    bool real;
    DefaultStorage defaultStorage;
    // Whether the column can identify a row when the table's key is not
    // among the result's columns: any but a stream.
    bool identifiesRow;
    // Whether NULL or 0 in the table's auto-increment key column of the kind
    // asks the engine for the new row's key when the row is inserted: any
    // integer kind (each holds a 64-bit key; no kind the declared types give
    // is the unsigned 16-bit kind that would keep its own).
    bool takesEngineKey;
};

namespace column_kind_detail {

// A kind's row: what is written, and what follows from it. An integer's
// field type is a 32-bit or a 64-bit integer; a Boolean holds 0 and 1.
constexpr ColumnKindTraits KindTraits(ColumnKind kind, const char* name, TFieldType fieldType,
                                      KindSize size = KindSize::Bounded, std::int64_t low = 0,
                                      std::int64_t high = 0) noexcept
{
    ColumnKindTraits t{};
    t.kind = kind;
    t.name = name;
    t.fieldType = fieldType;
    t.stream = size == KindSize::Stream;
    t.low = low;
    t.high = high;
    t.integer = fieldType == TFieldType::ftInteger || fieldType == TFieldType::ftLargeint;
    t.real = fieldType == TFieldType::ftFloat;
    t.readAsText = fieldType == TFieldType::ftString || fieldType == TFieldType::ftMemo;
    t.binary = fieldType == TFieldType::ftBlob;
    t.form = t.integer || fieldType == TFieldType::ftBoolean ? ValueForm::Integer
             : t.real                                        ? ValueForm::Real
                                                             : ValueForm::Bytes;
    t.defaultStorage = t.form == ValueForm::Integer ? DefaultStorage::Integer
                       : t.real                     ? DefaultStorage::Real
                       : t.binary                   ? DefaultStorage::Bytes
                                                    : DefaultStorage::Text;
    t.identifiesRow = !t.stream;
    t.takesEngineKey = t.integer;
    return t;
}

using K = ColumnKind;
using T = TFieldType;
using S = KindSize;

// The one table of the kinds, in the order of ColumnKind. A new kind is its
// enum value, its row here and its line in the declared-type rule
// (ColumnTypeFromDeclaredType). Date, Time and Timestamp have no field type
// of their own: their values are held and written as the engine gives them.
// clang-format off
inline constexpr ColumnKindTraits kTable[] = {
    //         kind             name            field type     size        low        high
    KindTraits(K::Boolean,      "Boolean",      T::ftBoolean,  S::Bounded, 0,         1),
    KindTraits(K::Byte,         "Byte",         T::ftInteger,  S::Bounded, 0,         255),
    KindTraits(K::Short,        "Short",        T::ftInteger,  S::Bounded, -128,      127),
    KindTraits(K::Small,        "Small",        T::ftInteger,  S::Bounded, -32768,    32767),
    KindTraits(K::Integer,      "Integer",      T::ftInteger,  S::Bounded, INT32_MIN, INT32_MAX),
    KindTraits(K::Long,         "Long",         T::ftLargeint, S::Bounded, INT64_MIN, INT64_MAX),
    KindTraits(K::Double,       "Double",       T::ftFloat),
    KindTraits(K::Currency,     "Currency",     T::ftFloat),
    KindTraits(K::String,       "String",       T::ftString),
    KindTraits(K::Bytes,        "Bytes",        T::ftBlob),
    KindTraits(K::Date,         "Date",         T::ftUnknown),
    KindTraits(K::Time,         "Time",         T::ftUnknown),
    KindTraits(K::Timestamp,    "Timestamp",    T::ftUnknown),
    KindTraits(K::AsciiStream,  "AsciiStream",  T::ftMemo,     S::Stream),
    KindTraits(K::BinaryStream, "BinaryStream", T::ftBlob,     S::Stream),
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

struct ColumnType {
    ColumnKind kind = ColumnKind::String;
    int length = 0;  // 0: no length given
};

// The declared-type rules. undefinedVarcharLength is the connection option
// "Undefined_Varchar_AsString_Length" (0 when absent): a "String" without a
// length becomes "AsciiStream" when it is 0, else keeps it as its length.
ColumnType ColumnTypeFromDeclaredType(std::string_view declaredType, int undefinedVarcharLength = 0);

}  // namespace pe
