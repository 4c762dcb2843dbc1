#include "data/rows/PageFiller.h"

#include <sys/mman.h>

#include <cerrno>

namespace pe {

PageFiller::~PageFiller()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        ranges_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void PageFiller::Fill(void* begin, std::size_t length) noexcept
{
#ifdef MADV_POPULATE_WRITE
    // Any failure here (no memory, no thread) only means the pages fault in
    // as they are written.
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unsupported_ || stop_)
            return;
        if (!thread_.joinable())
            thread_ = std::thread(&PageFiller::Run, this);
        ranges_.push_back(Range{begin, length});
    } catch (...) {
        return;
    }
    wake_.notify_one();
#else
    (void)begin;
    (void)length;
#endif
}

void PageFiller::Forget() noexcept
{
    std::unique_lock<std::mutex> lock(mutex_);
    ranges_.clear();
    idle_.wait(lock, [this] { return !busy_; });
}

void PageFiller::Run() noexcept
{
#ifdef MADV_POPULATE_WRITE
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !ranges_.empty(); });
        if (stop_)
            return;
        const Range range = ranges_.front();
        ranges_.pop_front();
        busy_ = true;
        lock.unlock();
        // A kernel older than this advice says EINVAL: then nothing more is
        // asked of it. Any other failure (no memory now) leaves the pages to
        // fault in when written, which reports it the usual way.
        const bool refused = madvise(range.begin, range.length, MADV_POPULATE_WRITE) != 0 && errno == EINVAL;
        lock.lock();
        busy_ = false;
        if (refused) {
            unsupported_ = true;
            ranges_.clear();
        }
        idle_.notify_all();
    }
#endif
}

}  // namespace pe
