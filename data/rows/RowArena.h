// Memory for the blocks of the rows read from the engine: large chunks handed
// out in order and given back all together when the store is cleared, so that
// reading a large table costs neither a heap allocation per row nor a page
// fault per few rows. A block from here is never freed on its own: it is
// returned when its last reference goes (its reference count drops to 0),
// and every block must have been returned when the arena releases its chunks.
// The large chunks are faulted in a step ahead of the blocks being written,
// beside them (PageFiller).
#pragma once

#include "data/rows/PageFiller.h"

#include <cstddef>
#include <vector>

namespace pe {

class RowArena {
public:
    RowArena() = default;
    ~RowArena();
    RowArena(const RowArena&) = delete;
    RowArena& operator=(const RowArena&) = delete;
    // Null when the size is better served by the heap. Inline: it runs once
    // per row read.
    unsigned char* Allocate(std::size_t size)
    {
        // Blocks are read with memcpy only: they need no alignment.
        if (static_cast<std::size_t>(end_ - next_) < size)
            return AllocateBeyondMark(size);
        unsigned char* block = next_;
        next_ += size;
        return block;
    }
    // Gives every chunk back; asserts that no block is still referenced.
    void Release() noexcept;
    std::size_t ChunkBytes() const noexcept;
    // How many blocks handed out are still referenced (walks every block).
    std::size_t LiveBlocks() const noexcept;

private:
    struct Chunk {
        void* memory = nullptr;
        std::size_t length = 0;
        std::size_t used = 0;  // bytes handed out, set when the next chunk begins
        bool mapped = false;
    };
    unsigned char* AllocateBeyondMark(std::size_t size);
    unsigned char* AllocateInNewChunk(std::size_t size);
    void FillNextStep() noexcept;
    std::vector<Chunk> chunks_;
    unsigned char* next_ = nullptr;
    // Where the fast path stops: the chunk's end, or before it the place
    // where the next step of the chunk is to be faulted in.
    unsigned char* end_ = nullptr;
    unsigned char* chunkEnd_ = nullptr;  // the filler is a step past end_
    PageFiller filler_;
    std::size_t nextChunk_ = 0;
};

}  // namespace pe
