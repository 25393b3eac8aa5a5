// Runs the benchmark sets and writes their rounds as JSON for scripts/bench-ratios.py.
// Usage: tumblix_bench [--rounds N] [--filter TEXT] [--kernels all|avx2|sse2|plain] [--out FILE]
// --kernels caps the platform's row kernels at that instruction set, so that a processor
// with wider ones measures what one without them runs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/Rounds.h"
#include "platform/core/Blit.h"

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
        } else if (arg == "--kernels" && hasValue) {
            const std::string set = argv[++i];
            if (set != "all" && set != "avx2" && set != "sse2" && set != "plain") {
                std::fprintf(stderr, "%s: --kernels takes all, avx2, sse2 or plain\n", argv[0]);
                return 2;
            }
            platform::CapRowKernels(set == "avx2"    ? platform::KernelSet::Avx2
                                    : set == "sse2"  ? platform::KernelSet::Sse2
                                    : set == "plain" ? platform::KernelSet::Plain
                                                     : platform::KernelSet::Avx512);
        } else if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--rounds N] [--filter TEXT] [--kernels all|avx2|sse2|plain] [--out FILE]\n",
                argv[0]);
            return 2;
        }
    }
    const int core = bench::PinToOneCore();
    if (core < 0) std::fprintf(stderr, "bench: could not pin to one core; ratios may scatter more\n");
    std::fprintf(stderr, "bench: CPU %s\n", bench::CpuModel().c_str());
    const std::string kernels = bench::ChosenKernelNames();
    std::fprintf(stderr, "bench: kernels %s\n", kernels.c_str());
    std::vector<bench::GroupResult> groups;
    std::vector<bench::Section> sections;
    bench::RunBlitBenches(options, groups);
    bench::RunRotoZoomBenches(options, groups);
    bench::RunMainLoopBenches(options, groups);
    // Last: it opens the real window backend, which stays for the rest of the process.
    bench::RunPresentBenches(options, sections);
    if (out.empty()) {
        bench::WriteJson(std::cout, groups, sections, core, bench::CpuModel(), kernels);
    } else {
        std::ofstream file(out);
        bench::WriteJson(file, groups, sections, core, bench::CpuModel(), kernels);
        if (!file) {
            std::fprintf(stderr, "bench: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
