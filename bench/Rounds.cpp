/*
 * Times the variants of a group against each other and writes the samples as JSON. RunInRounds
 * first finds a job count for each variant, then times all of them once per round and stores
 * nanoseconds per job. WriteJson prints those samples round by round, with no median or ratio
 * taken, so that is left to whoever reads the output. Time is the calling thread's CPU time, so
 * work a job hands to another thread is not counted.
 */
#include "bench/Rounds.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace bench {

int PinToOneCore() {
    // The scheduler may move the thread after this query; the affinity call then brings it back to
    // the core named here, so the returned number still holds.
    const int core = sched_getcpu();
    if (core < 0) return -1;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0 ? core : -1;
}

double ThreadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

namespace {

double TimeJobs(const Variant& v, long jobs) {
    const double start = ThreadCpuNanoseconds();
    for (long i = 0; i < jobs; ++i) v.job();
    return ThreadCpuNanoseconds() - start;
}

// Jobs per sample: doubled until a sample lasts the wanted time (which also warms caches).
long Calibrate(const Variant& v, double seconds) {
    // With 0.002 s wanted and a job of 300 ns, 4096 jobs take about 1.2 ms and 8192 about 2.5 ms,
    // so 8192 is returned. The cap of 2^30 ends the loop for a job too cheap to measure.
    long jobs = 1;
    while (jobs < (1L << 30) && TimeJobs(v, jobs) < seconds * 1e9) jobs *= 2;
    return jobs;
}

const char* RoleName(Role role) {
    switch (role) {
        case Role::Own: return "own";
        case Role::Floor: return "floor";
        case Role::Peer: return "peer";
    }
    return "?";
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        // Control characters, newlines included, are dropped rather than escaped. The cast keeps
        // UTF-8 bytes from 0x80 up, which would be negative where char is signed.
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

}  // namespace

GroupResult RunInRounds(const Group& group, const Options& options) {
    std::fprintf(stderr, "bench: %s\n", group.name.c_str());
    GroupResult result{group.name, group.job, {}};
    std::vector<long> jobs;
    // Both lists are filled in the group's order, so one index serves the variant, its job count
    // and its result.
    for (const Variant& v : group.variants) {
        result.variants.push_back({v.name, v.role, v.what, {}});
        jobs.push_back(Calibrate(v, options.sampleSeconds));
    }
    const std::size_t count = group.variants.size();
    for (int round = 0; round < options.rounds; ++round) {
        for (std::size_t k = 0; k < count; ++k) {
            // With three variants, round 1 runs 1, 2, 0. Storing under i rather than k keeps
            // sample r of every variant from round r. An empty group never reaches the modulo.
            const std::size_t i = (k + static_cast<std::size_t>(round)) % count;
            const double ns = TimeJobs(group.variants[i], jobs[i]);
            result.variants[i].nsPerJob.push_back(ns / static_cast<double>(jobs[i]));
        }
    }
    return result;
}

std::string CpuModel() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        // Searching backwards from position 0 can match only at the line's start, so this is a
        // prefix test.
        if (line.rfind("model name", 0) != 0) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) break;
        const std::size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? "unknown" : line.substr(start);
    }
    return "unknown";
}

void WriteJson(std::ostream& out, const std::vector<GroupResult>& groups,
               const std::vector<Section>& sections, int core, const std::string& cpuModel,
               const std::string& kernels) {
    out << "{\n  \"core\": " << core << ",\n  \"cpu\": " << Quoted(cpuModel)
        << ",\n  \"kernels\": " << Quoted(kernels) << ",\n  \"groups\": [";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const GroupResult& group = groups[g];
        out << (g ? "," : "") << "\n    {\"name\": " << Quoted(group.name) << ", \"job\": " << Quoted(group.job)
            << ", \"variants\": [";
        for (std::size_t v = 0; v < group.variants.size(); ++v) {
            const VariantResult& variant = group.variants[v];
            out << (v ? "," : "") << "\n      {\"name\": " << Quoted(variant.name)
                << ", \"role\": " << Quoted(RoleName(variant.role)) << ", \"what\": " << Quoted(variant.what)
                << ", \"ns\": [";
            for (std::size_t r = 0; r < variant.nsPerJob.size(); ++r) {
                char number[32];
                std::snprintf(number, sizeof number, "%.2f", variant.nsPerJob[r]);
                out << (r ? ", " : "") << number;
            }
            out << "]}";
        }
        out << "]}";
    }
    out << "\n  ],\n  \"sections\": [";
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const Section& section = sections[s];
        out << (s ? "," : "") << "\n    {\"name\": " << Quoted(section.name) << ", \"about\": " << Quoted(section.about)
            << ", \"rows\": [";
        for (std::size_t r = 0; r < section.rows.size(); ++r) {
            out << (r ? "," : "") << "\n      {";
            // A row becomes one object with its keys in the order given; values are written as
            // strings, even when they hold numbers.
            for (std::size_t f = 0; f < section.rows[r].size(); ++f) {
                out << (f ? ", " : "") << Quoted(section.rows[r][f].first) << ": "
                    << Quoted(section.rows[r][f].second);
            }
            out << "}";
        }
        out << "]}";
    }
    out << "\n  ]\n}\n";
}

}  // namespace bench
