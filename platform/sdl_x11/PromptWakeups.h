// A request to the kernel's scheduler for the window backend's two threads.
#pragma once

namespace platform {

// Asks for short turns on the processor for the calling thread, so that it runs at once
// when it wakes even while every core is busy with longer work: a drag through Xwayland is
// handed to the compositor only after a press has passed through both threads, and it
// must get there before the pointer moves on. Its policy and nice value stay; a kernel
// that knows no such request leaves the thread as it was.
void AskForPromptWakeups();

}  // namespace platform
