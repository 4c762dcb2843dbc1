// Start-up of the real program on a 1,000,000-row playlist: the time from
// starting playlistedit until its window is mapped, painted and the process
// is idle, next to the sum of two floors measured in the same run:
//   1. the plain C read loop (open without the connection's mutex, "SELECT *
//      FROM PLIst", step every row, read every value without keeping it),
//      timed in a fresh process;
//   2. a bare GTK 2 program that shows one empty window (bare_gtk_window),
//      measured exactly like the program.
// "Idle": after the window is mapped, the processor time of the process (its
// CPU-time clock, every thread, to the nanosecond) is sampled every few
// milliseconds; the process counts as idle once, for kSettle, no sample has
// shown more than a trace of work (kBusyNs, far below one paint) and the
// process was never seen running or waiting for a processor. The time of the
// last busy sample is the start-up time: the settle wait itself is not
// counted. Peak memory is the process's VmHWM read while it is idle, and the
// rusage maximum after it ended (that one includes the shutdown). Each
// process is then closed through the window manager's delete message, as a
// user closing the window would.
//
// With --callgrind the instructions are counted too (valgrind's callgrind,
// noise-free where wall times on a shared machine are not): the program from
// launch until its window is shown and the process idle, then closed as
// above, and the read loop in a process of its own; their ratio is the
// figure against the target. The callgrind files are kept for
// callgrind_annotate.
//
// The program opens the database configured at build time; this benchmark is
// built in the same build and reads that same path. Start it on a display
// nobody else uses (bench/startup_bench.sh builds everything and starts a
// private virtual X server).
//
// Usage: startup_bench [--create] [--program PATH] [--callgrind] [rounds]
//   --create     create the configured file with 1,000,000 rows when it is missing
//   --program    measure another build of playlistedit (same database path)
//   --callgrind  count instructions as well; rounds 0 then counts only
#include "bench_playlist.h"
#include "support/ChildProcess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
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
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef STARTUP_BENCH_PROGRAM
#error "STARTUP_BENCH_PROGRAM (path of playlistedit) is set by the build"
#endif
#ifndef STARTUP_BENCH_BARE_WINDOW
#error "STARTUP_BENCH_BARE_WINDOW (path of bare_gtk_window) is set by the build"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kSettle = 200ms;           // no work for this long: idle
constexpr auto kSample = 2ms;             // processor time sampled this often
constexpr std::int64_t kBusyNs = 300000;  // more than 0.3 ms in one sample: still working
constexpr auto kMapTimeout = 180s;
constexpr auto kExitTimeout = 60s;
constexpr auto kCallgrindTimeout = 1200s;  // map and exit under callgrind

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Processor time of the whole process (every thread, to the nanosecond, the
// running slice included), or -1 once the process is gone.
std::int64_t ProcessCpuNs(pid_t pid)
{
    clockid_t clock;
    timespec now{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0)
        return -1;
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// True while the process is running or waiting for a processor (state R).
bool IsRunnable(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return false;
    char text[512];
    const std::size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    const char* end = std::strrchr(text, ')');  // after the command name, which may hold anything
    return end && end[1] == ' ' && end[2] == 'R';
}

// Processor time of this process, system time (page faults) included.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A "Vm...:" line of /proc/<pid>/status in kilobytes, -1 when absent.
long StatusKb(pid_t pid, const char* key)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    std::FILE* status = std::fopen(path.c_str(), "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    const std::size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':')
            kb = std::atol(line + keyLength + 1);
    }
    std::fclose(status);
    return kb;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Min(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// ---- floor 1: the plain read loop, in a fresh process ----------------------

int FloorLoopChild(const std::string& path)
{
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    const std::uint64_t sum = bench::ReadWithPlainLoop(path, bench::kNoMutexOpen);
    const double cpu = CpuSeconds() - cpuStart;
    const double seconds = Seconds(Clock::now() - start);
    std::printf("%.6f %.6f %ld %d\n", seconds, cpu, StatusKb(getpid(), "VmHWM"), static_cast<int>(sum % 2));
    return 0;
}

struct LoopResult {
    double seconds = 0;
    double cpu = 0;
    long peakKb = 0;
};

LoopResult RunFloorLoop(const std::string& self, const std::string& path)
{
    const std::string text = pe::test::OutputOfProgram({self, "--floor-loop", path});
    LoopResult result;
    if (std::sscanf(text.c_str(), "%lf %lf %ld", &result.seconds, &result.cpu, &result.peakKb) != 3)
        throw std::runtime_error("the read loop process failed");
    return result;
}

// ---- the windowed programs ---------------------------------------------------

struct WindowResult {
    double mapped = 0;        // start until the window is mapped, seconds
    double gridPainted = -1;  // start until the grid shows in the window, seconds
    double idle = 0;          // start until the last work after mapping, seconds
    double cpu = 0;           // processor time the process had used when idle, seconds
    double shutdown = 0;      // close message until the process ended, seconds
    long hwmKb = 0;           // VmHWM while idle
    long maxRssKb = 0;        // rusage maximum after the end
    int distinctColours = 0;
};

// A rectangle in window coordinates.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

// A vertical line of pixels through the grid's title row and first rows (the
// grid lies at 144,88, 640 x 104 in the window): one colour until the grid is
// painted, several after.
constexpr Area kGridProbe{170, 88, 1, 104};

class XServer {
public:
    XServer()
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            throw std::runtime_error("cannot open the X display (DISPLAY unset?)");
        root_ = DefaultRootWindow(display_);
        XSelectInput(display_, root_, SubstructureNotifyMask);
        // A window that went away between two requests is no reason to stop.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
        protocolsAtom_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSync(display_, False);
    }
    ~XServer() { XCloseDisplay(display_); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Forgets the events of earlier runs.
    void Drain()
    {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

    // Waits until a top-level window of `pid` titled `title` is mapped;
    // returns it, or 0 when the process ended or the time ran out.
    Window WaitForMap(pid_t pid, const char* title, Clock::time_point deadline)
    {
        while (Clock::now() < deadline) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MapNotify && !event.xmap.override_redirect &&
                    IsWindowOf(event.xmap.window, pid, title))
                    return event.xmap.window;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                throw std::runtime_error(std::string("the process ended before its window was shown: ") +
                                         DescribeStatus(status));
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, 5);
        }
        return 0;
    }

    void Close(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocolsAtom_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(deleteAtom_);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

    // The number of different pixel values in a part of the window (the
    // whole window when `area` is empty), sampled every `step` pixels; only
    // the part on the screen can be read.
    int DistinctColours(Window window, Area area = {}, int step = 1)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes))
            return 0;
        if (area.width <= 0 || area.height <= 0)
            area = {0, 0, attributes.width, attributes.height};
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, root_, area.x, area.y, &left, &top, &child);
        const int width = std::min(area.width, DisplayWidth(display_, DefaultScreen(display_)) - left);
        const int height = std::min(area.height, DisplayHeight(display_, DefaultScreen(display_)) - top);
        if (left < 0 || top < 0 || width <= 0 || height <= 0)
            return 0;
        XImage* image = XGetImage(display_, window, area.x, area.y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            return 0;
        std::set<unsigned long> colours;
        for (int y = 0; y < height; y += step)
            for (int x = 0; x < width; x += step)
                colours.insert(XGetPixel(image, x, y));
        XDestroyImage(image);
        return static_cast<int>(colours.size());
    }

    static std::string DescribeStatus(int status)
    {
        if (WIFEXITED(status))
            return "exit status " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status))
            return "signal " + std::to_string(WTERMSIG(status));
        return "status " + std::to_string(status);
    }

private:
    bool IsWindowOf(Window window, pid_t pid, const char* title)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool match = false;
        if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 32 && count == 1)
            match = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        if (data)
            XFree(data);
        if (!match)
            return false;
        char* name = nullptr;
        match = XFetchName(display_, window, &name) && name && std::strcmp(name, title) == 0;
        if (name)
            XFree(name);
        return match;
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    Atom pidAtom_ = None, protocolsAtom_ = None, deleteAtom_ = None;
};

// Starts the command (a program and its arguments), waits for its window
// `title` and for the process to be idle, then closes the window and waits
// for the end. With `gridProbe` the first time the grid shows in the window
// is taken too.
WindowResult RunWindowed(XServer& x, const std::vector<std::string>& command, const char* title,
                         bool gridProbe, bool checkPaint = false, Clock::duration timeout = kMapTimeout,
                         Clock::duration exitTimeout = kExitTimeout)
{
    const char* program = command.front().c_str();
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    x.Drain();
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        execvp(program, arguments.data());
        _exit(127);
    }
    WindowResult result;
    const Window window = x.WaitForMap(pid, title, start + timeout);
    const auto mapped = Clock::now();
    if (!window) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        throw std::runtime_error(std::string(program) + ": no window titled \"" + title + "\" was shown");
    }
    result.mapped = Seconds(mapped - start);

    // Settle: the time of the last sample that showed real work.
    auto lastBusy = mapped;
    std::int64_t previous = ProcessCpuNs(pid);
    std::int64_t cpu = previous;
    bool gridSeen = !gridProbe;
    while (Clock::now() - lastBusy < kSettle) {
        std::this_thread::sleep_for(kSample);
        if (!gridSeen && x.DistinctColours(window, kGridProbe) > 1) {
            gridSeen = true;
            result.gridPainted = Seconds(Clock::now() - start);
        }
        cpu = ProcessCpuNs(pid);
        if (cpu < 0)
            throw std::runtime_error(std::string(program) + " ended while starting");
        const auto now = Clock::now();
        if (cpu - previous > kBusyNs || IsRunnable(pid))
            lastBusy = now;
        previous = cpu;
    }
    if (!gridSeen && x.DistinctColours(window, kGridProbe) > 1)
        result.gridPainted = Seconds(Clock::now() - start);
    result.idle = Seconds(lastBusy - start);
    result.cpu = static_cast<double>(cpu) / 1e9;
    result.hwmKb = StatusKb(pid, "VmHWM");
    if (checkPaint)
        result.distinctColours = x.DistinctColours(window, {}, 2);

    const auto closing = Clock::now();
    x.Close(window);
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t ended = wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid)
            break;
        if (Clock::now() - closing > exitTimeout) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            throw std::runtime_error(std::string(program) + " did not end after its window was closed");
        }
        std::this_thread::sleep_for(1ms);
    }
    result.shutdown = Seconds(Clock::now() - closing);
    result.maxRssKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(std::string(program) + " ended with " + XServer::DescribeStatus(status));
    return result;
}

// ---- instructions, counted by callgrind ------------------------------------

std::vector<std::string> CallgrindCommand(const std::string& outFile)
{
    return {"valgrind", "-q", "--tool=callgrind", "--callgrind-out-file=" + outFile};
}

// The instructions counted in a callgrind output file (its "totals:" or
// "summary:" line), -1 when there is none.
double CallgrindTotal(const std::string& outFile)
{
    std::FILE* file = std::fopen(outFile.c_str(), "r");
    if (!file)
        return -1;
    char line[512];
    double total = -1;
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "totals:", 7) == 0)
            total = std::atof(line + 7);
        else if (std::strncmp(line, "summary:", 8) == 0 && total < 0)
            total = std::atof(line + 8);
    }
    std::fclose(file);
    return total;
}

// Runs a command to its end with its output thrown away; true when it ended
// with status 0.
bool RunQuietly(const std::vector<std::string>& command)
{
    return pe::test::RunProgram(command) == 0;
}

// Counts the instructions of the program from launch until its window is
// shown and the process idle, then closed; of the bare window likewise; and
// of the read loop in a process of its own. Prints them and their ratio.
void CountInstructions(XServer& x, const std::string& self, const char* program, const char* bare,
                       const std::string& database)
{
    if (!RunQuietly({"valgrind", "--version"})) {
        std::printf("\ninstructions: valgrind not found, not counted\n");
        return;
    }
    const std::string folder =
        std::filesystem::temp_directory_path() / ("startup_bench_callgrind." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string loopOut = folder + "/callgrind.loop";
    const std::string bareOut = folder + "/callgrind.bare";
    const std::string programOut = folder + "/callgrind.playlistedit";

    std::vector<std::string> loop = CallgrindCommand(loopOut);
    loop.insert(loop.end(), {self, "--floor-loop", database});
    if (!RunQuietly(loop))
        throw std::runtime_error("the read loop failed under callgrind");
    std::vector<std::string> window = CallgrindCommand(bareOut);
    window.push_back(bare);
    RunWindowed(x, window, "bare GTK window", false, false, kCallgrindTimeout, kCallgrindTimeout);
    std::vector<std::string> command = CallgrindCommand(programOut);
    command.push_back(program);
    RunWindowed(x, command, "Form1", false, false, kCallgrindTimeout, kCallgrindTimeout);

    const double loopIr = CallgrindTotal(loopOut);
    const double bareIr = CallgrindTotal(bareOut);
    const double programIr = CallgrindTotal(programOut);
    if (loopIr <= 0 || bareIr <= 0 || programIr <= 0)
        throw std::runtime_error("no instruction count in the callgrind files in " + folder);
    std::printf("\n  %-58s %12s\n", "instructions (callgrind), launch to idle, then closed", "billions");
    std::printf("  %-58s %12.3f\n", "read loop, sqlite3_open_v2 with SQLITE_OPEN_NOMUTEX", loopIr / 1e9);
    std::printf("  %-58s %12.3f\n", "bare GTK window", bareIr / 1e9);
    std::printf("  %-58s %12.3f\n", "playlistedit", programIr / 1e9);
    std::printf("  %-58s %12.2f   target <= 1.30\n", "ratio playlistedit / read loop", programIr / loopIr);
    std::printf("  %-58s %12.2f\n", "ratio playlistedit / (read loop + bare window)",
                programIr / (loopIr + bareIr));
    std::printf("  callgrind files (for callgrind_annotate): %s\n", folder.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const std::string database = PLAYLISTEDIT_DATABASE;
        if (argc == 3 && std::strcmp(argv[1], "--floor-loop") == 0)
            return FloorLoopChild(argv[2]);

        bool create = false;
        bool callgrind = false;
        int rounds = 15;
        const char* program = STARTUP_BENCH_PROGRAM;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--create") == 0)
                create = true;
            else if (std::strcmp(argv[i], "--callgrind") == 0)
                callgrind = true;
            else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc)
                program = argv[++i];
            else if (std::strspn(argv[i], "0123456789") == std::strlen(argv[i]) && argv[i][0])
                rounds = std::atoi(argv[i]);
            else
                throw std::runtime_error(std::string("unknown argument: ") + argv[i] +
                                         " (usage: startup_bench [--create] [--program PATH] [--callgrind] "
                                         "[rounds])");
        }
        if (rounds == 0 && !callgrind)
            throw std::runtime_error("0 rounds measure nothing without --callgrind");
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const char* bare = STARTUP_BENCH_BARE_WINDOW;

        if (!std::filesystem::exists(database)) {
            if (!create)
                throw std::runtime_error(database + " does not exist; --create makes it with " +
                                         std::to_string(bench::kPlaylistRows) + " rows");
            std::printf("creating %s with %d rows ...\n", database.c_str(), bench::kPlaylistRows);
            std::fflush(stdout);
            const auto start = Clock::now();
            bench::CreatePlaylist(database);
            std::printf("created in %.1f s\n", Seconds(Clock::now() - start));
        }
        const long long rows = bench::CountPlaylistRows(database);
        if (rows < 0)
            throw std::runtime_error(database + " has no table PLIst");
        std::printf("playlist %s: %lld rows, %.1f MB\n", database.c_str(), rows,
                    static_cast<double>(std::filesystem::file_size(database)) / 1e6);
        std::printf("program  %s\n", program);
        std::printf(
            "rounds %d; idle = not running and no more than %.1f ms of work per %lld ms sample for %lld "
            "ms\n\n",
            rounds, static_cast<double>(kBusyNs) / 1e6, static_cast<long long>(kSample.count()),
            static_cast<long long>(kSettle.count()));

        XServer x;
        if (callgrind)
            CountInstructions(x, self, program, bare, database);
        if (rounds == 0)
            return 0;
        std::printf("\n");
        // Warm-up: file cache, font caches, the dynamic loader's caches.
        RunFloorLoop(self, database);
        RunWindowed(x, {bare}, "bare GTK window", false);
        const WindowResult first = RunWindowed(x, {program}, "Form1", true, true);

        std::vector<double> loop, loopCpu, bareMapped, bareIdle, bareCpu, progMapped, progGrid, progIdle,
            progCpu, progShutdown, ratios, cpuRatios;
        long loopKb = 0, bareHwm = 0, bareRss = 0, progHwm = 0, progRss = 0;
        for (int round = 0; round < rounds; ++round) {
            const LoopResult l = RunFloorLoop(self, database);
            const WindowResult b = RunWindowed(x, {bare}, "bare GTK window", false);
            const WindowResult p = RunWindowed(x, {program}, "Form1", true);
            loop.push_back(l.seconds);
            loopCpu.push_back(l.cpu);
            bareMapped.push_back(b.mapped);
            bareIdle.push_back(b.idle);
            bareCpu.push_back(b.cpu);
            progMapped.push_back(p.mapped);
            progGrid.push_back(p.gridPainted);
            progIdle.push_back(p.idle);
            progCpu.push_back(p.cpu);
            progShutdown.push_back(p.shutdown);
            ratios.push_back(p.idle / (l.seconds + b.idle));
            cpuRatios.push_back(p.cpu / (l.cpu + b.cpu));
            loopKb = std::max(loopKb, l.peakKb);
            bareHwm = std::max(bareHwm, b.hwmKb);
            bareRss = std::max(bareRss, b.maxRssKb);
            progHwm = std::max(progHwm, p.hwmKb);
            progRss = std::max(progRss, p.maxRssKb);
            std::printf("round %d: loop %.3f s, bare window %.3f s, playlistedit %.3f s (ratio %.2f)\n",
                        round + 1, l.seconds, b.idle, p.idle, ratios.back());
            std::fflush(stdout);
        }

        std::printf("\n  %-48s %8s %8s %8s\n", "seconds", "wall", "wall", "cpu");
        std::printf("  %-48s %8s %8s %8s\n", "", "median", "min", "median");
        const auto row = [](const char* name, const std::vector<double>& wall,
                            const std::vector<double>& cpu) {
            std::printf("  %-48s %8.3f %8.3f", name, Median(wall), Min(wall));
            if (!cpu.empty())
                std::printf(" %8.3f", Median(cpu));
            std::printf("\n");
        };
        row("floor 1: read loop, no mutex (open to close)", loop, loopCpu);
        row("floor 2: bare GTK window, start to painted + idle", bareIdle, bareCpu);
        std::printf("  %-48s %8.3f %8s %8.3f\n", "sum of the floors (of the medians)",
                    Median(loop) + Median(bareIdle), "", Median(loopCpu) + Median(bareCpu));
        row("playlistedit, start to painted + idle", progIdle, progCpu);
        // The rounds pair the three measurements taken under the same load;
        // the median of the paired ratios is the figure against the target.
        std::printf("  %-48s %8.2f %8s %8.2f   target <= 1.30\n", "ratio to the floors, median of the rounds",
                    Median(ratios), "", Median(cpuRatios));
        std::printf("  %-48s %8.2f %8.2f %8.2f\n", "ratio of the medians; of the minima",
                    Median(progIdle) / (Median(loop) + Median(bareIdle)),
                    Min(progIdle) / (Min(loop) + Min(bareIdle)),
                    Median(progCpu) / (Median(loopCpu) + Median(bareCpu)));
        row("bare GTK window, start to mapped", bareMapped, {});
        row("playlistedit, start to mapped", progMapped, {});
        row("playlistedit, start to grid first painted", progGrid, {});
        row("playlistedit, close to process end", progShutdown, {});

        std::printf("\n  %-44s %9s %9s\n", "peak memory, MB", "VmHWM", "maxrss");
        std::printf("  %-44s %9.1f %9s\n", "floor 1: plain read loop", static_cast<double>(loopKb) / 1024.0,
                    "");
        std::printf("  %-44s %9.1f %9.1f\n", "floor 2: bare GTK window",
                    static_cast<double>(bareHwm) / 1024.0, static_cast<double>(bareRss) / 1024.0);
        std::printf("  %-44s %9.1f %9.1f  (VmHWM while idle; maxrss includes the shutdown)\n", "playlistedit",
                    static_cast<double>(progHwm) / 1024.0, static_cast<double>(progRss) / 1024.0);
        std::printf("\nplaylistedit's window painted: %s (%d colours in it)\n",
                    first.distinctColours > 8 ? "yes" : "NO", first.distinctColours);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_bench: %s\n", error.what());
        return 1;
    }
}
