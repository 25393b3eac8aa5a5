// The bounded queue between the backend's thread, which pushes window events, and the
// main thread, which polls one event a pass. Beyond its capacity the oldest is dropped.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>

#include "platform/Platform.h"

namespace platform {

class EventQueue {
public:
    void Push(const InputEvent& event);
    bool Pop(InputEvent& event);
    std::size_t Size() const;
    void ClearAll();

private:
    mutable std::mutex lock_;
    std::array<InputEvent, EventQueueCapacity> ring_{};
    std::size_t head_ = 0;  // index of the oldest event
    std::size_t count_ = 0;
};

EventQueue& TheEventQueue();

}  // namespace platform
