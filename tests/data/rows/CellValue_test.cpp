#include "data/rows/CellValue.h"
#include "data/rows/RowBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pe {
namespace {

using T = CellView::Type;

// Every storage class read into every form: the same value whether a row
// shows it from the store, a field sets it, or an integer field reads it.
TEST(CellValueTest, EachStorageClassInEachKindOfColumn)
{
    struct Case {
        ColumnKind kind;
        CellView value;
        std::string_view engineText;  // the engine's text of a number
        CellView inForm;              // as the row shows it (its bytes keep the storage class)
        std::int64_t asInteger;       // as an integer field reads the value in its form
    };
    const CellView null;
    const CellView integer{T::Integer, 7, 0, {}};
    const CellView real{T::Real, 0, -2.9, {}};
    const CellView text{T::Text, 0, 0, "0x1F"};
    const CellView blob{T::Blob, 0, 0, "42"};
    const Case cases[] = {
        {ColumnKind::Long, null, {}, {}, 0},
        {ColumnKind::Long, integer, "7", {T::Integer, 7, 0, {}}, 7},
        {ColumnKind::Long, real, "-2.9", {T::Integer, -2, 0, {}}, -2},
        {ColumnKind::Long, text, {}, {T::Integer, 31, 0, {}}, 31},
        {ColumnKind::Long, blob, {}, {T::Integer, 0, 0, {}}, 0},  // a BLOB is no number
        {ColumnKind::Boolean, null, {}, {}, 0},
        {ColumnKind::Boolean, integer, "7", {T::Integer, 1, 0, {}}, 1},
        {ColumnKind::Boolean, real, "-2.9", {T::Integer, 1, 0, {}}, 1},
        {ColumnKind::Boolean, text, {}, {T::Integer, 1, 0, {}}, 1},
        {ColumnKind::Boolean, blob, {}, {T::Integer, 0, 0, {}}, 0},
        {ColumnKind::Double, null, {}, {}, 0},
        {ColumnKind::Double, integer, "7", {T::Real, 0, 7.0, {}}, 7},
        {ColumnKind::Double, real, "-2.9", {T::Real, 0, -2.9, {}}, -2},
        {ColumnKind::Double, {T::Text, 0, 0, " 1.5"}, {}, {T::Real, 0, 1.5, {}}, 1},
        {ColumnKind::Double, blob, {}, {T::Real, 0, 0.0, {}}, 0},
        {ColumnKind::AsciiStream, null, {}, {}, 0},
        {ColumnKind::AsciiStream, integer, "7", {T::Text, 0, 0, "7"}, 7},
        {ColumnKind::AsciiStream, real, "-2.9", {T::Text, 0, 0, "-2.9"}, 0},  // stops at "."
        {ColumnKind::AsciiStream, text, {}, text, 31},
        {ColumnKind::AsciiStream, blob, {}, blob, 42},  // the bytes of a text column read as text
        {ColumnKind::BinaryStream, null, {}, {}, 0},
        {ColumnKind::BinaryStream, integer, "7", {T::Text, 0, 0, "7"}, 0},
        {ColumnKind::BinaryStream, real, "-2.9", {T::Text, 0, 0, "-2.9"}, 0},
        {ColumnKind::BinaryStream, text, {}, text, 0},
        {ColumnKind::BinaryStream, blob, {}, blob, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ColumnKindName(c.kind)) + " " + TextOfCell(c.value));
        SCOPED_TRACE(static_cast<int>(c.value.type));
        auto expectInForm = [&](const CellView& got, T type) {
            EXPECT_EQ(got.type, type);
            EXPECT_EQ(got.integer, c.inForm.integer);
            EXPECT_DOUBLE_EQ(got.real, c.inForm.real);
            EXPECT_EQ(got.bytes, c.inForm.bytes);
        };

        // As a row read from the file shows it.
        const RowLayout layout({c.kind});
        RowBuilder builder(layout);
        if (c.value.type == T::Integer)
            builder.SetInteger(0, c.value.integer, c.engineText);
        else if (c.value.type == T::Real)
            builder.SetReal(0, c.value.real, c.engineText);
        else
            builder.SetCell(0, c.value);
        const RowRef row = builder.Build(1);
        expectInForm(row.Cell(layout, 0), c.inForm.type);

        // As a field sets it: bytes are written as the kind holds them.
        const OwnedCell set = ConvertToForm(c.value, c.kind);
        const T setType = !c.inForm.HasBytes() ? c.inForm.type : IsBinaryKind(c.kind) ? T::Blob : T::Text;
        expectInForm(set.View(), setType);

        // As an integer field reads the column.
        EXPECT_EQ(IntegerOfCell(row.Cell(layout, 0), c.kind), c.asInteger);
        EXPECT_EQ(IntegerOfCell(set.View(), c.kind), c.asInteger);
    }
}

TEST(CellValueTest, ValuesDifferByWhatTheFieldsShow)
{
    const CellView text{T::Text, 0, 0, "5"};
    const CellView blob{T::Blob, 0, 0, "5"};
    const CellView five{T::Integer, 5, 0, {}};
    EXPECT_FALSE(ValuesDiffer(text, blob));  // the same bytes
    EXPECT_TRUE(ValuesDiffer(text, five));
    EXPECT_TRUE(ValuesDiffer(CellView(), CellView{T::Text, 0, 0, ""}));  // NULL is not the empty text
    EXPECT_FALSE(ValuesDiffer(CellView(), CellView()));
    EXPECT_TRUE(ValuesDiffer(five, CellView{T::Integer, 6, 0, {}}));
    EXPECT_TRUE(ValuesDiffer(CellView{T::Real, 0, 1.5, {}}, CellView{T::Real, 0, 2.5, {}}));
}

}  // namespace
}  // namespace pe
