// The bounded event queue and the press classification.
#include "platform/EventQueue.h"

namespace platform {

void EventQueue::Push(const InputEvent& event) {
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == ring_.size()) {
        head_ = (head_ + 1) % ring_.size();
        --count_;
    }
    ring_[(head_ + count_) % ring_.size()] = event;
    ++count_;
}

bool EventQueue::Pop(InputEvent& event) {
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == 0) return false;
    event = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    return true;
}

std::size_t EventQueue::Size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return count_;
}

void EventQueue::ClearAll() {
    std::lock_guard<std::mutex> hold(lock_);
    head_ = 0;
    count_ = 0;
}

EventQueue& TheEventQueue() {
    static EventQueue queue;
    return queue;
}

bool PollEvent(InputEvent& event) {
    InputEvent taken;
    if (!TheEventQueue().Pop(taken)) return false;
    // Only the fields an event's type gives are written; the others keep what the record
    // held, so a press leaves the last move's position and movement in place.
    event.type = taken.type;
    switch (taken.type) {
        case EventMouseMove:
            event.x = taken.x;
            event.y = taken.y;
            event.dx = taken.dx;
            event.dy = taken.dy;
            break;
        case EventButtonPress:
        case EventButtonRelease:
        case EventDoubleClick:
        case EventKeyDown:
        case EventKeyUp:
            event.x = taken.x;
            break;
        case EventWheel:
            event.y = taken.y;
            break;
        default:
            break;
    }
    return true;
}
void PushEvent(const InputEvent& event) { TheEventQueue().Push(event); }

std::int32_t ClassifyPress(std::uint32_t previousPressMs, std::uint32_t nowMs, bool hadPreviousPress) {
    // Unsigned subtraction keeps the rule right across the clock's wrap.
    if (hadPreviousPress && nowMs - previousPressMs <= DoubleClickMs) return EventDoubleClick;
    return EventButtonPress;
}

}  // namespace platform
