#include "data/rows/PageFiller.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace pe {
namespace {

class Mapping {
public:
    explicit Mapping(std::size_t length) : length_(length)
    {
        memory_ = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory_ == MAP_FAILED)
            memory_ = nullptr;
    }
    ~Mapping()
    {
        if (memory_)
            munmap(memory_, length_);
    }
    unsigned char* At(std::size_t offset) const { return static_cast<unsigned char*>(memory_) + offset; }
    // How many pages of the range are backed by memory.
    std::size_t Resident(std::size_t offset, std::size_t length) const
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        std::vector<unsigned char> flags((length + page - 1) / page);
        if (mincore(At(offset), length, flags.data()) != 0)
            return 0;
        std::size_t resident = 0;
        for (unsigned char flag : flags)
            resident += flag & 1;
        return resident;
    }
    bool Ok() const { return memory_ != nullptr; }

private:
    void* memory_ = nullptr;
    std::size_t length_;
};

bool KernelFillsPages()
{
#ifdef MADV_POPULATE_WRITE
    Mapping probe(4096);
    return probe.Ok() && madvise(probe.At(0), 4096, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

constexpr std::size_t kMiB = 1024 * 1024;

// The range asked for is backed by memory without being written, and
// nothing else of the mapping is.
TEST(PageFillerTest, FaultsInTheRangeAskedForOnly)
{
    if (!KernelFillsPages())
        GTEST_SKIP() << "this kernel cannot fault pages in ahead (MADV_POPULATE_WRITE)";
    Mapping mapping(8 * kMiB);
    ASSERT_TRUE(mapping.Ok());
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    PageFiller filler;
    filler.Fill(mapping.At(4 * kMiB), 4 * kMiB);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (mapping.Resident(4 * kMiB, 4 * kMiB) < 4 * kMiB / page &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(mapping.Resident(4 * kMiB, 4 * kMiB), 4 * kMiB / page);
    EXPECT_EQ(mapping.Resident(0, 4 * kMiB), 0u);
    for (std::size_t i = 4 * kMiB; i < 8 * kMiB; i += page)
        ASSERT_EQ(*mapping.At(i), 0) << "at " << i;
}

// The owner writes into ranges while they are being filled: every byte it
// wrote is there afterwards.
TEST(PageFillerTest, WritesMadeWhileFillingAreKept)
{
    constexpr std::size_t length = 64 * kMiB;
    Mapping mapping(length);
    ASSERT_TRUE(mapping.Ok());
    {
        PageFiller filler;
        for (std::size_t step = 0; step < length; step += 2 * kMiB)
            filler.Fill(mapping.At(step), 2 * kMiB);
        for (std::size_t i = 0; i < length; i += 512)
            *mapping.At(i) = static_cast<unsigned char>(i / 512 * 7 + 1);
        filler.Forget();
    }
    for (std::size_t i = 0; i < length; i += 512)
        ASSERT_EQ(*mapping.At(i), static_cast<unsigned char>(i / 512 * 7 + 1)) << "at " << i;
}

// Forget drops what was not begun: the memory can be unmapped right after
// it while ranges were still waiting, and the filler works on afterwards.
TEST(PageFillerTest, ForgetLetsTheMemoryGo)
{
    PageFiller filler;
    for (int round = 0; round < 20; ++round) {
        auto mapping = std::make_unique<Mapping>(16 * kMiB);
        ASSERT_TRUE(mapping->Ok());
        for (std::size_t step = 0; step < 16 * kMiB; step += kMiB)
            filler.Fill(mapping->At(step), kMiB);
        filler.Forget();
        mapping.reset();
    }
    Mapping last(kMiB);
    ASSERT_TRUE(last.Ok());
    filler.Fill(last.At(0), kMiB);
    *last.At(kMiB - 1) = 9;
    filler.Forget();
    EXPECT_EQ(*last.At(kMiB - 1), 9);
}

}  // namespace
}  // namespace pe
