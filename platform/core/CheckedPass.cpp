// The checked build's shadows and checks: see CheckedPass.h.
#include "platform/core/CheckedPass.h"

#if TUMBLIX_CHECKED

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Blit.h"
#include "platform/core/EventQueue.h"
#include "platform/core/Platform.h"

namespace platform {

namespace {

// A logged call: as it was made, with the view it was made in and, for a blit, its
// source's digest as it was then.
struct LoggedCall {
    DrawCall call;
    RecordedView view;
    std::uint64_t sourceDigest = 0;
};

// Two logs whose calls draw the same pixels from the same start: the same calls, views
// and sources' contents (by digest, not by the version the record compares).
bool SameLogs(const std::vector<LoggedCall>& a, const std::vector<LoggedCall>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        DrawCall x = a[i].call, y = b[i].call;
        if (x.IsBlit()) x.w[4] = y.w[4] = 0;
        if (!(a[i].view == b[i].view) || a[i].sourceDigest != b[i].sourceDigest || !SameCall(x, y)) return false;
    }
    return true;
}

struct ImageCheck {
    std::vector<std::uint8_t> kept;  // its header and pixel memory as the last change left them
    std::uint64_t digest = 0;        // of `kept`: what the pass logs say of the image
    bool open = true;                // noted; the writes may still come
    std::uint64_t checkedAt = 0;     // the page copy count when last compared
};

struct Checked {
    bool screen = false;
    int width = 0, height = 0;
    std::vector<std::uint32_t> shadow[2];
    // Since the last page copy (or the end of a pointer's use): the calls on the work page,
    // the work page they started from, and which page that was.
    std::vector<LoggedCall> log;
    std::vector<std::unique_ptr<char[]>> logTexts;
    std::size_t drawn = 0;      // of the log's calls, those carried out on the shadow so far
    bool wholeLog = true;       // every call of the pass is in the log (no pointer's use cut it)
    // The last pass's log, and its texts: a pass that starts with a clear of the whole page
    // and logs the same calls draws the same plain page, which the shadow holds already.
    std::vector<LoggedCall> lastLog;
    std::vector<std::unique_ptr<char[]>> lastLogTexts;
    std::vector<std::uint32_t> start;  // taken when the first call is carried out on the shadow
    bool startTaken = false;
    int startPage = 0;
    // The pages were made writable since the last page copy: only then can they differ
    // from what they were when last compared.
    bool pagesTouched = true;
    bool recordEnded = false;
    PassRecord::Outcome outcome = PassRecord::Outcome::Whole;
    Damage damage;
    std::uint64_t copies = 1;
    std::unordered_map<const ImageBuffer*, ImageCheck> images;
    std::vector<const ImageBuffer*> openImages;
    int writeDepth = 0;
    bool pointerOut = false;
    bool openUntilCopy = false;
    // The idle wait: a page the wait would keep up, to be shown again by the next pass.
    bool verifying = false;
    std::uint64_t verifyGeneration = 0;
    std::vector<std::uint32_t> keptUp;
    bool expectArmed = false;
    bool verified = false;
    std::uint64_t verifiedGeneration = 0;
};

Checked& State() {
    static Checked checked;
    return checked;
}

// The checks' own compares and copies of whole pages and images, left out of a thread
// sanitizer's watch: it would check every byte of them for each pass, at a cost that holds
// up the game in the end-to-end tests. They read memory that only this thread writes (the
// shadows, the images; the visible page, which the platform thread only reads).
__attribute__((no_sanitize("thread"))) bool SameMemory(const void* a, const void* b, std::size_t bytes) {
    const auto* x = static_cast<const std::uint8_t*>(a);
    const auto* y = static_cast<const std::uint8_t*>(b);
    std::uint64_t differ = 0;
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        for (std::size_t k = 0; k < 64; k += 8) {
            std::uint64_t u, v;
            std::memcpy(&u, x + i + k, 8);
            std::memcpy(&v, y + i + k, 8);
            differ |= u ^ v;
        }
        if (differ != 0) return false;
    }
    for (; i < bytes; ++i) differ |= x[i] ^ y[i];
    return differ == 0;
}

__attribute__((no_sanitize("thread"))) void CopyMemory(void* to, const void* from, std::size_t bytes) {
    auto* t = static_cast<std::uint8_t*>(to);
    const auto* f = static_cast<const std::uint8_t*>(from);
    for (std::size_t i = 0; i < bytes; ++i) t[i] = f[i];
}

void CopyPixels(std::vector<std::uint32_t>& to, const std::uint32_t* from, std::size_t count) {
    to.resize(count);
    CopyMemory(to.data(), from, count * 4);
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "tumblix checked build: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

const char* OpName(DrawOp op) {
    switch (op) {
        case DrawOp::Clear:
            return "Clear";
        case DrawOp::Line:
            return "DrawLine";
        case DrawOp::Box:
            return "DrawBox";
        case DrawOp::Fill:
            return "FillBox";
        case DrawOp::Text:
            return "DrawText";
        case DrawOp::AlphaBlit:
            return "AlphaBlit";
        case DrawOp::BlendBlit:
            return "BlendBlit";
    }
    return "?";
}

std::string Describe(std::size_t index, const LoggedCall& c) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "call %zu: %s(%" PRId32 ", %" PRId32 ", %" PRId32 ", %" PRId32 ") colour 0x%08" PRIX32
                  " level %" PRId32 " in the view (%d, %d)-(%d, %d) from (%d, %d)",
                  index, OpName(c.call.Op()), c.call.X1(), c.call.Y1(), c.call.X2(), c.call.Y2(), c.call.Colour(),
                  c.call.Level(), c.view.clip.x1, c.view.clip.y1, c.view.clip.x2, c.view.clip.y2, c.view.originX,
                  c.view.originY);
    return text;
}

__attribute__((no_sanitize("thread"))) std::uint64_t Digest(const std::uint8_t* bytes, std::size_t size) {
    // Four lanes, so that the multiplications overlap; every byte counts.
    std::uint64_t lanes[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                              0x27D4EB2F165667C5ull};
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        for (int k = 0; k < 4; ++k) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i + 8 * k, 8);
            lanes[k] = (lanes[k] ^ word) * 0x100000001B3ull + (lanes[k] >> 29);
        }
    }
    std::uint64_t h = size;
    for (; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
    for (const std::uint64_t lane : lanes) h = (h ^ lane) * 0x9E3779B97F4A7C15ull + (h >> 31);
    return h;
}

std::size_t PixelMemory(const ImageBuffer* image) {
    return MadeByCreateImage(image) ? ImageCapacity(image)
                                    : static_cast<std::size_t>(image->height) * static_cast<std::size_t>(image->pitch);
}

std::uint64_t ImageDigest(const ImageBuffer* image) {
    return Digest(reinterpret_cast<const std::uint8_t*>(image), ImageHeaderSize) ^
           Digest(PixelBytes(image), PixelMemory(image)) * 3;
}

// The image as it is now becomes what it is compared with: a copy, compared at its uses
// at the speed of a memory compare, and digested once for the pass logs.
void Keep(ImageCheck& check, const ImageBuffer* image, std::uint64_t copies) {
    const std::size_t pixels = PixelMemory(image);
    check.kept.resize(ImageHeaderSize + pixels);
    CopyMemory(check.kept.data(), image, ImageHeaderSize);
    CopyMemory(check.kept.data() + ImageHeaderSize, PixelBytes(image), pixels);
    check.digest = ImageDigest(image);
    check.open = false;
    check.checkedAt = copies;
}

bool Unchanged(const ImageCheck& check, const ImageBuffer* image) {
    const std::size_t pixels = PixelMemory(image);
    return check.kept.size() == ImageHeaderSize + pixels &&
           SameMemory(check.kept.data(), image, ImageHeaderSize) &&
           SameMemory(check.kept.data() + ImageHeaderSize, PixelBytes(image), pixels);
}

// The pages may be written only while the platform writes them or a pointer is out.
void Protect(bool writable) {
    Screen& s = TheScreen();
    for (PagePixels& page : s.pages) {
        if (page.empty()) continue;
        if (mprotect(page.data(), PageMemoryBytes(page.size() * 4), writable ? PROT_READ | PROT_WRITE : PROT_READ) !=
            0)
            Fail("the pages could not be protected");
    }
}

bool Writable() { return State().writeDepth > 0 || State().pointerOut || State().openUntilCopy; }

void OnFault(int, siginfo_t* info, void*) {
    // Only what is safe in a signal handler; the default action follows at once.
    const Screen& s = TheScreen();
    const auto* at = static_cast<const std::uint8_t*>(info->si_addr);
    for (const PagePixels& page : s.pages) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(page.data());
        if (!page.empty() && at >= first && at < first + page.size() * 4) {
            static const char message[] =
                "tumblix checked build: a page of the screen was written outside the platform's own drawing and "
                "a screen pointer's use (a pointer kept past the caller's next platform call?)\n";
            const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
            (void)written;
        }
    }
}

void InstallFaultReport() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
}

Surface ShadowSurface(std::vector<std::uint32_t>& page, int width, int height, const RecordedView& view) {
    Surface s;
    s.base = reinterpret_cast<std::uint8_t*>(page.data());
    s.pitch = static_cast<std::ptrdiff_t>(width) * 4;
    s.clip = view.clip;
    s.originX = view.originX;
    s.originY = view.originY;
    s.kernels = &PlainRowKernels();
    (void)height;
    return s;
}

RecordedView ViewNow() {
    const Screen& s = TheScreen();
    return {s.view, s.viewSet ? s.view.x1 : 0, s.viewSet ? s.view.y1 : 0};
}

void StartLog() {
    Checked& c = State();
    const Screen& s = TheScreen();
    c.log.clear();
    c.logTexts.clear();
    c.drawn = 0;
    c.wholeLog = true;
    c.startTaken = false;
    c.startPage = s.workPage;
    c.recordEnded = false;
}

// The calls logged so far carried out on the shadow of the work page, the plain way.
void DrawShadow() {
    Checked& c = State();
    const Screen& s = TheScreen();
    if (c.drawn < c.log.size() && !c.startTaken) {
        CopyPixels(c.start, c.shadow[s.workPage].data(), c.shadow[s.workPage].size());
        c.startTaken = true;
    }
    for (; c.drawn < c.log.size(); ++c.drawn) {
        const LoggedCall& call = c.log[c.drawn];
        if (!Empty(call.view.clip))
            Execute(call.call, ShadowSurface(c.shadow[s.workPage], c.width, c.height, call.view));
    }
}

// The first pixel where `page` and `shadow` differ, or -1.
long long FirstDifference(const std::uint32_t* page, const std::vector<std::uint32_t>& shadow) {
    if (SameMemory(page, shadow.data(), shadow.size() * 4)) return -1;
    for (std::size_t i = 0; i < shadow.size(); ++i) {
        if (page[i] != shadow[i]) return static_cast<long long>(i);
    }
    return -1;
}

// Why a page differs from its shadow: the pass's calls carried out again from where the
// log started, with the chosen kernels and the plain ones side by side.
[[noreturn]] void Explain(const char* where, int pageIndex, long long at) {
    Checked& c = State();
    const Screen& s = TheScreen();
    const int x = static_cast<int>(at % c.width), y = static_cast<int>(at / c.width);
    char head[256];
    std::snprintf(head, sizeof head, "%s: page %d differs from the page drawn the plain way at (%d, %d): 0x%08" PRIX32
                  " where the plain way gives 0x%08" PRIX32,
                  where, pageIndex, x, y, s.pages[pageIndex][static_cast<std::size_t>(at)],
                  c.shadow[pageIndex][static_cast<std::size_t>(at)]);
    std::string report = head;
    if (pageIndex == c.startPage) {
        const std::vector<std::uint32_t>& start = c.startTaken ? c.start : c.shadow[c.startPage];
        std::vector<std::uint32_t> chosen = start, plain = start;
        for (std::size_t i = 0; i < c.log.size(); ++i) {
            const LoggedCall& call = c.log[i];
            if (Empty(call.view.clip)) continue;
            Surface a = ShadowSurface(chosen, c.width, c.height, call.view);
            a.kernels = &ChosenRowKernels();
            Execute(call.call, a);
            Execute(call.call, ShadowSurface(plain, c.width, c.height, call.view));
            const long long differs = FirstDifference(chosen.data(), plain);
            if (differs >= 0) {
                char line[160];
                std::snprintf(line, sizeof line, "; the first call whose pixels differ drawn at once is %s, at (%lld, %lld)",
                              Describe(i, call).c_str(), differs % c.width, differs / c.width);
                Fail(report + line);
            }
        }
        report += "; every call of the pass draws alike at once and the plain way, so the shortcut that skipped or "
                  "carried out again part of the pass is at fault (or the page was written behind the platform's back)";
        if (c.recordEnded) {
            const char* outcome = c.outcome == PassRecord::Outcome::Identical ? "the same as the last shown one"
                                  : c.outcome == PassRecord::Outcome::Whole ? "carried out whole"
                                                                             : "carried out in its damage";
            report += std::string("; the pass's record was ") + outcome;
            for (std::size_t i = 0; i < c.damage.Count(); ++i) {
                char line[96];
                std::snprintf(line, sizeof line, " (%d, %d)-(%d, %d)", c.damage[i].x1, c.damage[i].y1, c.damage[i].x2,
                              c.damage[i].y2);
                report += line;
            }
        }
        report += "; the calls that reach the pixel:";
        for (std::size_t i = 0; i < c.log.size(); ++i) {
            Surface view;
            view.clip = c.log[i].view.clip;
            view.originX = c.log[i].view.originX;
            view.originY = c.log[i].view.originY;
            const ClipRect box = BoxOf(c.log[i].call, view);
            if (x >= box.x1 && x <= box.x2 && y >= box.y1 && y <= box.y2) report += " " + Describe(i, c.log[i]) + ";";
        }
    }
    Fail(report);
}

void CompareWithShadow(const char* where, int pageIndex) {
    Checked& c = State();
    const Screen& s = TheScreen();
    const long long at = FirstDifference(s.pages[pageIndex].data(), c.shadow[pageIndex]);
    if (at >= 0) Explain(where, pageIndex, at);
}

}  // namespace

void CheckedReset() { State() = Checked{}; }

void CheckedScreenOpened() {
    Checked& c = State();
    const Screen& s = TheScreen();
    InstallFaultReport();
    c.screen = true;
    c.pagesTouched = true;
    c.width = s.width;
    c.height = s.height;
    for (int k = 0; k < 2; ++k) CopyPixels(c.shadow[k], s.pages[k].data(), s.pages[k].size());
    // A wait being checked stays checked: a pass that opens the screen again must show the
    // same page after it as well.
    StartLog();
    if (!Writable()) Protect(false);
}

void CheckedRecordBegun() {}

void CheckedMirror(const DrawCall& call) {
    Checked& c = State();
    if (!c.screen) return;
    const RecordedView view = ViewNow();
    LoggedCall logged{call, view};
    if (call.IsBlit()) {
        const auto found = c.images.find(call.Source());
        logged.sourceDigest = found != c.images.end() ? found->second.digest : ImageDigest(call.Source());
    }
    if (call.HasLongText()) {
        auto copy = std::make_unique<char[]>(static_cast<std::size_t>(call.X2()));
        std::memcpy(copy.get(), call.LongText(), static_cast<std::size_t>(call.X2()));
        logged.call.SetLongText(copy.get());
        c.logTexts.push_back(std::move(copy));
    }
    c.log.push_back(logged);
    // An image in memory of a test's own may be gone by the page copy: drawn at once.
    if (call.IsBlit() && !MadeByCreateImage(call.Source())) DrawShadow();
}

void CheckedDrawnOut() { CheckedPageRead(); }

void CheckedPageRead() {
    // While a pointer is out the caller's raw writes are on the page alone, until its use ends.
    if (!State().screen || State().pointerOut) return;
    DrawShadow();
    CompareWithShadow("before the work page is read", TheScreen().workPage);
}

void CheckedWorkPageLeaving() {
    if (State().screen) DrawShadow();
}

void CheckedWorkPageChanged() {
    Checked& c = State();
    if (!c.screen) return;
    StartLog();
    c.wholeLog = false;
}

void CheckedPointerOut() {
    Checked& c = State();
    if (!c.screen || c.pointerOut) return;
    CheckedPageRead();
    c.pointerOut = true;
    c.pagesTouched = true;
    Protect(true);
}

void CheckedPointerBack() {
    Checked& c = State();
    if (!c.screen || !c.pointerOut) return;
    c.pointerOut = false;
    // The caller's raw writes are its own: the shadow takes them as they are.
    const Screen& s = TheScreen();
    for (int k = 0; k < 2; ++k) CopyPixels(c.shadow[k], s.pages[k].data(), s.pages[k].size());
    StartLog();
    c.wholeLog = false;
    if (!Writable()) Protect(false);
}

void CheckedImageUse(const ImageBuffer* image, bool) {
    // Images in memory of a test's own have no lifetime the platform knows of.
    if (!MadeByCreateImage(image)) return;
    Checked& c = State();
    ImageCheck& check = c.images[image];
    if (check.open) {
        Keep(check, image, c.copies);
        return;
    }
    if (check.checkedAt == c.copies) return;  // once a pass is enough: the page compare sees the rest
    if (!Unchanged(check, image)) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "the image %dx%d at %p changed without a change note (its rows were written without "
                      "ImagePixelsForWriting, or after the caller's next platform call)",
                      image->width, image->height, static_cast<const void*>(image));
        Fail(line);
    }
    check.checkedAt = c.copies;
}

void CheckedImageDrawn(const ImageBuffer* image) {
    if (!MadeByCreateImage(image)) return;
    Checked& c = State();
    Keep(c.images[image], image, c.copies);
}

void CheckedImageNoted(const ImageBuffer* image) {
    // The shadow's calls must see their sources as they were when made.
    if (State().screen) DrawShadow();
    if (!MadeByCreateImage(image)) return;
    Checked& c = State();
    c.images[image].open = true;
    c.openImages.push_back(image);
}

void CheckedImageGone(const ImageBuffer* image) {
    if (State().screen) DrawShadow();
    Checked& c = State();
    c.images.erase(image);
    for (auto& open : c.openImages) {
        if (open == image) open = nullptr;
    }
}

void CheckedCallBoundary() {
    Checked& c = State();
    if (c.openImages.empty()) return;
    for (const ImageBuffer* image : c.openImages) {
        if (image == nullptr) continue;
        auto found = c.images.find(image);
        if (found == c.images.end() || !found->second.open) continue;
        Keep(found->second, image, c.copies);
    }
    c.openImages.clear();
}

void CheckedRecordEnded(PassRecord::Outcome outcome, const Damage& damage) {
    Checked& c = State();
    c.recordEnded = true;
    c.outcome = outcome;
    c.damage = damage;
}

void CheckedPageCopied() {
    Checked& c = State();
    if (!c.screen) return;
    const Screen& s = TheScreen();
    const bool clearsFirst = !c.log.empty() && c.log.front().call.Op() == DrawOp::Clear &&
                             c.log.front().view.clip == ClipRect{0, 0, c.width - 1, c.height - 1};
    const bool sameAsLast =
        c.drawn == 0 && c.wholeLog && clearsFirst && c.startPage == s.workPage && SameLogs(c.log, c.lastLog);
    if (!sameAsLast) DrawShadow();
    // A pass that drew what the last one drew, with the pages read-only all along: the shadows
    // and the pages are as they were at the last compare, which found them equal.
    if (!sameAsLast || c.pagesTouched || s.view != ClipRect{0, 0, c.width - 1, c.height - 1}) {
        // The plain page copy.
        if (s.workPage != 0 && !Empty(s.view)) {
            for (int y = s.view.y1; y <= s.view.y2; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * c.width + s.view.x1;
                CopyMemory(c.shadow[0].data() + at, c.shadow[s.workPage].data() + at,
                           static_cast<std::size_t>(s.view.x2 - s.view.x1 + 1) * 4);
            }
        }
        CompareWithShadow("at a page copy", s.workPage);
        if (s.workPage != 0) CompareWithShadow("at a page copy", 0);
    }
    if (c.verifying) {
        c.verifying = false;
        // Input between the two passes makes the second one free to differ.
        if (!TheEventQueue().PushedAfter(c.verifyGeneration)) {
            if (c.keptUp.size() != c.shadow[0].size() ||
                !SameMemory(c.keptUp.data(), c.shadow[0].data(), c.keptUp.size() * 4))
                Fail("the idle wait would have kept up a page that the next pass, with no input come in between, "
                     "no longer shows: the program's drawing changed without an event or a platform answer that "
                     "carries news (clock, random draws, window position)");
            c.expectArmed = true;
        }
    }
    ++c.copies;
    if (c.openUntilCopy) {
        c.openUntilCopy = false;
        if (!Writable()) Protect(false);
    }
    c.pagesTouched = Writable();
    c.lastLog.swap(c.log);
    c.lastLogTexts.swap(c.logTexts);
    StartLog();
}

bool CheckedIdleWait(bool armed, std::uint64_t generation) {
    Checked& c = State();
    if (!c.screen) return armed;
    if (c.expectArmed) {
        c.expectArmed = false;
        if (!TheEventQueue().PushedAfter(c.verifyGeneration)) {
            if (!armed)
                Fail("the pass after one that the idle wait found repeatable was not repeatable, with no input come "
                     "in between: the program's state changed without an event or a platform answer that carries "
                     "news");
            c.verified = true;
            c.verifiedGeneration = generation;
        }
    }
    if (!armed) return false;
    if (c.verified && c.verifiedGeneration == generation) return true;
    // Not yet: the next pass runs first and must show this page again.
    c.verified = false;
    c.verifying = true;
    c.verifyGeneration = generation;
    CopyPixels(c.keptUp, c.shadow[0].data(), c.shadow[0].size());
    return false;
}

void CheckedPagesDrawnUntilCopy() {
    Checked& c = State();
    if (!c.screen || c.openUntilCopy) return;
    if (!Writable()) Protect(true);
    c.openUntilCopy = true;
    c.pagesTouched = true;
}

bool CheckedRepeats(std::uint64_t w0, std::uint64_t w1, std::uint64_t w2, std::uint64_t w3, std::uint64_t w4,
                    std::uint64_t w5) {
    CheckedCallBoundary();
    DrawCall call;
    call.w[0] = w0;
    call.w[1] = w1;
    call.w[2] = w2;
    call.w[3] = w3;
    call.w[4] = w4;
    call.w[5] = w5;
    if (call.IsBlit()) CheckedImageUse(call.Source(), true);
    const bool shape = call.Op() == DrawOp::Line || call.Op() == DrawOp::Box || call.Op() == DrawOp::Fill;
    PassRecord& record = ThePassRecord();
    if (!(shape ? record.RepeatsShape(w0, w1, w2) : record.Repeats(w0, w1, w2, w3, w4, w5))) return false;
    CheckedMirror(call);
    return true;
}

CheckedPageWrite::CheckedPageWrite() {
    Checked& c = State();
    if (c.screen && !Writable()) Protect(true);
    ++c.writeDepth;
    c.pagesTouched = true;
}

CheckedPageWrite::~CheckedPageWrite() {
    Checked& c = State();
    --c.writeDepth;
    if (c.screen && !Writable()) Protect(false);
}

}  // namespace platform

#endif
