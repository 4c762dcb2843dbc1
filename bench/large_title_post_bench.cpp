// Cost of a post that changes one small column (APfad) of a row holding a
// very large title: time and added peak memory of the post through ZQuery1,
// against the engine's own UPDATE of the same column sent directly.
// The engine itself must read and rewrite the whole record, title included;
// what the program adds on top of that is the figure that matters, and it
// should not grow with the title.
//
//   large_title_post_bench [title size in MB (10^6 bytes), default 64] [rounds, default 3] [folder]
//
// Each measurement runs in a process of its own that first opens ZQuery1 on
// the file the way the program does; the peak is the growth of the resident
// set (VmHWM, reset just before the measured step) over what the process
// held right before it. The file lies in /dev/shm unless a folder is given.
#include "bench_playlist.h"
#include "data/PlaylistQueryFixture.h"
#include "data/dataset/TField.h"
#include "data/dataset/TZQuery.h"
#include "data/engine/DriverManager.h"
#include "data/engine/EngineAccess.h"
#include "support/ChildProcess.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bench::Exec;

// PLIst with three rows; the first holds a title of titleBytes bytes.
void CreatePlaylist(const std::string& path, std::size_t titleBytes)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + path);
    Exec(db,
         "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, "
         "Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT)");
    Exec(db, "INSERT INTO PLIst (PLID, ATitel, APfad) VALUES (2, 'Title 2', '/music/2.mp3'), "
             "(3, 'Title 3', '/music/3.mp3')");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO PLIst (PLID, ATitel, APfad) VALUES (1, ?, '/music/1.mp3')", -1,
                       &insert, nullptr);
    {
        std::string title(titleBytes, 't');
        sqlite3_bind_text64(insert, 1, title.data(), title.size(), SQLITE_STATIC, SQLITE_UTF8);
        const int rc = sqlite3_step(insert);
        sqlite3_finalize(insert);
        if (rc != SQLITE_DONE) {
            std::string message = sqlite3_errmsg(db);
            sqlite3_close(db);
            throw std::runtime_error(message);
        }
    }
    sqlite3_close(db);
}

// A line of /proc/self/status in kB.
long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':')
            return std::strtol(line.c_str() + length + 1, nullptr, 10);
    return -1;
}

// Sets the peak of the resident set back to what is resident now.
void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

struct Figures {
    double seconds = 0;
    double addedMb = 0;  // peak growth over what was resident before the step
};

template <typename Step> Figures Measure(Step&& step)
{
    ResetPeak();
    const long before = StatusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    step();
    Figures figures;
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.addedMb = static_cast<double>(StatusKb("VmHWM") - before) / 1024.0;
    return figures;
}

// The engine alone: ZQuery1 open on the file as for the post (so that the
// process holds the same rows and the same heap), then the UPDATE the
// program sends, in the same savepoint, run on the query's own connection.
Figures PlainUpdate(const std::string& path, int round)
{
    pe::RegisterDatabaseDrivers();
    pe::test::PlaylistQuery data(path);
    if (data.query->FieldByName("PLID")->AsLargeInt() != 1)
        throw std::runtime_error("dataset: the large row is not the first");
    sqlite3* db = pe::EngineAccess::Handle(*data.connection);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE OR ABORT main.\"PLIst\" SET \"APfad\"=? WHERE \"PLID\"=?", -1, &update,
                       nullptr);
    const std::string folder = "/music/plain-" + std::to_string(round) + ".mp3";
    const Figures figures = Measure([&] {
        Exec(db, "SAVEPOINT writeback");
        sqlite3_bind_text(update, 1, folder.data(), static_cast<int>(folder.size()), SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, 1);
        const int rc = sqlite3_step(update);
        if (rc != SQLITE_DONE || sqlite3_changes(db) != 1)
            throw std::runtime_error(std::string("plain update: ") + sqlite3_errmsg(db));
        sqlite3_reset(update);
        Exec(db, "RELEASE writeback");
    });
    sqlite3_finalize(update);
    data.form->DestroyComponents();
    return figures;
}

// The program: ZQuery1 open on the file (the large row read into the row
// store), then Edit, a new APfad and Post on that row.
Figures DataSetPost(const std::string& path, int round)
{
    pe::RegisterDatabaseDrivers();
    pe::test::PlaylistQuery data(path);
    pe::TZQuery* query = data.query;
    pe::TField* folder = query->FieldByName("APfad");
    if (query->FieldByName("PLID")->AsLargeInt() != 1)
        throw std::runtime_error("dataset: the large row is not the first");
    const std::string value = "/music/dataset-" + std::to_string(round) + ".mp3";
    const Figures figures = Measure([&] {
        query->Edit();
        folder->SetAsString(value);
        query->Post();
    });
    data.form->DestroyComponents();
    return figures;
}

// Runs one measurement in a child process and hands its figures back.
template <typename Run> Figures InChild(Run&& run)
{
    const std::string bytes = pe::test::InChild([&] {
        const Figures figures = run();
        return std::string(reinterpret_cast<const char*>(&figures), sizeof figures);
    });
    if (bytes.size() != sizeof(Figures))
        throw std::runtime_error("a measurement failed: " + bytes);
    Figures figures;
    std::memcpy(&figures, bytes.data(), sizeof figures);
    return figures;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const long megabytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 64;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string base = argc > 3 ? argv[3] : "/dev/shm";
    if (megabytes <= 0 || megabytes > 999) {
        std::fprintf(stderr, "usage: %s [title size in MB, 1 to 999] [rounds] [folder]\n", argv[0]);
        return 2;
    }
    const std::size_t titleBytes = static_cast<std::size_t>(megabytes) * 1000000;
    std::string pattern = base + "/playlistedit-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = pattern;
    const std::string path = folder + "/playlist.db";
    int status = 0;
    try {
        CreatePlaylist(path, titleBytes);
        std::vector<double> plainSeconds, plainMb, postSeconds, postMb;
        for (int round = 0; round < rounds; ++round) {
            const Figures plain = InChild([&] { return PlainUpdate(path, round); });
            const Figures post = InChild([&] { return DataSetPost(path, round); });
            plainSeconds.push_back(plain.seconds);
            plainMb.push_back(plain.addedMb);
            postSeconds.push_back(post.seconds);
            postMb.push_back(post.addedMb);
        }
        const double titleMb = static_cast<double>(titleBytes) / (1024.0 * 1024.0);
        std::printf(
            "post of a changed APfad on a row with a title of %ld MB (%.1f MiB), %d rounds, file in %s\n",
            megabytes, titleMb, rounds, folder.c_str());
        std::printf("%-32s %10s %18s\n", "median", "time", "added peak memory");
        std::printf("%-32s %9.3fs %14.1f MiB\n", "engine alone (plain UPDATE)", Median(plainSeconds),
                    Median(plainMb));
        std::printf("%-32s %9.3fs %14.1f MiB\n", "ZQuery1: Edit, APfad, Post", Median(postSeconds),
                    Median(postMb));
        const double ownSeconds = Median(postSeconds) - Median(plainSeconds);
        const double ownMb = Median(postMb) - Median(plainMb);
        std::printf("%-32s %9.3fs %14.1f MiB  (%.2f %% of the untouched title)\n", "the program's own share",
                    ownSeconds, ownMb, 100.0 * ownMb / titleMb);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "large_title_post_bench: %s\n", e.what());
        status = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
