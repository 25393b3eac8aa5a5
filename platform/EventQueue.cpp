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

bool PollEvent(InputEvent& event) { return TheEventQueue().Pop(event); }
void PushEvent(const InputEvent& event) { TheEventQueue().Push(event); }

std::int32_t ClassifyPress(std::uint32_t previousPressMs, std::uint32_t nowMs, bool hadPreviousPress) {
    // Unsigned subtraction keeps the rule right across the clock's wrap.
    if (hadPreviousPress && nowMs - previousPressMs <= DoubleClickMs) return EventDoubleClick;
    return EventButtonPress;
}

}  // namespace platform
