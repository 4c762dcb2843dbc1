// Faults in memory ahead of where it will be written, on a thread of its own,
// so that the kernel's work for fresh pages (finding them, clearing them)
// runs beside the reading of rows instead of inside it. The thread only asks
// the kernel to back the pages (madvise MADV_POPULATE_WRITE): it never reads
// or writes the memory, so the owner may write into a range while it is being
// filled. Where the kernel cannot do that, nothing is filled and the owner's
// own writes fault the pages in as before.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace pe {

class PageFiller {
public:
    PageFiller() = default;
    ~PageFiller();
    PageFiller(const PageFiller&) = delete;
    PageFiller& operator=(const PageFiller&) = delete;

    // Asks for the range to be faulted in; returns at once. Ranges are filled
    // in the order asked. The range must stay mapped until Forget() returns.
    void Fill(void* begin, std::size_t length) noexcept;
    // Drops the ranges not begun and waits for the one being filled: after
    // it, the filler touches no memory asked for before.
    void Forget() noexcept;

private:
    struct Range {
        void* begin;
        std::size_t length;
    };
    void Run() noexcept;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Range> ranges_;
    bool busy_ = false;
    bool stop_ = false;
    bool unsupported_ = false;
    std::thread thread_;
};

}  // namespace pe
