#include "data/rows/RowArena.h"
#include "data/rows/RowBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pe {
namespace {

// The arena knows which of its blocks are still referenced, across chunks,
// and a block is returned when its last reference goes.
TEST(RowArenaTest, CountsTheBlocksStillReferenced)
{
    const RowLayout layout({ColumnKind::Long, ColumnKind::AsciiStream});
    RowArena arena;
    EXPECT_EQ(arena.LiveBlocks(), 0u);
    RowBuilder builder(layout);
    std::vector<RowRef> rows;
    // Enough rows of mixed sizes to fill several chunks.
    for (int i = 0; i < 30000; ++i) {
        const std::string title(static_cast<std::size_t>(i % 300), 't');
        builder.SetInteger(0, i);
        builder.SetText(1, title.data(), title.size());
        rows.push_back(builder.Build(static_cast<std::uint32_t>(i + 1), &arena));
    }
    ASSERT_GT(arena.ChunkBytes(), 4u * 64 * 1024);
    EXPECT_EQ(arena.LiveBlocks(), rows.size());

    RowRef shared = rows[100];
    rows[100] = RowRef();
    EXPECT_EQ(arena.LiveBlocks(), rows.size());  // still referenced once
    shared = RowRef();
    EXPECT_EQ(arena.LiveBlocks(), rows.size() - 1);

    // A row with a large value: the value is held apart, the block is the
    // arena's like any other.
    {
        const std::string large(3 * 1024 * 1024, 'x');
        builder.SetText(1, large.data(), large.size());
        const RowRef withLarge = builder.Build(1, &arena);
        EXPECT_EQ(withLarge.Cell(layout, 1).bytes.size(), large.size());
        EXPECT_EQ(arena.LiveBlocks(), rows.size());
    }
    EXPECT_EQ(arena.LiveBlocks(), rows.size() - 1);

    rows.clear();
    EXPECT_EQ(arena.LiveBlocks(), 0u);
    arena.Release();
    EXPECT_EQ(arena.ChunkBytes(), 0u);
    EXPECT_EQ(arena.LiveBlocks(), 0u);
}

// Blocks written through many chunks, each faulted in a step ahead of the
// writing beside it, read back whole.
TEST(RowArenaTest, BlocksAcrossManyChunksReadBackWhole)
{
    const RowLayout layout({ColumnKind::Long, ColumnKind::AsciiStream});
    std::vector<RowRef> rows;
    RowArena arena;
    RowBuilder builder(layout);
    constexpr int kRows = 200000;
    auto titleOf = [](int i) {
        return std::string(static_cast<std::size_t>(i % 250), static_cast<char>('a' + i % 26));
    };
    for (int i = 0; i < kRows; ++i) {
        const std::string title = titleOf(i);
        builder.SetInteger(0, i);
        builder.SetText(1, title.data(), title.size());
        rows.push_back(builder.Build(static_cast<std::uint32_t>(i + 1), &arena));
    }
    ASSERT_GT(arena.ChunkBytes(), 20u * 1024 * 1024);
    for (int i = 0; i < kRows; ++i) {
        ASSERT_EQ(rows[static_cast<std::size_t>(i)].Cell(layout, 0).integer, i);
        ASSERT_EQ(rows[static_cast<std::size_t>(i)].Cell(layout, 1).bytes, titleOf(i)) << "row " << i;
    }
    rows.clear();
    arena.Release();
}

#ifndef NDEBUG
// Releasing the chunks under a block still referenced is a fault of the
// caller, caught where it happens.
TEST(RowArenaDeathTest, ReleaseWithABlockStillReferencedAsserts)
{
    EXPECT_DEATH(
        {
            const RowLayout layout({ColumnKind::Long});
            RowArena arena;
            RowBuilder builder(layout);
            builder.SetInteger(0, 1);
            const RowRef row = builder.Build(1, &arena);
            arena.Release();
        },
        "LiveBlocks");
}
#endif

}  // namespace
}  // namespace pe
