// The idle wait's rule and state, kept here alone.
//
// The main loop clears and draws, polls one event, copies the page and pauses 1 ms. A pass
// here runs from one page copy to the next. The rule rests only on what the platform sees.
//
// A pass is repeatable when
//  1. it cleared the whole work page (Clear, its view covering the page), and no screen
//     pointer had been handed out in the pass before that clear;
//  2. no poll of the pass took an event;
//  3. no image changed by any path: drawing into one, loading, capture, creation, release,
//     the rotate-and-scale blitter or other code writing the rows it was handed;
//  4. it read neither the clock, nor the random generator, nor the window position, moved
//     nothing (the window, which the desktop may have moved meanwhile), opened the screen
//     nowhere, and gave the work page, the view and the background colour no new value.
//     Seeding the generator needs no mark: a pass seeds from what it has, alike every
//     time, and the seed shows only through a draw, which is marked.
// Then the pause after it may last until the event queue moves.
//
// Why that is enough. Beside Sleep, the contract asks of the program that a pass draws as a
// function of the program's state and the platform's answers, and that a pass taking no
// event and reading none of the answers that carry news (clock, random draws, window
// position) leaves that state as it found it. After a repeatable pass, then, the next pass
// starts from the same program state (2, 4) and the same platform state: the images (3),
// the window and the settings (4) are as they were, the generator too as far as any draw
// could tell; the work page's old content is wiped by the clear and reached nothing before
// it (1: a blit onto the page only feeds the page, a capture changes an image, and the
// only other read is through the screen pointer). Until something is pushed after the last
// poll that found the queue empty (the count the pause waits past), its answers are the
// same too: every poll finds the queue empty again, and the backends change the key state
// only together with a pushed event. (A pass that took an event may have changed its state
// by it, even where a later poll found the queue empty: 2.) So it makes the same calls,
// draws the same page, which its page copy finds shown already, and ends as the first did;
// by induction so does every pass until input arrives. The intro and the turn animation
// never clear the whole page, so their pauses are never stretched. The checked build holds
// every wait to this: it lets one more pass run first and stops the program if that pass
// shows another page or would not wait again (CheckedPass.h).
//
// Kept: the marks of the pass since the last page copy; at the copy they become `armed`
// for the pause. A poll, an image change or an answer with news between the page copy and
// the pause disarms it. Main thread only.
#include "platform/core/IdleWait.h"

namespace platform {

namespace {


struct Watch {
    // The pass since the last page copy.
    bool cleared = false;  // the whole work page
    bool tookEvent = false;
    bool imageChanged = false;
    bool unrepeatable = false;
    bool pointer = false;       // a screen pointer handed out
    bool clearedFirst = false;  // the whole-page clear came before any pointer
    // From one pass to its pause.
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
        w.generation = queueGeneration;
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

void NoteScreenPointer() { TheWatch().pointer = true; }

void NoteWholeClear() {
    Watch& w = TheWatch();
    if (w.cleared) return;
    w.cleared = true;
    w.clearedFirst = !w.pointer;
}

void NotePageCopy() {
    Watch& w = TheWatch();
    const bool repeatable = w.cleared && w.clearedFirst && !w.tookEvent && !w.imageChanged && !w.unrepeatable;
    const bool enabled = w.enabled;
    const std::uint64_t generation = w.generation;
    w = Watch{};
    w.enabled = enabled;
    w.armed = enabled && repeatable;
    w.generation = generation;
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

}  // namespace platform
