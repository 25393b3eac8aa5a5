// The idle wait: the one place that decides when the main thread's short pause may go on
// until something arrives, and when a pass's drawing up to its poll may be left out. See
// IdleWait.cpp for the rule and why it is enough.
#pragma once

#include <cstdint>

namespace platform {

// What the core reports as a main-loop pass makes its calls.
void NotePoll(bool tookEvent, std::uint64_t queueGeneration);  // from PollEvent
void NoteImageWrite();                                          // any image's pixels or header changed
// The clock or the random generator was read or seeded, the window position read or set,
// or a drawing setting (screen, work page, view, background colour) changed its value.
void NoteUnrepeatable();
void NoteKeyRead();        // KeyDown
void NoteScreenPointer();  // the work page's address handed out
// A drawing call on the work page; `wholeClear` for a Clear whose view covers the page.
// False when the call is to be left out: the page already holds what it would draw.
bool NoteWorkPageDrawing(bool wholeClear);
void NotePageCopy();  // at the end of PageCopy

// For Sleep: true when the pass that just ended would be repeated exactly by the next one,
// so that the pause may last until the event queue moves past `queueGeneration`. Taking
// the answer disarms the wait.
bool TakeIdleWait(std::uint64_t& queueGeneration);

// Off: every pause is exactly as long as asked and nothing is left out (tests compare the two).
void SetIdleWaitEnabled(bool enabled);

// Back to the state of a fresh start (a backend was installed).
void ResetIdleWait();

// How many stretches of drawing were left out since the last reset (for tests).
long long LeftOutStretches();

}  // namespace platform
