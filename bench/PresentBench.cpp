// What presenting costs the window backend's own thread(s), measured through the public
// path only: the screen opened with Initialise and OpenScreen in a real X window, then a
// page copy every 30 ms for a number of frames, once with the whole page changed before
// each copy and once with nothing changed. Reported per frame: the CPU time of every
// thread but the main one (the platform's), read from /proc/self/task/*/schedstat, and
// the context switches of those threads and of the whole process. Needs an X display;
// scripts/bench starts a private one when there is none.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "bench/Rounds.h"
#include "platform/core/Platform.h"

namespace bench {

namespace {

constexpr int PageWidth = 240;
constexpr int PageHeight = 290;
constexpr int FrameMs = 30;
constexpr int Frames = 100;

struct ThreadUse {
    double cpuNs = 0;
    long long switches = 0;  // voluntary and involuntary
};

// Every thread of the process now, by thread id.
std::map<int, ThreadUse> ReadThreads() {
    std::map<int, ThreadUse> threads;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return threads;
    while (dirent* entry = readdir(dir)) {
        const int tid = std::atoi(entry->d_name);
        if (tid <= 0) continue;
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        ThreadUse use;
        std::ifstream schedstat(base + "/schedstat");
        schedstat >> use.cpuNs;  // the first field: time on a CPU, in ns
        std::ifstream status(base + "/status");
        for (std::string line; std::getline(status, line);) {
            std::istringstream fields(line);
            std::string key;
            long long value = 0;
            if (fields >> key >> value && (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:"))
                use.switches += value;
        }
        threads[tid] = use;
    }
    closedir(dir);
    return threads;
}

struct Usage {
    double platformCpuNs = 0;
    long long platformSwitches = 0;
    long long processSwitches = 0;
    double mainCpuNs = 0;
};

// What each thread used between two readings; threads that came or went count from 0 / up to their end.
Usage Between(const std::map<int, ThreadUse>& before, const std::map<int, ThreadUse>& after) {
    Usage usage;
    const int mainThread = static_cast<int>(getpid());
    for (const auto& [tid, use] : after) {
        const auto earlier = before.find(tid);
        const ThreadUse start = earlier == before.end() ? ThreadUse{} : earlier->second;
        const double cpu = use.cpuNs - start.cpuNs;
        const long long switches = use.switches - start.switches;
        usage.processSwitches += switches;
        if (tid == mainThread) {
            usage.mainCpuNs += cpu;
        } else {
            usage.platformCpuNs += cpu;
            usage.platformSwitches += switches;
        }
    }
    return usage;
}

std::string Number(double value, const char* format = "%.1f") {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// `frames` page copies FrameMs apart; with `change`, the whole page is drawn anew before each.
std::vector<std::pair<std::string, std::string>> Run(const char* name, bool change, int frames) {
    std::uint32_t colour = 0xFF204060;
    const auto before = ReadThreads();
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        if (change) {
            colour ^= 0x00FFFFFF;
            platform::FillBox(nullptr, 0, 0, PageWidth - 1, PageHeight - 1, colour);
        }
        platform::PageCopy();
        std::this_thread::sleep_for(std::chrono::milliseconds(FrameMs));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Usage usage = Between(before, ReadThreads());
    return {
        {"run", name},
        {"frames", std::to_string(frames)},
        {"seconds", Number(seconds, "%.2f")},
        {"platform threads: CPU us per frame", Number(usage.platformCpuNs / 1e3 / frames, "%.2f")},
        {"platform threads: CPU share of a core", Number(100.0 * usage.platformCpuNs / 1e9 / seconds, "%.3f%%")},
        {"platform threads: wakeups per second", Number(static_cast<double>(usage.platformSwitches) / seconds)},
        {"process: context switches per second", Number(static_cast<double>(usage.processSwitches) / seconds)},
        {"main thread: CPU us per frame", Number(usage.mainCpuNs / 1e3 / frames, "%.2f")},
    };
}

}  // namespace

void RunPresentBenches(const Options& options, std::vector<Section>& sections) {
    if (!options.Wants("Present")) return;
    std::fprintf(stderr, "bench: Present\n");
    Section section{"Present",
                    "a page copy every 30 ms in a real X window (own: the platform's threads; no anchor)", {}};
    if (std::getenv("DISPLAY") == nullptr) {
        section.rows.push_back({{"run", "skipped: needs an X display and DISPLAY is unset"}});
        sections.push_back(section);
        return;
    }
    platform::Initialise(0, nullptr);  // ends the process with a message if no window can be had
    platform::OpenScreen(PageWidth, PageHeight);
    platform::SetWorkPage(1);
    // The first page shown and the window settled before anything is counted.
    platform::PageCopy();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    section.rows.push_back(Run("whole page changed every frame", true, Frames));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    section.rows.push_back(Run("nothing changed", false, Frames));
    sections.push_back(section);
}

}  // namespace bench
