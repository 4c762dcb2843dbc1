/*
 * Tests how rows are packed, shared and stored. A RowBuilder collects one value per column for a
 * RowLayout and Build packs them into a single block, which RowRef handles share by counting
 * references. A RowStore keeps such handles in display order, hands out row numbers and owns an
 * arena that Build can place blocks in. Cells are read back through the same layout that built the
 * row. ConvertToForm and IntegerOfCell are tested apart from any store.
 */
#include "data/RowStore.h"

#include <gtest/gtest.h>

#include <string>

namespace pe {
namespace {

// Five columns that cover integer, text, real and binary values; the second text column lets a
// NULL stand beside a filled text.
RowLayout PlaylistLayout()
{
    return RowLayout({ColumnKind::Long, ColumnKind::AsciiStream, ColumnKind::AsciiStream, ColumnKind::Double,
                      ColumnKind::BinaryStream});
}

// Rows whose bytes need one-, two- and four-byte bounds all read back whole.
TEST(RowStoreTest, ValuesReadBackForEverySizeOfRow)
{
    const RowLayout layout = PlaylistLayout();
    // The title's size sets the width of the bounds: 0 and 40 fit in one byte, 300 is above 255
    // and needs two, and 70000 is above 65535 and needs four.
    for (std::size_t size : {std::size_t{0}, std::size_t{40}, std::size_t{300}, std::size_t{70000}}) {
        SCOPED_TRACE(size);
        const std::string title(size, 't');
        // The explicit length 3 keeps the zero byte and the b after it; without it the string
        // would end at the a.
        const std::string blob("a\0b", 3);
        RowBuilder builder(layout);
        builder.SetInteger(0, -7);
        builder.SetBytes(1, title.data(), title.size());
        builder.SetNull(2);
        builder.SetReal(3, 2.5);
        builder.SetBytes(4, blob.data(), blob.size());
        const RowRef row = builder.Build(42);

        EXPECT_EQ(row.RowNo(), 42u);
        EXPECT_EQ(row.Cell(layout, 0).type, CellView::Type::Integer);
        EXPECT_EQ(row.Cell(layout, 0).integer, -7);
        EXPECT_EQ(row.Cell(layout, 1).type, CellView::Type::Bytes);  // the empty text is not NULL
        EXPECT_EQ(row.Cell(layout, 1).bytes, title);
        EXPECT_TRUE(row.Cell(layout, 2).IsNull());
        EXPECT_DOUBLE_EQ(row.Cell(layout, 3).real, 2.5);
        EXPECT_EQ(row.Cell(layout, 4).bytes, blob);
    }
}

TEST(RowStoreTest, OneRowIsOneCompactBlock)
{
    const RowLayout layout = PlaylistLayout();
    const std::string title(55, 't');
    RowBuilder builder(layout);
    builder.SetInteger(0, 1);
    builder.SetBytes(1, title.data(), title.size());
    builder.SetNull(2);
    builder.SetNull(3);
    builder.SetNull(4);
    const RowRef row = builder.Build(1);
    // Header (count, number, width), one null byte, one bound byte per column.
    EXPECT_EQ(row.BlockSize(layout), 9u + 1u + 5u + 8u + title.size());
}

TEST(RowStoreTest, CopiesShareTheBlockAndItsBytes)
{
    const RowLayout layout = PlaylistLayout();
    const std::string title = "shared";
    RowBuilder builder(layout);
    for (int c = 0; c < layout.ColumnCount(); ++c)
        builder.SetNull(c);
    // Replaces the NULL just set for column 1; the last value set before Build counts.
    builder.SetBytes(1, title.data(), title.size());
    RowRef first = builder.Build(1);
    {
        RowRef second = first;
        EXPECT_EQ(first.UseCount(), 2u);
        // Equal data pointers prove that the copy shares the bytes and did not duplicate them.
        EXPECT_EQ(first.Cell(layout, 1).bytes.data(), second.Cell(layout, 1).bytes.data());
    }
    EXPECT_EQ(first.UseCount(), 1u);
    // A move hands over the reference, so the count stays at 1 and the source becomes empty.
    RowRef moved = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(moved.UseCount(), 1u);
    EXPECT_EQ(moved.Cell(layout, 1).bytes, "shared");
}

TEST(RowStoreTest, RowsInTheArenaReadBackAndLargeRowsGoToTheHeap)
{
    RowStore store;
    store.Reset(PlaylistLayout());
    RowBuilder builder(store.Layout());
    builder.SetInteger(0, 1);
    builder.SetNull(2);
    builder.SetNull(3);
    builder.SetNull(4);
    // Only column 1 is set in the loop. The other columns keep their values from one Build to the
    // next, so Build must not clear the builder.
    for (int i = 0; i < 20000; ++i) {
        const std::string title = "Title " + std::to_string(i);
        builder.SetBytes(1, title.data(), title.size());
        store.Append(builder.Build(store.NextRowNo(), &store.Arena()));
    }
    const std::size_t chunks = store.Arena().ChunkBytes();
    EXPECT_GT(chunks, 0u);
    // With the layout above, a row takes at most 9 + 1 + 5 + 8 + 11 = 34 bytes, as "Title 19999"
    // has 11 characters. The limit of 64 per row leaves room for a partly filled chunk.
    EXPECT_LT(chunks, 20000u * 64);  // no allocation per row, little waste

    const std::string large(3 * 1024 * 1024, 'x');  // more than a chunk should carry
    builder.SetBytes(1, large.data(), large.size());
    store.Append(builder.Build(store.NextRowNo(), &store.Arena()));
    // An unchanged total shows that the 3 MB row took no arena space.
    EXPECT_EQ(store.Arena().ChunkBytes(), chunks);

    EXPECT_EQ(store.Row(12345).Cell(store.Layout(), 1).bytes, "Title 12345");
    EXPECT_EQ(store.Row(20000).Cell(store.Layout(), 1).bytes.size(), large.size());
    {
        // A handle keeps its row readable after the store has erased it. The inner scope drops
        // this handle before Clear, so it no longer refers to an arena row when the arena is
        // expected to fall to 0 bytes.
        RowRef kept = store.Row(7);  // a record buffer's reference
        store.Erase(7);
        EXPECT_EQ(kept.Cell(store.Layout(), 1).bytes, "Title 7");
    }
    store.Clear();
    EXPECT_EQ(store.Size(), 0);
    EXPECT_EQ(store.Arena().ChunkBytes(), 0u);
}

// Text in hexadecimal is understood as a number, so "0x1F" gives 31, and reals are cut towards
// zero, so -2.9 gives -2 and not -3. Any conversion to text keeps the value as written, and NULL
// stays NULL.
TEST(RowStoreTest, ValuesAreConvertedIntoTheFormOfTheColumn)
{
    CellView text;
    text.type = CellView::Type::Bytes;
    text.bytes = "0x1F";
    EXPECT_EQ(ConvertToForm(text, ColumnKind::Long).integer, 31);
    EXPECT_EQ(ConvertToForm(text, ColumnKind::AsciiStream).bytes, "0x1F");

    CellView real;
    real.type = CellView::Type::Real;
    real.real = -2.9;
    EXPECT_EQ(ConvertToForm(real, ColumnKind::Long).integer, -2);
    EXPECT_EQ(ConvertToForm(real, ColumnKind::AsciiStream).bytes, "-2.9");

    CellView integer;
    integer.type = CellView::Type::Integer;
    integer.integer = 5;
    EXPECT_EQ(ConvertToForm(integer, ColumnKind::AsciiStream).bytes, "5");
    EXPECT_EQ(ConvertToForm(integer, ColumnKind::Boolean).integer, 1);
    EXPECT_TRUE(ConvertToForm(CellView(), ColumnKind::Long).View().IsNull());

    // How an integer field reads a column of another kind.
    EXPECT_EQ(IntegerOfCell(text, ColumnKind::AsciiStream), 31);
    // The same bytes give 31 or 0 depending on the kind of the column they come from: Date and
    // BinaryStream are not read as text. Unlike ConvertToForm, this function turns NULL into 0.
    EXPECT_EQ(IntegerOfCell(text, ColumnKind::Date), 0);
    EXPECT_EQ(IntegerOfCell(text, ColumnKind::BinaryStream), 0);
    EXPECT_EQ(IntegerOfCell(real, ColumnKind::Double), -2);
    EXPECT_EQ(IntegerOfCell(CellView(), ColumnKind::Long), 0);
}

// The values 10, 20 and 30 get the row numbers 1, 2 and 3. Inserting 15 at index 1 gives it number
// 4, and erasing index 2 then removes the 20, leaving 10, 15, 30 with the numbers 1, 4, 3. Numbers
// therefore need not ascend with the index, and a search must not rely on that. Find returns the
// index, or -1 for the erased number 2.
TEST(RowStoreTest, StoreKeepsOrderAndFindsRowsByNumber)
{
    RowStore store;
    store.Reset(RowLayout({ColumnKind::Long}));
    RowBuilder builder(store.Layout());
    for (int i = 1; i <= 3; ++i) {
        builder.SetInteger(0, i * 10);
        store.Append(builder.Build(store.NextRowNo()));
    }
    builder.SetInteger(0, 15);
    store.InsertAt(1, builder.Build(store.NextRowNo()));
    store.Erase(2);
    ASSERT_EQ(store.Size(), 3);
    EXPECT_EQ(store.Row(0).Cell(store.Layout(), 0).integer, 10);
    EXPECT_EQ(store.Row(1).Cell(store.Layout(), 0).integer, 15);
    EXPECT_EQ(store.Row(2).Cell(store.Layout(), 0).integer, 30);
    EXPECT_EQ(store.Find(4), 1);
    EXPECT_EQ(store.Find(2), -1);
}

} // namespace
} // namespace pe
