// Cost of opening the playlist on a large table: ZQuery1 opened and every row
// read through RecordCount (what the grid asks for when it sizes its scroll
// bar), next to the floor, a plain C loop over the same SELECT on the same file
// that steps every row and reads every value without keeping it. Also the
// memory the rows take (peak of a fresh process for each, the floor with the
// same page cache) against the payload of the table, and the time to walk
// all rows with Next once they are in memory.
//
// Usage: query_open_bench [database-file] [rounds]
// The file is created with 1,000,000 rows when it does not exist.
#include "bench_playlist.h"
#include "data/PlaylistQueryFixture.h"
#include "data/dataset/TField.h"
#include "data/dataset/TZQuery.h"
#include "data/engine/DriverManager.h"
#include "data/engine/EngineAccess.h"
#include "data/engine/TZConnection.h"
#include "support/ChildProcess.h"

#include <sqlite3.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRows = bench::kPlaylistRows;
const char* const kDefaultPath = "/tmp/playlistedit_query_open_bench.db";
const char* const kFieldNames[] = {"PLID", "ATitel", "APfad", "ARegist", "AOpenv", "Af1",
                                   "Af2",  "Af3",    "Af4",   "Af5",     "Af6"};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of this process, system time (page faults) included: less
// disturbed than the wall clock by other work on the machine.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Payload {
    long long rows = 0;
    long long bytes = 0;  // text bytes + 8 per integer
};

Payload MeasurePayload(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::string sql = "SELECT count(*), sum(CASE WHEN PLID IS NULL THEN 0 ELSE 8 END)";
    for (int c = 1; c < 11; ++c)
        sql += std::string(" + coalesce(sum(length(CAST(") + kFieldNames[c] + " AS BLOB))), 0)";
    sql += " FROM PLIst";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    Payload payload;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        payload.rows = sqlite3_column_int64(stmt, 0);
        payload.bytes = sqlite3_column_int64(stmt, 1);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return payload;
}

// ZQuery1 as the window builds it: connection, query, eleven field objects,
// data source; connected, the query not yet open.
using Program = pe::test::PlaylistQuery;

int CountEngineEvent(unsigned, void* context, void*, void*)
{
    ++*static_cast<long long*>(context);
    return 0;
}

// The peak resident size of this process image in kilobytes (VmHWM: counted
// from the exec, unlike the rusage figure, which keeps the forking parent's).
long PeakKb()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kb = std::atol(line + 6);
    }
    std::fclose(status);
    return kb;
}

// Runs this program again in a fresh process for one memory measurement and
// returns the peak resident size of that process in kilobytes.
long PeakOfChild(const char* self, const char* mode, const std::string& path)
{
    const std::string text = pe::test::OutputOfProgram({self, mode, path});
    if (text.empty())
        throw std::runtime_error(std::string("the measuring process failed: ") + mode);
    return std::atol(text.c_str());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The figures a measuring process printed, separated by blanks.
std::vector<double> FiguresOf(const std::string& text, std::size_t count)
{
    std::vector<double> values;
    const char* at = text.c_str();
    for (std::size_t i = 0; i < count; ++i) {
        char* end = nullptr;
        values.push_back(std::strtod(at, &end));
        if (end == at)
            throw std::runtime_error("a measuring process failed: " + text);
        at = end;
    }
    return values;
}

// The floor once: wall and processor seconds.
std::string TimeFloor(const std::string& path)
{
    const auto start = Clock::now();
    const double cpu = CpuSeconds();
    bench::ReadWithPlainLoop(path);
    const double cpuUsed = CpuSeconds() - cpu;
    return std::to_string(SecondsSince(start)) + " " + std::to_string(cpuUsed);
}

// ZQuery1 opened and every row read, then a walk over the rows in memory:
// wall and processor seconds of the open, wall seconds of the walk, the rows
// and the engine calls the walk made.
std::string TimeOpen(const std::string& path)
{
    Program program(path, false);
    auto start = Clock::now();
    const double cpu = CpuSeconds();
    program.query->Open();
    const int rows = program.query->RecordCount();
    const double openCpu = CpuSeconds() - cpu;
    const double openTime = SecondsSince(start);

    long long events = 0;
    sqlite3_trace_v2(pe::EngineAccess::Handle(*program.connection), SQLITE_TRACE_STMT | SQLITE_TRACE_ROW,
                     CountEngineEvent, &events);
    start = Clock::now();
    program.query->First();
    while (!program.query->Eof())
        program.query->Next();
    const double walkTime = SecondsSince(start);
    sqlite3_trace_v2(pe::EngineAccess::Handle(*program.connection), 0, nullptr, nullptr);
    return std::to_string(openTime) + " " + std::to_string(openCpu) + " " + std::to_string(walkTime) + " " +
           std::to_string(rows) + " " + std::to_string(events);
}

int Child(const std::string& mode, const std::string& path)
{
    // The results only have to be used so that nothing is left out.
    long long used = 0;
    if (mode == "--child-floor") {
        used = static_cast<long long>(bench::ReadWithPlainLoop(path) % 2);
    } else if (mode == "--child-baseline") {
        Program program(path, false);  // everything but the query's rows
    } else {
        Program program(path, false);
        program.query->Open();
        used = program.query->RecordCount() % 2;
    }
    std::printf("%ld\n", PeakKb() + static_cast<long>(used * 0));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 3 && std::strncmp(argv[1], "--child-", 8) == 0)
            return Child(argv[1], argv[2]);

        const std::string path = argc > 1 ? argv[1] : kDefaultPath;
        const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
        if (!std::filesystem::exists(path)) {
            std::printf("creating %s with %d rows ...\n", path.c_str(), kRows);
            const auto start = Clock::now();
            bench::CreatePlaylist(path);
            std::printf("created in %.1f s\n", SecondsSince(start));
        }
        const Payload payload = MeasurePayload(path);
        std::printf("table: %lld rows, payload %.1f MB (text bytes + 8 per integer)\n\n", payload.rows,
                    static_cast<double>(payload.bytes) / 1e6);

        // Time, the two alternated after a warm-up of the file cache. Each
        // run is a fresh process, as a user's start is: a process that has
        // once run a second thread (the program's page filler) pays for it
        // in every lock and heap call after, which would slow a floor run
        // made in it.
        bench::ReadWithPlainLoop(path);
        std::vector<double> floorTimes, openTimes, walkTimes, floorCpu, openCpu;
        long long walkEvents = 0;
        int counted = 0;
        for (int round = 0; round < rounds; ++round) {
            const std::vector<double> floor =
                FiguresOf(pe::test::InChild([&] { return TimeFloor(path); }), 2);
            floorTimes.push_back(floor[0]);
            floorCpu.push_back(floor[1]);
            const std::vector<double> open = FiguresOf(pe::test::InChild([&] { return TimeOpen(path); }), 5);
            openTimes.push_back(open[0]);
            openCpu.push_back(open[1]);
            walkTimes.push_back(open[2]);
            counted = static_cast<int>(open[3]);
            walkEvents += static_cast<long long>(open[4]);
        }
        const double floorTime = Median(floorTimes);
        const double openTime = Median(openTimes);
        std::printf("%-46s %10s %10s %10s %10s\n", "time (median of rounds)", "wall s", "ratio", "cpu s",
                    "ratio");
        std::printf("%-46s %10.3f %10s %10.3f %10s\n", "floor: plain loop, step + read every value",
                    floorTime, "1.00", Median(floorCpu), "1.00");
        std::printf("%-46s %10.3f %10.2f %10.3f %10.2f   (target <= 1.25)\n", "ZQuery1: Open + RecordCount",
                    openTime, openTime / floorTime, Median(openCpu), Median(openCpu) / Median(floorCpu));
        std::printf("%-46s %10.3f %10s %10s %10s   (%d rows, %lld engine calls)\n",
                    "walk all rows with Next, in memory", Median(walkTimes), "", "", "", counted, walkEvents);

        // Memory: peak of a fresh process each.
        const long floorKb = PeakOfChild(argv[0], "--child-floor", path);
        const long baseKb = PeakOfChild(argv[0], "--child-baseline", path);
        const long queryKb = PeakOfChild(argv[0], "--child-query", path);
        const double rows = static_cast<double>(payload.rows);
        const double limit = static_cast<double>(payload.bytes) + 32.0 * rows;
        const double delta = static_cast<double>(queryKb - floorKb) * 1024.0;
        std::printf("\n%-46s %10s\n", "memory (peak resident size)", "MB");
        std::printf("%-46s %10.1f\n", "floor: plain loop", static_cast<double>(floorKb) / 1024.0);
        std::printf("%-46s %10.1f\n", "program components, query closed",
                    static_cast<double>(baseKb) / 1024.0);
        std::printf("%-46s %10.1f\n", "ZQuery1 with every row read", static_cast<double>(queryKb) / 1024.0);
        std::printf("%-46s %10.1f   (%.1f bytes per row)\n", "difference to the floor", delta / 1e6,
                    delta / rows);
        std::printf("%-46s %10.1f   (payload + 32 bytes per row)\n", "target", limit / 1e6);
        std::printf("%-46s %10.2f\n", "difference / payload", delta / static_cast<double>(payload.bytes));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "query_open_bench: %s\n", error.what());
        return 1;
    }
}
