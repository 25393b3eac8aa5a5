// Runs the benchmark sets and writes their rounds as JSON for scripts/bench-ratios.py.
// Usage: tumblix_bench [--rounds N] [--filter TEXT] [--out FILE]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/Rounds.h"

int main(int argc, char** argv) {
    bench::Options options;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rounds" && hasValue) {
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--filter" && hasValue) {
            options.filter = argv[++i];
        } else if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--filter TEXT] [--out FILE]\n", argv[0]);
            return 2;
        }
    }
    const int core = bench::PinToOneCore();
    if (core < 0) std::fprintf(stderr, "bench: could not pin to one core; ratios may scatter more\n");
    std::fprintf(stderr, "bench: CPU %s\n", bench::CpuModel().c_str());
    std::vector<bench::GroupResult> groups;
    std::vector<bench::Section> sections;
    bench::RunBlitBenches(options, groups);
    bench::RunRotoZoomBenches(options, groups);
    bench::RunMainLoopBenches(options, groups);
    // Last: it opens the real window backend, which stays for the rest of the process.
    bench::RunPresentBenches(options, sections);
    if (out.empty()) {
        bench::WriteJson(std::cout, groups, sections, core, bench::CpuModel());
    } else {
        std::ofstream file(out);
        bench::WriteJson(file, groups, sections, core, bench::CpuModel());
        if (!file) {
            std::fprintf(stderr, "bench: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
