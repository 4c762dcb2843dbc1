#include "data/rows/RowArena.h"

#include "data/rows/RowBlock.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace pe {

namespace {

constexpr std::size_t kFirstChunk = 64 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
// Large: the first step of each chunk is faulted in by the rows written into
// it (only the later steps are filled ahead), and a chunk's unused end costs
// address space only.
constexpr std::size_t kLargestChunk = 32 * 1024 * 1024;
// How far ahead of the blocks written a mapped chunk is faulted in: one huge
// page, so that at most one page is backed and not yet used.
constexpr std::size_t kFillStep = kHugePage;

}  // namespace

RowArena::~RowArena()
{
    Release();
}

void RowArena::FillNextStep() noexcept
{
    // The fast path now runs to a step further, and the step after that one
    // is asked to be faulted in.
    end_ += std::min(kFillStep, static_cast<std::size_t>(chunkEnd_ - end_));
    if (end_ < chunkEnd_)
        filler_.Fill(end_, std::min(kFillStep, static_cast<std::size_t>(chunkEnd_ - end_)));
}

unsigned char* RowArena::AllocateBeyondMark(std::size_t size)
{
    // A block that fits the chunk but passes the fill mark moves the mark on.
    while (static_cast<std::size_t>(chunkEnd_ - next_) >= size) {
        if (static_cast<std::size_t>(end_ - next_) >= size) {
            unsigned char* block = next_;
            next_ += size;
            return block;
        }
        FillNextStep();
    }
    return AllocateInNewChunk(size);
}

unsigned char* RowArena::AllocateInNewChunk(std::size_t size)
{
    if (nextChunk_ == 0)
        nextChunk_ = kFirstChunk;
    // A block that would take a large part of a chunk is better alone.
    if (size > nextChunk_ / 8 && size > kLargestChunk / 8)
        return nullptr;
    Chunk chunk;
    chunk.length = nextChunk_;
    while (chunk.length < size)
        chunk.length *= 2;
    if (chunk.length >= kHugePage) {
        // A chunk on huge-page bounds, so that the kernel can back it
        // with huge pages: far fewer page faults for a large table.
        const std::size_t mapping = chunk.length + kHugePage;
        void* memory = mmap(nullptr, mapping, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) {
            const auto base = reinterpret_cast<std::uintptr_t>(memory);
            const std::uintptr_t aligned = (base + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
            if (aligned > base)
                munmap(memory, aligned - base);
            const std::uintptr_t tail = aligned + chunk.length;
            if (base + mapping > tail)
                munmap(reinterpret_cast<void*>(tail), base + mapping - tail);
            chunk.memory = reinterpret_cast<void*>(aligned);
            chunk.mapped = true;
#ifdef MADV_HUGEPAGE
            madvise(chunk.memory, chunk.length, MADV_HUGEPAGE);
#endif
        }
    }
    if (!chunk.memory)
        chunk.memory = std::malloc(chunk.length);
    if (!chunk.memory)
        throw std::bad_alloc();
    if (!chunks_.empty())
        chunks_.back().used =
            static_cast<std::size_t>(next_ - static_cast<unsigned char*>(chunks_.back().memory));
    chunks_.push_back(chunk);
    next_ = static_cast<unsigned char*>(chunk.memory);
    chunkEnd_ = next_ + chunk.length;
    if (chunk.mapped) {
        // The blocks written into the first step fault it in themselves;
        // the filler is a step ahead of them from the start.
        end_ = next_;
        FillNextStep();
    } else {
        end_ = chunkEnd_;
    }
    nextChunk_ = std::min(std::max(nextChunk_, chunk.length) * 2, kLargestChunk);
    return AllocateBeyondMark(size);
}

void RowArena::Release() noexcept
{
    // A reference left to a block here would read freed memory later.
    assert(LiveBlocks() == 0);
    filler_.Forget();
    for (const Chunk& chunk : chunks_) {
        if (chunk.mapped)
            munmap(chunk.memory, chunk.length);
        else
            std::free(chunk.memory);
    }
    chunks_.clear();
    next_ = end_ = chunkEnd_ = nullptr;
    nextChunk_ = 0;
}

std::size_t RowArena::ChunkBytes() const noexcept
{
    std::size_t total = 0;
    for (const Chunk& chunk : chunks_)
        total += chunk.length;
    return total;
}

std::size_t RowArena::LiveBlocks() const noexcept
{
    // The blocks lie one after the other in each chunk, each as long as its
    // layout says.
    std::size_t live = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        const auto* p = static_cast<const unsigned char*>(chunks_[i].memory);
        const unsigned char* end = i + 1 < chunks_.size() ? p + chunks_[i].used : next_;
        while (p < end) {
            if (rowblock::Load32(p + rowblock::kRefsOffset) != 0)
                ++live;
            p += rowblock::BlockBytes(p);
        }
    }
    return live;
}

}  // namespace pe
