// The idle wait's state, kept here alone.
//
// The main loop draws a pass, polls one event, copies the page and pauses 1 ms. Waiting
// longer than that changes nothing a player or a test can see exactly when the next pass
// would draw the same page and change no state. That holds when, in the pass just ended:
//  1. the poll found the queue empty, so no handler ran and `lastEvent` is as it was;
//  2. no image was written (drawn into, loaded, captured, created or released): the only
//     state a pass changes while drawing is the block under the pointer, worked out afresh
//     from the pointer each pass, and the button's pressed face, which it renders into its
//     image the first time it sees a kept press (the next pass does not render it again);
//  3. the page copy changed no pixel of the visible page, so the page was the one shown.
// Then the next pass starts from the state this one started from, reads the same event,
// and draws the same page; and so does every pass after it until something arrives: an
// event in the queue (key presses and releases among them, so a change of Esc's state too).
// No drawing depends on the clock. The intro and the turn animation poll nothing, so their
// pauses are never stretched.
//
// What is kept: since the last page copy, whether a poll found the queue empty, whether
// one took an event and whether an image was written; the page copy turns these into
// `armed`, and the pause after it takes that. Anything noted between the page copy and the
// pause disarms it. Only the main thread calls these.
#include "platform/core/IdleWait.h"

namespace platform {

namespace {

struct Watch {
    bool polledEmpty = false;
    bool tookEvent = false;
    bool imageWritten = false;
    bool armed = false;
    std::uint64_t generation = 0;  // of the queue when a poll last found it empty
    bool enabled = true;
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
        w.polledEmpty = true;
        w.generation = queueGeneration;
    }
}

void NoteImageWrite() {
    Watch& w = TheWatch();
    w.imageWritten = true;
    w.armed = false;
}

void NotePageCopy(bool visibleChanged) {
    Watch& w = TheWatch();
    w.armed = w.enabled && w.polledEmpty && !w.tookEvent && !w.imageWritten && !visibleChanged;
    w.polledEmpty = false;
    w.tookEvent = false;
    w.imageWritten = false;
}

bool TakeIdleWait(std::uint64_t& queueGeneration) {
    Watch& w = TheWatch();
    const bool armed = w.armed;
    w.armed = false;
    queueGeneration = w.generation;
    return armed;
}

void SetIdleWaitEnabled(bool enabled) {
    const Watch fresh;
    TheWatch() = fresh;
    TheWatch().enabled = enabled;
}

void ResetIdleWait() { TheWatch() = Watch{}; }

}  // namespace platform
