// The idle wait: the one place that decides when the main thread's short pause may go on
// until something arrives. See IdleWait.cpp for the rule and why it is enough.
#pragma once

#include <cstdint>

namespace platform {

// What the core reports as a main-loop pass makes its calls.
void NotePoll(bool tookEvent, std::uint64_t queueGeneration);  // from PollEvent
void NoteImageWrite();                                          // any image's pixels or header changed
// The clock or the random generator was read, the window position read or set, the
// screen opened, or a drawing setting (work page, view, background colour) changed its value.
void NoteUnrepeatable();
void NoteScreenPointer();  // the work page's address handed out
void NoteWholeClear();     // a Clear whose view covers the whole work page
void NotePageCopy();       // at the end of PageCopy

// For Sleep: true when the pass that just ended would be repeated exactly by the next one,
// so that the pause may last until the event queue moves past `queueGeneration`. Taking
// the answer disarms the wait.
bool TakeIdleWait(std::uint64_t& queueGeneration);

// Off: every pause is exactly as long as asked (tests compare the two).
void SetIdleWaitEnabled(bool enabled);

// Back to the state of a fresh start (a backend was installed).
void ResetIdleWait();

}  // namespace platform
