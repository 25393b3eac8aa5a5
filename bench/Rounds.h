// A small benchmark harness for ratios that hold on a shared machine: every variant of a
// group (our code and the anchors it is compared with) runs in turn, round after round,
// on one pinned core, and each round gives each variant a time per job. The report takes
// the median over rounds of each round's own / anchor ratio, so that a slow spell of the
// machine, which hits the neighbours in one round alike, drops out.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// What a variant is: ours, a floor (the least the job could cost, e.g. a memcpy), or
// another library doing the same job.
enum class Role { Own, Floor, Peer };

struct Variant {
    std::string name;
    Role role = Role::Own;
    std::string what;           // one line for the report
    std::function<void()> job;  // one job
};

struct Group {
    std::string name;
    std::string job;  // what one job is, for the report
    std::vector<Variant> variants;
};

// A group's measurements: per variant, one time per job (ns) for each round.
struct VariantResult {
    std::string name;
    Role role = Role::Own;
    std::string what;
    std::vector<double> nsPerJob;
};

struct GroupResult {
    std::string name;
    std::string job;
    std::vector<VariantResult> variants;
};

struct Options {
    int rounds = 31;
    double sampleSeconds = 0.002;  // the least CPU time of one variant's sample in a round
    std::string filter;            // run only groups whose name contains it
    bool Wants(const std::string& group) const {
        return filter.empty() || group.find(filter) != std::string::npos;
    }
};

// Pins the process (and the threads it starts later) to the core it runs on now.
// Returns that core, or -1 when the system refused.
int PinToOneCore();

// CPU time of the calling thread, in nanoseconds: what a sample costs, without the time
// another process held the core.
double ThreadCpuNanoseconds();

// Runs the group's variants in rounds; the order of variants rotates from round to round.
GroupResult RunInRounds(const Group& group, const Options& options);

// Keeps the compiler from dropping work whose result nobody reads.
inline void Touch(const void* p) { asm volatile("" : : "g"(p) : "memory"); }

// Free-form sections of the report: name -> list of (key, value) rows.
struct Section {
    std::string name;
    std::string about;
    std::vector<std::vector<std::pair<std::string, std::string>>> rows;
};

void WriteJson(std::ostream& out, const std::vector<GroupResult>& groups,
               const std::vector<Section>& sections, int core, const std::string& cpuModel,
               const std::string& kernels);

// The processor's model name as /proc/cpuinfo gives it, or "unknown": every result is
// printed with it.
std::string CpuModel();

// The platform's row kernels that drawing runs, by name, for the report.
std::string ChosenKernelNames();

// The benchmark sets, each adding the groups its options select.
void RunBlitBenches(const Options& options, std::vector<GroupResult>& results);
void RunRotoZoomBenches(const Options& options, std::vector<GroupResult>& results);
void RunMainLoopBenches(const Options& options, std::vector<GroupResult>& results);
void RunPresentBenches(const Options& options, std::vector<Section>& sections);

}  // namespace bench
