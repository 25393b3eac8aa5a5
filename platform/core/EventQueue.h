// The bounded queue between the backend's thread, which pushes window events, and the
// main thread, which polls one event a pass. A move pushed while the newest queued event
// is a move merges into it (EventQueue.cpp says why); beyond its capacity the oldest
// event is dropped.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/core/Platform.h"

namespace platform {

class EventQueue {
public:
    void Push(const InputEvent& event);
    // Takes the oldest event; false when empty. `generation` is the count of pushes so far,
    // merged ones included, read together with the outcome.
    bool Pop(InputEvent& event, std::uint64_t& generation);
    std::size_t Size() const;
    void ClearAll();
    // Blocks until something was pushed after the push count `seen`.
    void WaitForPushAfter(std::uint64_t seen);
    // Whether something was pushed after the push count `seen`.
    bool PushedAfter(std::uint64_t seen) const;

private:
    bool MergeIntoNewest(const InputEvent& event);

    mutable std::mutex lock_;
    std::condition_variable pushed_;
    std::uint64_t pushes_ = 0;  // a merge is news to a waiting main thread as much as an append
    std::array<InputEvent, EventQueueCapacity> ring_{};
    std::size_t head_ = 0;  // index of the oldest event
    std::size_t count_ = 0;
};

EventQueue& TheEventQueue();

}  // namespace platform
