/*
 * Rows are built, stored and read back here, and each test compares what comes out with what went
 * in. A RowLayout fixes the kind of each column, a RowBuilder made from it takes one value per
 * column, and Build turns them into a block held by a counted RowRef. Values come out in two ways:
 * Stored gives the value as it was put in, Cell gives it in the form of its column. RowStore adds
 * the order of the rows, their numbers and an arena for their blocks, so a reference to an arena
 * row has to be gone before the store gives its chunks back.
 */
#include "data/rows/RowStore.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace pe {
namespace {

// The tests address these five columns by position (0 integer, 1 and 2 text, 3 real, 4 BLOB), so a
// change of order here has to be followed in each of them.
RowLayout PlaylistLayout()
{
    return RowLayout({ColumnKind::Long, ColumnKind::AsciiStream, ColumnKind::AsciiStream, ColumnKind::Double,
                      ColumnKind::BinaryStream});
}

// Rows whose bytes need one-, two- and four-byte bounds all read back whole.
TEST(RowStoreTest, ValuesReadBackForEverySizeOfRow)
{
    const RowLayout layout = PlaylistLayout();
    // 40 bytes stay below 256, 300 pass it, and 70000 pass 65535, so each step needs wider bounds
    // than the one before. Size 0 covers the empty title.
    for (std::size_t size : {std::size_t{0}, std::size_t{40}, std::size_t{300}, std::size_t{70000}}) {
        SCOPED_TRACE(size);
        const std::string title(size, 't');
        // The length is given because the literal alone would end at its zero byte and leave only
        // "a".
        const std::string blob("a\0b", 3);
        RowBuilder builder(layout);
        builder.SetInteger(0, -7);
        builder.SetText(1, title.data(), title.size());
        builder.SetNull(2);
        builder.SetReal(3, 2.5);
        builder.SetBlob(4, blob.data(), blob.size());
        const RowRef row = builder.Build(42);

        EXPECT_EQ(row.RowNo(), 42u);
        EXPECT_EQ(row.Cell(layout, 0).type, CellView::Type::Integer);
        EXPECT_EQ(row.Cell(layout, 0).integer, -7);
        EXPECT_EQ(row.Cell(layout, 1).type, CellView::Type::Text);  // the empty text is not NULL
        EXPECT_EQ(row.Cell(layout, 1).bytes, title);
        EXPECT_TRUE(row.Cell(layout, 2).IsNull());
        EXPECT_DOUBLE_EQ(row.Cell(layout, 3).real, 2.5);
        EXPECT_EQ(row.Cell(layout, 4).bytes, blob);
        EXPECT_EQ(row.Cell(layout, 4).type, CellView::Type::Blob);
    }
}

// A row costs its bytes and little else: the memory per row stays within a
// bound (a small header and a few bytes per column), whatever the layout of
// the block.
TEST(RowStoreTest, OneRowIsOneCompactBlock)
{
    const RowLayout layout = PlaylistLayout();
    constexpr std::size_t kHeaderBound = 16;
    constexpr std::size_t kPerColumnBound = 4;
    for (std::size_t size : {std::size_t{0}, std::size_t{55}, std::size_t{200}}) {
        SCOPED_TRACE(size);
        const std::string title(size, 't');
        RowBuilder builder(layout);
        builder.SetInteger(0, 1);
        builder.SetText(1, title.data(), title.size());
        builder.SetNull(2);
        builder.SetNull(3);
        builder.SetNull(4);
        const RowRef row = builder.Build(1);
        // The lower bound shows that the title lies in the block itself; otherwise the upper bound
        // could be met by holding the title elsewhere.
        EXPECT_GE(row.BlockSize(layout), title.size());
        // With five columns the allowance over the title is 8 + 16 + 4 * 5 = 44 bytes: an empty
        // title may take 44 in all, one of 55 bytes 99, and one of 200 bytes 244.
        EXPECT_LE(row.BlockSize(layout),
                  title.size() + 8 + kHeaderBound +
                      kPerColumnBound * static_cast<std::size_t>(layout.ColumnCount()));
        EXPECT_EQ(row.Cell(layout, 1).bytes, title);
        EXPECT_EQ(row.Cell(layout, 0).integer, 1);
    }
}

// Copying a RowRef adds a reference, the end of the inner scope takes it back, and a move hands
// the reference over without changing the count.
TEST(RowStoreTest, CopiesShareTheBlockAndItsBytes)
{
    const RowLayout layout = PlaylistLayout();
    const std::string title = "shared";
    RowBuilder builder(layout);
    for (int c = 0; c < layout.ColumnCount(); ++c)
        builder.SetNull(c);
    // Column 1 was set to NULL by the loop; the value set last is the one that Build takes.
    builder.SetText(1, title.data(), title.size());
    RowRef first = builder.Build(1);
    {
        RowRef second = first;
        EXPECT_EQ(first.UseCount(), 2u);
        // The addresses are compared, not the texts: a copy of the bytes would have equal text and
        // still be wrong here.
        EXPECT_EQ(first.Cell(layout, 1).bytes.data(), second.Cell(layout, 1).bytes.data());
    }
    EXPECT_EQ(first.UseCount(), 1u);
    RowRef moved = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(moved.UseCount(), 1u);
    EXPECT_EQ(moved.Cell(layout, 1).bytes, "shared");
}

// Small rows share the arena's chunks, while a value of 3 MiB must leave the chunks as they are.
TEST(RowStoreTest, RowsInTheArenaReadBackAndLargeRowsGoToTheHeap)
{
    RowStore store;
    store.Reset(PlaylistLayout());
    // Reset comes before this line because the builder is made from the store's own layout.
    RowBuilder builder(store.Layout());
    builder.SetInteger(0, 1);
    builder.SetNull(2);
    builder.SetNull(3);
    builder.SetNull(4);
    for (int i = 0; i < 20000; ++i) {
        const std::string title = "Title " + std::to_string(i);
        // Only the title is set anew for each row; the same builder is used for all of them, with
        // the other columns set once before the loop.
        builder.SetText(1, title.data(), title.size());
        store.Append(builder.Build(store.NextRowNo(), &store.Arena()));
    }
    // Noted before the large row is added, so that the total can be compared afterwards.
    const std::size_t chunks = store.Arena().ChunkBytes();
    EXPECT_GT(chunks, 0u);
    // The limit is 1,280,000 bytes, an average of 64 per row including the unused rest of the last
    // chunk. The longest title, "Title 19999", has 11 bytes.
    EXPECT_LT(chunks, 20000u * 64);  // no allocation per row, little waste

    const std::string large(3 * 1024 * 1024, 'x');  // more than a chunk should carry
    builder.SetText(1, large.data(), large.size());
    store.Append(builder.Build(store.NextRowNo(), &store.Arena()));
    EXPECT_EQ(store.Arena().ChunkBytes(), chunks);

    EXPECT_EQ(store.Row(12345).Cell(store.Layout(), 1).bytes, "Title 12345");
    // Row takes a position counted from 0, so the large row, added after 20000 others, is at
    // 20000.
    EXPECT_EQ(store.Row(20000).Cell(store.Layout(), 1).bytes.size(), large.size());
    {
        RowRef kept = store.Row(7);  // a record buffer's reference
        store.Erase(7);
        // Erase drops the store's reference only; the block stays readable through the one still
        // held here.
        EXPECT_EQ(kept.Cell(store.Layout(), 1).bytes, "Title 7");
    }
    // The inner scope ends before this call on purpose: Clear gives the chunks back, and a debug
    // build asserts when an arena is released with a block still referenced.
    store.Clear();
    EXPECT_EQ(store.Size(), 0);
    EXPECT_EQ(store.Arena().ChunkBytes(), 0u);
}

// The first group converts a value to a column's kind, where NULL stays NULL; the last group asks
// for a plain integer, where NULL becomes 0.
TEST(RowStoreTest, ValuesAreConvertedIntoTheFormOfTheColumn)
{
    CellView text;
    text.type = CellView::Type::Text;
    text.bytes = "0x1F";
    // The hexadecimal prefix is understood: 0x1F is 1 * 16 + 15 = 31. For a text column the same
    // value stays as written.
    EXPECT_EQ(ConvertToForm(text, ColumnKind::Long).integer, 31);
    EXPECT_EQ(ConvertToForm(text, ColumnKind::AsciiStream).bytes, "0x1F");

    CellView real;
    real.type = CellView::Type::Real;
    real.real = -2.9;
    // The fraction is cut off towards zero; rounding down or to the nearest would give -3.
    EXPECT_EQ(ConvertToForm(real, ColumnKind::Long).integer, -2);
    EXPECT_EQ(ConvertToForm(real, ColumnKind::AsciiStream).bytes, "-2.9");

    CellView integer;
    integer.type = CellView::Type::Integer;
    integer.integer = 5;
    EXPECT_EQ(ConvertToForm(integer, ColumnKind::AsciiStream).bytes, "5");
    // A Boolean column holds 0 or 1, so 5 becomes 1 and is not kept as 5.
    EXPECT_EQ(ConvertToForm(integer, ColumnKind::Boolean).integer, 1);
    EXPECT_TRUE(ConvertToForm(CellView(), ColumnKind::Long).View().IsNull());

    // How an integer field reads a column of another kind.
    EXPECT_EQ(IntegerOfCell(text, ColumnKind::AsciiStream), 31);
    // The kind decides whether text is read as a number at all: the same "0x1F" gives 31 in a text
    // column and 0 in a date or BLOB column.
    EXPECT_EQ(IntegerOfCell(text, ColumnKind::Date), 0);
    EXPECT_EQ(IntegerOfCell(text, ColumnKind::BinaryStream), 0);
    EXPECT_EQ(IntegerOfCell(real, ColumnKind::Double), -2);
    EXPECT_EQ(IntegerOfCell(CellView(), ColumnKind::Long), 0);
}

// Each value keeps its storage class and all its bytes (what finds the row
// in the file again), while the fields see it in the form of its column.
TEST(RowStoreTest, ValuesKeepTheirStorageClassAndShowInTheFormOfTheColumn)
{
    using T = CellView::Type;
    // A CellView in the table lists type, integer, real and bytes, in that order. The fields its
    // type does not use are compared too, so 2.9 shown in an integer column must come back as
    // integer 2 with real 0.
    struct Case {
        const char* what;
        ColumnKind kind;
        CellView stored;
        std::string_view engineText;  // for a number in a text column
        CellView shown;
    };
    // The table holds only views of these two strings, so they are named variables that outlive
    // it. The second has 5000 letters, a zero byte and "tail"; its shown form ends after the 5000.
    const std::string withZero("ab\0cd", 5);
    const std::string bigWithZero = std::string(5000, 'a') + '\0' + "tail";
    // Text is shown up to its first zero byte, so "ab\0cd" shows as "ab", while a BLOB with the
    // same bytes in the same column shows all five. In an integer column text gives its leading
    // number: " 12 apples" gives 12 and "abc" gives 0.
    const Case cases[] = {
        {"REAL in an integer column", ColumnKind::Long, {T::Real, 0, 2.9, {}}, {}, {T::Integer, 2, 0, {}}},
        {"REAL -2.9", ColumnKind::Integer, {T::Real, 0, -2.9, {}}, {}, {T::Integer, -2, 0, {}}},
        {"text key", ColumnKind::Long, {T::Text, 0, 0, "abc"}, {}, {T::Integer, 0, 0, {}}},
        {"text with a number", ColumnKind::Long, {T::Text, 0, 0, " 12 apples"}, {}, {T::Integer, 12, 0, {}}},
        {"BLOB in an integer column", ColumnKind::Long, {T::Blob, 0, 0, "A"}, {}, {T::Integer, 0, 0, {}}},
        {"Boolean", ColumnKind::Boolean, {T::Integer, 7, 0, {}}, {}, {T::Integer, 1, 0, {}}},
        {"INTEGER in a real column", ColumnKind::Double, {T::Integer, 3, 0, {}}, {}, {T::Real, 0, 3.0, {}}},
        {"text in a real column", ColumnKind::Double, {T::Text, 0, 0, "1.5"}, {}, {T::Real, 0, 1.5, {}}},
        {"text with a zero byte",
         ColumnKind::AsciiStream,
         {T::Text, 0, 0, withZero},
         {},
         {T::Text, 0, 0, "ab"}},
        {"large text with a zero byte",
         ColumnKind::AsciiStream,
         {T::Text, 0, 0, bigWithZero},
         {},
         {T::Text, 0, 0, std::string_view(bigWithZero).substr(0, 5000)}},
        {"BLOB with a zero byte",
         ColumnKind::AsciiStream,
         {T::Blob, 0, 0, withZero},
         {},
         {T::Blob, 0, 0, withZero}},
        {"INTEGER in a text column",
         ColumnKind::AsciiStream,
         {T::Integer, 5, 0, {}},
         "5",
         {T::Text, 0, 0, "5"}},
        {"REAL in a text column",
         ColumnKind::AsciiStream,
         {T::Real, 0, 0.1, {}},
         "0.1",
         {T::Text, 0, 0, "0.1"}},
        {"empty text", ColumnKind::AsciiStream, {T::Text, 0, 0, ""}, {}, {T::Text, 0, 0, ""}},
        {"NULL", ColumnKind::Long, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RowLayout layout({ColumnKind::Long, c.kind});
        RowBuilder builder(layout);
        builder.SetInteger(0, 1);
        // Numbers go through the setters that also accept the engine's text for them; text, BLOB
        // and NULL need no second form and go through SetCell.
        switch (c.stored.type) {
        case T::Integer:
            builder.SetInteger(1, c.stored.integer, c.engineText);
            break;
        case T::Real:
            builder.SetReal(1, c.stored.real, c.engineText);
            break;
        default:
            builder.SetCell(1, c.stored);
            break;
        }
        const RowRef row = builder.Build(1);
        // Stored must give back the original even where the column shows something else: the
        // integer 5 in a text column is still Integer here and becomes the text "5" only through
        // Cell.
        const CellView stored = row.Stored(layout, 1);
        EXPECT_EQ(stored.type, c.stored.type);
        EXPECT_EQ(stored.integer, c.stored.integer);
        EXPECT_EQ(stored.real, c.stored.real);
        EXPECT_EQ(stored.bytes, c.stored.bytes);
        const CellView shown = row.Cell(layout, 1);
        EXPECT_EQ(shown.type, c.shown.type);
        EXPECT_EQ(shown.integer, c.shown.integer);
        EXPECT_EQ(shown.real, c.shown.real);
        EXPECT_EQ(shown.bytes, c.shown.bytes);
        // A later version of the row takes the value over unchanged.
        RowBuilder next(layout);
        next.SetInteger(0, 2);
        // The stored value has to be taken over, not the shown one: otherwise "ab\0cd" would
        // shrink to "ab" and the integer 5 would turn into text with the next version.
        next.SetFromRow(1, row);
        const RowRef copy = next.Build(1);
        EXPECT_EQ(copy.Stored(layout, 1).type, stored.type);
        EXPECT_EQ(copy.Stored(layout, 1).bytes, stored.bytes);
        EXPECT_EQ(copy.Cell(layout, 1).bytes, shown.bytes);
        EXPECT_EQ(copy.Cell(layout, 0).integer, 2);
    }
}

// Every value is found behind values of every size before it: lengths that
// take one byte and two, a number kept with its text, a value held apart,
// NULLs; and a later version that takes some columns over and sets the
// others reads back the same.
TEST(RowStoreTest, EachValueIsFoundBehindValuesOfEverySize)
{
    using T = CellView::Type;
    // These two lie on either side of the limit for large values, one exactly at it and one a byte
    // below.
    const std::string large(RowBuilder::kLargeValueBytes, 'L');
    const std::string justLarge(RowBuilder::kLargeValueBytes - 1, 'j');
    // 127 is the largest number that fits in seven bits and 128 the first that does not, which is
    // where a length goes from one byte to two. The BLOB begins and ends with a zero byte, so
    // reading it as a C string would give nothing.
    const std::string t127(127, 'a'), t128(128, 'b'), blob("\0x\0", 3);
    struct Column {
        ColumnKind kind;
        CellView value;
        std::string_view engineText;  // a number in a text column
    };
    // The order matters: long, empty, NULL and number values are mixed so that a wrong length in
    // one column shows as a wrong value in a later one. The empty text stands right before a NULL,
    // which must stay distinct from it.
    const Column columns[] = {
        {ColumnKind::Long, {T::Integer, -5, 0, {}}, {}},
        {ColumnKind::AsciiStream, {T::Text, 0, 0, t127}, {}},
        {ColumnKind::AsciiStream, {}, {}},
        {ColumnKind::AsciiStream, {T::Integer, 123456789, 0, {}}, "123456789"},
        {ColumnKind::AsciiStream, {T::Text, 0, 0, t128}, {}},
        {ColumnKind::AsciiStream, {T::Text, 0, 0, large}, {}},
        {ColumnKind::Double, {T::Real, 0, -0.25, {}}, {}},
        {ColumnKind::AsciiStream, {T::Real, 0, 1.5, {}}, "1.5"},
        {ColumnKind::AsciiStream, {T::Text, 0, 0, justLarge}, {}},
        {ColumnKind::BinaryStream, {T::Blob, 0, 0, blob}, {}},
        {ColumnKind::AsciiStream, {T::Text, 0, 0, ""}, {}},
        {ColumnKind::Long, {}, {}},
    };
    const int count = static_cast<int>(std::size(columns));
    std::vector<ColumnKind> kinds;
    for (const Column& column : columns)
        kinds.push_back(column.kind);
    const RowLayout layout(kinds);
    // Used for the first version and again for the columns that a later version sets itself, so
    // both start from the same table.
    auto set = [&](RowBuilder& builder, int c) {
        const Column& column = columns[c];
        if (column.value.type == T::Integer)
            builder.SetInteger(c, column.value.integer, column.engineText);
        else if (column.value.type == T::Real)
            builder.SetReal(c, column.value.real, column.engineText);
        else
            builder.SetCell(c, column.value);
    };
    auto check = [&](const RowRef& row) {
        for (int c = 0; c < count; ++c) {
            SCOPED_TRACE(c);
            const CellView stored = row.Stored(layout, c);
            EXPECT_EQ(stored.type, columns[c].value.type);
            EXPECT_EQ(stored.integer, columns[c].value.integer);
            EXPECT_EQ(stored.real, columns[c].value.real);
            EXPECT_EQ(stored.bytes, columns[c].value.bytes);
            // Only the numbers in text columns, at 3 and 7, carry a text of their own, and only
            // for them is the shown form compared as well.
            if (!columns[c].engineText.empty()) {
                EXPECT_EQ(row.Cell(layout, c).bytes, columns[c].engineText);
            }
        }
    };
    RowBuilder builder(layout);
    for (int c = 0; c < count; ++c)
        set(builder, c);
    RowStore store;
    store.Reset(layout);
    // The row is declared after the store and is therefore destroyed before it, so its reference
    // does not outlive the arena that holds its block.
    const RowRef row = builder.Build(1, &store.Arena());
    check(row);
    // Round 0 takes over the even columns and sets the odd ones, round 1 the reverse. Over both
    // rounds each column is taken over once and set once, next to neighbours treated the other
    // way.
    for (int parity : {0, 1}) {
        SCOPED_TRACE(parity);
        RowBuilder next(layout);
        for (int c = 0; c < count; ++c) {
            if (c % 2 == parity)
                next.SetFromRow(c, row);
            else
                set(next, c);
        }
        // Built without an arena, unlike the row it takes values from, so values also pass from an
        // arena block to one outside it.
        check(next.Build(2));
    }
}

// A later version of a row shares a large value with the earlier one instead
// of copying it, and the value lives as long as either version.
TEST(RowStoreTest, LaterVersionsShareLargeValues)
{
    const RowLayout layout({ColumnKind::Long, ColumnKind::AsciiStream, ColumnKind::AsciiStream});
    const std::string title(RowBuilder::kLargeValueBytes * 4, 't');
    // Declared outside the inner scope so that it outlives the first version and both builders.
    RowRef next;
    const char* shared = nullptr;
    {
        RowBuilder builder(layout);
        builder.SetInteger(0, 1);
        builder.SetText(1, title.data(), title.size());
        builder.SetText(2, "old", 3);
        const RowRef first = builder.Build(1);
        shared = first.Stored(layout, 1).bytes.data();
        // The row has its own copy of the title and does not point into the caller's string.
        EXPECT_NE(shared, title.data());
        EXPECT_LT(first.BlockSize(layout), 64u);  // the title is held apart

        RowBuilder update(layout);
        update.SetFromRow(0, first);
        update.SetFromRow(1, first);
        update.SetText(2, "new", 3);
        next = update.Build(1);
        // The same address in both versions proves sharing; equal text alone would not.
        EXPECT_EQ(next.Stored(layout, 1).bytes.data(), shared);
    }
    // The first version is gone; the title lives on in the second.
    EXPECT_EQ(next.Cell(layout, 1).bytes, title);
    EXPECT_EQ(next.Cell(layout, 2).bytes, "new");
}

// Rows numbered 1, 2 and 3 hold 10, 20 and 30. The row with 15 gets number 4 and goes to position
// 1, giving 10, 15, 20, 30; erasing position 2 removes the 20.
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
    // Find takes a row number and returns a position, or -1 when the number is gone. The numbers
    // now run 1, 4, 3, so a search may not rely on them being in ascending order.
    EXPECT_EQ(store.Find(4), 1);
    EXPECT_EQ(store.Find(2), -1);
}

}  // namespace
}  // namespace pe
