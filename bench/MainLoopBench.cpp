// Passes of the real game's main loop on the headless backend (clear, 36 tiles, frame
// window, button, board gradient, highlight, 16 numbers, poll, page copy), against the
// floor of copying one page's bytes with memcpy. The kinds of pass:
// - one that repeats the one before (the pointer still): its record is the same, and nothing
//   is drawn, compared or presented;
// - one after the pointer moved to another block: carried out in the boxes of its two
//   highlights;
// - a whole redraw: the same, with what the record knew of the page dropped before it, so
//   that every call is drawn as it comes and every row compared (as after the intro or a
//   turn); with the run tables, without them, and with the record off.
//
// The game runs its own loop, so the rounds are driven from the backend's page-copy hook:
// each round times a stretch of passes of each kind and a batch of memcpys, all in one game.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/Rounds.h"
#include "game/PuzzleGame.h"
#include "platform/core/PassRecord.h"
#include "platform/core/RunTable.h"
#include "platform/headless/HeadlessBackend.h"

namespace bench {

namespace {

constexpr int IntroCopies = 100;  // the intro's frames, before the first pass
constexpr int PageWidth = 240;
constexpr int PageHeight = 290;
constexpr int Settle = 2;  // passes let go by after a change of kind, untimed

class PassRounds {
public:
    PassRounds(platform::HeadlessBackend& backend, const Options& options)
        : backend_(backend),
          rounds_(options.rounds),
          from_(PageWidth * PageHeight / 2, 0xFF102030),
          to_(PageWidth * PageHeight / 2) {
        // As many copies and passes per stretch as make a sample of the wanted length.
        const double start = ThreadCpuNanoseconds();
        for (int i = 0; i < 1000; ++i) CopyPage();
        const double perCopy = (ThreadCpuNanoseconds() - start) / 1000;
        copies_ = std::max(1, static_cast<int>(options.sampleSeconds * 1e9 / perCopy));
        result_.name = "MainLoopPass";
        result_.job = "one pass of the game's main loop (a 240 x 290 page) on the headless backend";
        result_.variants = {
            {"OwnRepeating", Role::Own, "a pass that repeats the one before (the pointer still): nothing drawn", {}},
            {"OwnHighlightMoved", Role::Own, "a pass after the pointer moved to another block: its damage drawn", {}},
            {"OwnWholeRedraw", Role::Own, "a whole redraw: nothing known of the page, drawn as recorded, every row compared", {}},
            {"OwnWholeRedrawWithoutTables", Role::Own, "the same with the images' run tables off", {}},
            {"OwnWholeRedrawUnrecorded", Role::Own, "the same with the record off: every call drawn as it comes", {}},
            {"MemcpyFloor",
             Role::Floor,
             "memcpy of one 240 x 290 page's bytes, as two halves through 139 KB buffers (278 KB in all, "
             "inside a 512 KB L2)",
             {}},
        };
    }

    int CopiesNeeded() const { return IntroCopies + rounds_ * Kinds * (Settle + passes_) + 100; }
    GroupResult Result() const { return result_; }

    void OnCopy(int copy) {
        const double now = ThreadCpuNanoseconds();
        if (copy <= IntroCopies || round_ >= rounds_) return;
        const Kind kind = static_cast<Kind>(kind_);
        platform::SetRunTablesEnabled(kind != WholeWithoutTables);
        platform::SetPassRecordEnabled(kind != WholeUnrecorded);
        if (kind != Repeating) backend_.Move(copy % 2 == 0 ? 67 : 117, copy % 2 == 0 ? 90 : 140);  // blocks 1 and 5
        if (kind == Whole || kind == WholeWithoutTables) platform::ThePassRecord().Forget();
        ++passInStretch_;
        if (passInStretch_ == Settle) {
            stretchStart_ = ThreadCpuNanoseconds();
            return;
        }
        if (passInStretch_ < Settle + passes_) return;
        result_.variants[static_cast<std::size_t>(kind_)].nsPerJob.push_back((now - stretchStart_) / passes_);
        passInStretch_ = 0;
        kind_ = (kind_ + 1) % Kinds;
        if (kind_ == 0) {
            const double start = ThreadCpuNanoseconds();
            for (int i = 0; i < copies_; ++i) CopyPage();
            result_.variants[Kinds].nsPerJob.push_back((ThreadCpuNanoseconds() - start) / copies_);
            if (++round_ == rounds_) backend_.SetKey(platform::ScanCodeEscape, true);
        }
    }

private:
    // A whole page's source and target would hold 557 KB, more than some processors' L2,
    // and the floor would then jump with whatever else the cache held; half a page twice
    // moves the same bytes within 278 KB.
    void CopyPage() {
        for (int half = 0; half < 2; ++half) {
            std::memcpy(to_.data(), from_.data(), from_.size() * 4);
            Touch(to_.data());
            from_[0] ^= 1;
        }
    }

    platform::HeadlessBackend& backend_;
    int rounds_;
    int passes_ = 200;
    int copies_ = 1;
    std::vector<std::uint32_t> from_, to_;
    GroupResult result_;
    int round_ = 0;
    enum Kind { Repeating, HighlightMoved, Whole, WholeWithoutTables, WholeUnrecorded, Kinds };
    int passInStretch_ = 0;
    int kind_ = 0;
    double stretchStart_ = 0;
};

}  // namespace

void RunMainLoopBenches(const Options& options, std::vector<GroupResult>& results) {
    if (!options.Wants("MainLoopPass")) return;
    std::fprintf(stderr, "bench: MainLoopPass\n");
    // The pictures are read from Res/ under the working directory.
    if (chdir(TUMBLIX_SOURCE_DIR) != 0) {
        std::fprintf(stderr, "bench: cannot enter %s; MainLoopPass skipped\n", TUMBLIX_SOURCE_DIR);
        return;
    }
    platform::HeadlessBackend backend;
    PassRounds rounds(backend, options);
    backend.SetCopyLimit(rounds.CopiesNeeded());
    backend.OnEveryCopy([&rounds](int copy) { rounds.OnCopy(copy); });
    { PuzzleGame game; }
    platform::SetRunTablesEnabled(true);
    platform::SetPassRecordEnabled(true);
    results.push_back(rounds.Result());
}

}  // namespace bench
