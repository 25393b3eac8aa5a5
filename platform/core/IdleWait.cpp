// The idle wait's rule and state, kept here alone.
//
// The main loop clears and draws, polls one event, copies the page and pauses 1 ms. A pass
// here runs from one page copy to the next. The rule rests only on what the platform sees.
//
// A pass is repeatable when
//  1. it cleared the whole work page (Clear, its view covering the page), and no screen
//     pointer had been handed out in the pass before that clear;
//  2. it polled after that clear, and no poll of the pass took an event;
//  3. no image changed by any path: drawing into one, loading, capture, creation, release,
//     the rotate-and-scale blitter or other code writing the rows it was handed;
//  4. it read neither the clock, nor the random generator, nor the window position, seeded
//     nothing, moved nothing, and gave the screen, the work page, the view and the
//     background colour no new value.
// Then (a) the pause after it may last until the event queue moves. And when also
//  5. no screen pointer was handed out in it, it read no key state between the clear and
//     the poll, and it drew nothing on the work page after the poll,
// then (b) the next pass, if it reaches its whole-page clear with nothing of 1 to 4 broken
// and nothing drawn on the work page so far, leaves out its drawing on the work page from
// that clear up to its first poll (or page copy). Drawing into images is never left out.
//
// Why that is enough. Beside Sleep, the contract asks of the program that a pass draws as a
// function of the program's state and the platform's answers, and that a pass taking no
// event and reading none of the answers that carry news (clock, random draws, window
// position) leaves that state as it found it. After a repeatable pass, then, the next pass
// starts from the same program state (2, 4) and the same platform state: the images (3),
// the generator and the settings (4) are as they were; the work page's old content is
// wiped by the clear and reached nothing before it (1: a blit onto the page only feeds
// the page, a capture changes an image, and the only other read is through the screen
// pointer). Until something is pushed its answers are the same too: the queue stays empty,
// and the backends change the key state only together with a pushed event. So it makes
// the same calls, draws the same page, which its page copy finds shown already, and ends
// as the first did; by induction so does every pass until input arrives. That is (a).
// For (b): the pass after it still starts as the repeatable pass did, up to its poll, even
// once input has arrived, because the only answers that input may have changed are the
// queue, which only the poll reads (so the stretch ends there), and the key state (5 keeps
// its reads out of the stretch). Up to its poll it makes the calls the repeatable pass made,
// and those left the work page as it stands: nothing has drawn on it since that poll (5,
// and nothing before this clear). Writes or reads through a screen pointer could not be
// left out (a read would see the finished page), so 5 and the check at the clear keep any
// pointer out of the stretch; the contract lets a pointer be used only until the caller's
// next platform call other than drawing, so none from an earlier pass reaches into it.
// The page copy's own finding is not needed: by 1 to 4 the next page equals this one.
// The intro and the turn animation neither poll nor clear the whole page, so their pauses
// are never stretched and nothing of them is left out.
//
// Kept: the marks of the pass since the last page copy; at the copy they become `armed`
// (a) and `repeatsUpToPoll` (b) for the next pass. A poll, an image change or an answer
// with news between the page copy and the pause disarms the pause. Main thread only.
#include "platform/core/IdleWait.h"

namespace platform {

namespace {

enum class Stage { BeforeClear, InStretch, AfterStretch };  // the whole-page clear, then the poll

struct Watch {
    // The pass since the last page copy.
    Stage stage = Stage::BeforeClear;
    bool tookEvent = false;
    bool imageChanged = false;
    bool unrepeatable = false;
    bool pointer = false;            // a screen pointer handed out
    bool clearedFirst = false;       // the whole-page clear came before any pointer
    bool drawnBeforeClear = false;   // on the work page
    bool keyInStretch = false;
    bool drawnAfterStretch = false;  // on the work page, or a pointer, after the poll
    // From one pass to the next.
    bool armed = false;
    bool repeatsUpToPoll = false;    // the next pass draws what the last one did up to its poll
    bool leavingOut = false;         // inside a stretch being left out
    std::uint64_t generation = 0;    // of the queue when a poll last found it empty
    bool enabled = true;
    long long leftOut = 0;
};

Watch& TheWatch() {
    static Watch watch;
    return watch;
}

}  // namespace

void NotePoll(bool tookEvent, std::uint64_t queueGeneration) {
    Watch& w = TheWatch();
    w.armed = false;
    if (tookEvent) {
        w.tookEvent = true;
    } else {
        w.generation = queueGeneration;
    }
    if (w.stage == Stage::InStretch) {
        w.stage = Stage::AfterStretch;
        w.leavingOut = false;
    }
}

void NoteImageWrite() {
    Watch& w = TheWatch();
    w.imageChanged = true;
    w.armed = false;
}

void NoteUnrepeatable() {
    Watch& w = TheWatch();
    w.unrepeatable = true;
    w.armed = false;
}

void NoteKeyRead() {
    Watch& w = TheWatch();
    if (w.stage == Stage::InStretch) w.keyInStretch = true;
}

void NoteScreenPointer() {
    Watch& w = TheWatch();
    w.pointer = true;
    if (w.stage == Stage::AfterStretch) w.drawnAfterStretch = true;
}

bool NoteWorkPageDrawing(bool wholeClear) {
    Watch& w = TheWatch();
    switch (w.stage) {
        case Stage::BeforeClear:
            if (!wholeClear) {
                w.drawnBeforeClear = true;
                break;
            }
            w.stage = Stage::InStretch;
            w.clearedFirst = !w.pointer;
            w.leavingOut = w.repeatsUpToPoll && !w.tookEvent && !w.imageChanged && !w.unrepeatable &&
                           !w.pointer && !w.drawnBeforeClear;
            w.repeatsUpToPoll = false;
            if (w.leavingOut) ++w.leftOut;
            break;
        case Stage::InStretch:
            break;
        case Stage::AfterStretch:
            w.drawnAfterStretch = true;
            break;
    }
    return !w.leavingOut;
}

void NotePageCopy() {
    Watch& w = TheWatch();
    const bool repeatable = w.stage == Stage::AfterStretch && w.clearedFirst && !w.tookEvent &&
                            !w.imageChanged && !w.unrepeatable;
    w.armed = w.enabled && repeatable;
    w.repeatsUpToPoll = w.armed && !w.pointer && !w.keyInStretch && !w.drawnAfterStretch;
    w.leavingOut = false;
    w.stage = Stage::BeforeClear;
    w.tookEvent = false;
    w.imageChanged = false;
    w.unrepeatable = false;
    w.pointer = false;
    w.clearedFirst = false;
    w.drawnBeforeClear = false;
    w.keyInStretch = false;
    w.drawnAfterStretch = false;
}

bool TakeIdleWait(std::uint64_t& queueGeneration) {
    Watch& w = TheWatch();
    const bool armed = w.armed;
    w.armed = false;
    queueGeneration = w.generation;
    return armed;
}

void SetIdleWaitEnabled(bool enabled) {
    TheWatch() = Watch{};
    TheWatch().enabled = enabled;
}

void ResetIdleWait() { TheWatch() = Watch{}; }

long long LeftOutStretches() { return TheWatch().leftOut; }

}  // namespace platform
