// Floods and long random sessions against the real game on the headless backend: a flood
// of events keeps the queue at its bound and the game responsive, a thread pushing while
// the game polls leaves it sound, and a long seeded session of random input ends with the
// board still a permutation, the widgets back at rest and the memory flat.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "platform/core/EventQueue.h"
#include "tests/game/BoardModel.h"
#include "tests/game/GameHarness.h"

namespace {

using harness::GameRun;
using harness::Point;
using platform::InputEvent;

constexpr int PassSleepMs = 1;  // the one pause of a main-loop pass
constexpr int TurnFrameMs = 6;  // the pause of each frame of a turn
constexpr int QueueBound = 127;

#if defined(__has_feature)
#define TUMBLIX_HAS_FEATURE(x) __has_feature(x)
#else
#define TUMBLIX_HAS_FEATURE(x) 0
#endif
#if defined(__SANITIZE_THREAD__) || TUMBLIX_HAS_FEATURE(thread_sanitizer)
constexpr bool UnderThreadSanitizer = true;
#else
constexpr bool UnderThreadSanitizer = false;
#endif
#if defined(__SANITIZE_ADDRESS__) || TUMBLIX_HAS_FEATURE(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif

// The close box ends the process on a press; a press there would end the test as well.
bool InCloseZone(int x, int y) { return x >= 205 && x <= 245 && y >= -5 && y <= 25; }

bool IsPermutation(const Board& board) {
    Board sorted = board;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 1; k <= 16; ++k) {
        if (sorted[static_cast<std::size_t>(k - 1)] != k) return false;
    }
    return true;
}

std::size_t QueueSize() { return platform::TheEventQueue().Size(); }

// Resident memory of this process in KiB.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

model::Cells Cells(const Board& board) {
    model::Cells c{};
    std::copy(board.begin(), board.end(), c.begin());
    return c;
}

// The board the game deals on its clock: the tests' own generator and deal.
model::Cells DealtBoard(double clock) {
    model::Generator g(static_cast<std::uint32_t>(clock));
    return model::Apply(model::Solved(), model::DealTurns(g));
}

InputEvent Move(int x, int y, int dx = 0, int dy = 0) { return {platform::EventMouseMove, x, y, dx, dy}; }
InputEvent Press(int button) { return {platform::EventButtonPress, button, 0, 0, 0}; }
InputEvent Release(int button) { return {platform::EventButtonRelease, button, 0, 0, 0}; }

// Widget and game state that every run must end in, whatever the input was.
void ExpectSoundEnd(const PuzzleGame& game) {
    EXPECT_TRUE(IsPermutation(game.cells));
    EXPECT_TRUE(IsPermutation(game.startCells));
    EXPECT_TRUE(game.won == 0 || game.won == 1) << game.won;
    EXPECT_STREQ(game.resetButton->caption, game.won == 1 ? "New" : "Reset");
    EXPECT_GE(game.hoverBlock, 0);
    EXPECT_LE(game.hoverBlock, 9);
    EXPECT_EQ(game.frameWindow->dragging, 0);
    EXPECT_EQ(game.resetButton->pressed, 0u);
    EXPECT_EQ(game.frameWindow->width, harness::ScreenWidth);
    EXPECT_EQ(game.frameWindow->height, harness::ScreenHeight);
    const platform::ScreenInfo screen = platform::GetScreenInfo();
    EXPECT_EQ(screen.width, harness::ScreenWidth);
    EXPECT_EQ(screen.height, harness::ScreenHeight);
}

// ---- Flood ------------------------------------------------------------------------

// Event number `fromEnd` (0 = the last) of the flood. The newest 127, which survive, sweep
// over the board to block 9 and press it with the right button, each move kept apart from
// the next by an entry (which the game ignores), as moves in a row merge into one; the
// older ones are moves on the board, presses, releases and double clicks of all buttons,
// and leaves.
InputEvent FloodEvent(int fromEnd, std::mt19937& random) {
    constexpr int Buttons[3] = {platform::ButtonLeft, platform::ButtonRight, platform::ButtonMiddle};
    if (fromEnd == 0) return Press(platform::ButtonRight);
    if (fromEnd == 1) return Move(harness::BlockCentre(9).x, harness::BlockCentre(9).y);
    if (fromEnd < QueueBound) {
        if (fromEnd % 2 == 0) return {platform::EventPointerEntered, 0, 0, 0, 0};
        return Move(20 + fromEnd, 43 + fromEnd / 2);
    }
    const int button = Buttons[std::uniform_int_distribution<int>(0, 2)(random)];
    switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0:
        case 1: {
            const int x = std::uniform_int_distribution<int>(20, 219)(random);
            return Move(x, std::uniform_int_distribution<int>(43, 242)(random), 3, -2);
        }
        case 2:
            return Press(button);
        case 3:
            return Release(button);
        case 4:
            return {platform::EventDoubleClick, button, 0, 0, 0};
        default:
            return {platform::EventPointerLeft, 0, 0, 0, 0};
    }
}

// 10,000 events pushed at one page copy: the queue never holds more than 127, keeps the
// newest 127, and the game takes them one a pass and then answers a hover and press at
// once. The flood's older part is full of presses on blocks; had any of them survived,
// the board would show more turns than the two expected.
TEST(Flood, TenThousandEventsKeepTheNewest127AndTheGameAnswersAfterwards) {
    constexpr int FloodSize = 10000;
    harness::PictureFolder pictures;
    GameRun run;
    const int floodCopy = harness::IntroCopies + 1;  // the end of the first pass
    std::size_t largest = 0;
    std::vector<std::size_t> drain;  // queue size at each page copy after the flood's
    int drainedAt = 0;
    constexpr harness::Point Probe = harness::BlockCentre(5);

    run.backend.At(floodCopy, [&] {
        std::mt19937 random(12345);
        for (int i = 0; i < FloodSize; ++i) {
            platform::PushEvent(FloodEvent(FloodSize - 1 - i, random));
            largest = std::max(largest, QueueSize());
        }
    });
    run.backend.OnEveryCopy([&](int copy) {
        if (copy <= floodCopy || drainedAt != 0) return;
        drain.push_back(QueueSize());
        if (QueueSize() == 0) {
            drainedAt = copy;
            run.backend.Push(Move(Probe.x, Probe.y));
            run.backend.Press(platform::ButtonLeft);
        }
    });
    // The flood's press turns in the last pass of the drain and takes 96 copies more; then
    // a pass for the move and one for the press, which turns as well.
    const int lastCopy = floodCopy + QueueBound + harness::TurnFrames + 2 + harness::TurnFrames;
    run.Play(lastCopy);

    EXPECT_EQ(largest, static_cast<std::size_t>(QueueBound));
    ASSERT_EQ(drain.size(), static_cast<std::size_t>(QueueBound));
    for (int i = 0; i < QueueBound - 1; ++i) {
        EXPECT_EQ(drain[static_cast<std::size_t>(i)], static_cast<std::size_t>(QueueBound - 1 - i))
            << "pass " << i;
    }
    EXPECT_EQ(drain.back(), 0u);
    EXPECT_EQ(run.backend.Copies(), lastCopy);
    EXPECT_EQ(run.backend.SleepsOf(TurnFrameMs), 2 * harness::TurnFrames);

    model::Cells expected = DealtBoard(1700000000.5);
    EXPECT_EQ(Cells(run.game->startCells), expected);
    model::Turn(expected, 9, platform::ButtonRight);
    model::Turn(expected, 5, platform::ButtonLeft);
    EXPECT_EQ(Cells(run.game->cells), expected);
    ExpectSoundEnd(*run.game);
}

// A thread pushes as fast as it can while the game polls (the case ThreadSanitizer looks
// at); the game takes what the bound leaves and ends sound.
TEST(Flood, AProducerThreadPushingWhileTheGamePolls) {
    constexpr int Events = 20000;
    harness::PictureFolder pictures;
    GameRun run;
    std::atomic<bool> done{false};
    std::atomic<int> pushed{0};
    std::jthread producer;
    run.backend.At(harness::IntroCopies, [&] {
        producer = std::jthread([&] {
            std::mt19937 random(777);
            std::uniform_int_distribution<int> kind(0, 9), x(0, 239), y(0, 289), button(0, 2);
            constexpr int Buttons[3] = {platform::ButtonLeft, platform::ButtonRight, platform::ButtonMiddle};
            for (int i = 0; i < Events; ++i) {
                const int k = kind(random);
                InputEvent event;
                if (k < 6) {
                    int px = x(random), py = y(random);
                    if (InCloseZone(px, py)) px = 100;  // the pointer never reaches the close box
                    event = Move(px, py, 1, 1);
                } else if (k == 6) {
                    event = Press(Buttons[button(random)]);
                } else if (k == 7) {
                    event = Release(Buttons[button(random)]);
                } else {
                    event = {platform::EventPointerLeft, 0, 0, 0, 0};
                }
                platform::PushEvent(event);
                pushed.fetch_add(1, std::memory_order_relaxed);
                if (i % 64 == 0) std::this_thread::yield();
            }
            done = true;
        });
    });
    bool releaseQueued = false;
    std::size_t largest = 0;
    run.backend.OnEveryCopy([&](int) {
        largest = std::max(largest, QueueSize());
        if (!done || QueueSize() != 0) return;
        if (!releaseQueued) {
            run.backend.Release(platform::ButtonLeft);  // ends any drag or button press
            releaseQueued = true;
        } else {
            run.backend.SetKey(platform::ScanCodeEscape, true);
        }
    });
    run.backend.SetCopyLimit(5000000);
    run.game.emplace();
    if (producer.joinable()) producer.join();

    EXPECT_EQ(pushed.load(), Events);
    EXPECT_LE(largest, static_cast<std::size_t>(QueueBound));
    EXPECT_LT(run.backend.Copies(), 5000000) << "the game never drained the queue";
    ExpectSoundEnd(*run.game);
}

// ---- Soak -------------------------------------------------------------------------

// Passes of the soak: TUMBLIX_SOAK_PASSES, or a short form for every test run; 0 when the
// variable holds no usable count.
int SoakPasses() {
    // The session runs on one thread, so ThreadSanitizer's slower build gets a shorter one.
    constexpr int ShortForm = UnderThreadSanitizer ? 2000 : 20000;
    const char* text = std::getenv("TUMBLIX_SOAK_PASSES");
    if (text == nullptr || *text == '\0') return ShortForm;
    char* end = nullptr;
    errno = 0;
    const long passes = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || passes < 100 || passes > 100000000) return 0;
    return static_cast<int>(passes);
}

// The random player of the soak: one event whenever the queue is empty, so that every
// pass takes exactly one. It knows where the pointer is (the last move it sent) and so
// never presses on the close box.
class RandomPlayer {
public:
    explicit RandomPlayer(std::uint32_t seed) : random_(seed) {}

    InputEvent Next() {
        if (pendingCount_ > 0) return pending_[--pendingCount_];
        const int roll = Between(0, 99);
        // Draws are made one statement at a time: the order of a call's arguments is the
        // compiler's choice, and the script must not depend on it.
        if (roll < 30) return MoveWithin(-20, 259, -20, 309);
        if (roll < 42) {
            const Point p = harness::BlockCentre(Between(1, 9));
            return MoveWithin(p.x - 30, p.x + 30, p.y - 30, p.y + 30);
        }
        if (roll < 45) return MoveWithin(205, 240, 0, 25);  // hover the close box
        if (roll < 50) return MoveWithin(0, 200, 1, 30);    // the title bar, to drag
        if (roll < 63) return PressOrMove(platform::EventButtonPress);
        if (roll < 76) return Release(AnyButton());
        if (roll < 81) return PressOrMove(platform::EventDoubleClick);
        if (roll < 86) return {platform::EventPointerLeft, 0, 0, 0, 0};
        if (roll < 93) {
            // A click on Reset / New: move in, press, release, one pass each.
            ++clicks;
            const int button = AnyButton();
            pending_[0] = Release(button);
            pending_[1] = Press(button);
            pendingCount_ = 2;
            return MoveWithin(harness::OnButton.x - 20, harness::OnButton.x + 20, harness::OnButton.y - 6,
                              harness::OnButton.y + 6);
        }
        // Events the game takes and ignores.
        const int other = Between(0, 3);
        if (other == 0) return {platform::EventWheel, 0, Between(0, 1) * 2 - 1, 0, 0};
        if (other == 1) return {platform::EventKeyDown, Between(2, 80), 0, 0, 0};
        if (other == 2) return {platform::EventKeyUp, Between(2, 80), 0, 0, 0};
        return {platform::EventPointerEntered, 0, 0, 0, 0};
    }

    int clicks = 0;

private:
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    int AnyButton() {
        constexpr int Buttons[3] = {platform::ButtonLeft, platform::ButtonRight, platform::ButtonMiddle};
        return Buttons[Between(0, 2)];
    }
    InputEvent MoveWithin(int x1, int x2, int y1, int y2) {
        x_ = Between(x1, x2);
        y_ = Between(y1, y2);
        const int dx = Between(-12, 12);
        const int dy = Between(-12, 12);
        return Move(x_, y_, dx, dy);
    }
    InputEvent PressOrMove(int type) {
        if (InCloseZone(x_, y_)) return MoveWithin(0, 200, 40, 289);
        return {type, AnyButton(), 0, 0, 0};
    }

    std::mt19937 random_;
    InputEvent pending_[2];
    int pendingCount_ = 0;
    int x_ = 0, y_ = 0;
};

// A seeded random session of SoakPasses() passes: moves anywhere (the title bar and the
// close box too), presses, releases and double clicks of all three buttons, leaves, clicks
// on the button and ignored events. It ends with a release, then Esc.
TEST(Soak, RandomSessionEndsSoundWithFlatMemory) {
    const int passes = SoakPasses();
    ASSERT_GT(passes, 0) << "TUMBLIX_SOAK_PASSES must be a whole number from 100 to 100000000, not \""
                         << std::getenv("TUMBLIX_SOAK_PASSES") << "\"";
    harness::PictureFolder pictures;
    GameRun run;
    RandomPlayer player(20240611u);
    const long long warmPasses = passes / 10;
    long residentWarm = 0;
    std::size_t largest = 0;
    const auto started = std::chrono::steady_clock::now();

    run.backend.OnEveryCopy([&](int copy) {
        if (copy < harness::IntroCopies) return;
        largest = std::max(largest, QueueSize());
        // Each pass sleeps once for PassSleepMs after its page copy.
        const long long pass = run.backend.SleepsOf(PassSleepMs) + 1;
        if (pass == warmPasses && residentWarm == 0) residentWarm = ResidentKiB();
        if (pass >= passes) {
            run.backend.SetKey(platform::ScanCodeEscape, true);
            return;
        }
        if (QueueSize() != 0) return;
        // The last pass takes a release, which must leave every press and drag ended.
        run.backend.Push(pass == passes - 1 ? Release(platform::ButtonLeft) : player.Next());
    });
    // A safety net: Esc goes down by itself should the script lose count.
    run.backend.SetCopyLimit(INT_MAX / 2);
    run.game.emplace();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long residentEnd = ResidentKiB();

    const long long turns = run.backend.SleepsOf(TurnFrameMs) / harness::TurnFrames;
    std::printf(
        "soak: %d passes, %lld turns, %d button clicks, %.1f s, resident %ld KiB after %lld passes, "
        "%ld KiB at the end\n",
        passes, turns, player.clicks, seconds, residentWarm, warmPasses, residentEnd);
    RecordProperty("passes", passes);
    RecordProperty("residentWarmKiB", static_cast<int>(residentWarm));
    RecordProperty("residentEndKiB", static_cast<int>(residentEnd));

    EXPECT_EQ(run.backend.SleepsOf(PassSleepMs), passes);
    EXPECT_EQ(run.backend.SleepsOf(TurnFrameMs) % harness::TurnFrames, 0);
    EXPECT_GT(turns, passes / 100) << "the script hardly turned anything";
    EXPECT_GT(player.clicks, 0);
    EXPECT_LE(largest, 1u);
    EXPECT_EQ(run.backend.WindowOpenCount(), 1);
    EXPECT_LE(run.backend.Sleeps().size(), platform::HeadlessBackend::RecordedSleeps);
    ExpectSoundEnd(*run.game);

    // Nothing may grow with the passes. The sanitizers keep freed memory aside on purpose,
    // so their builds report the figures without judging them.
    if (UnderAddressSanitizer || UnderThreadSanitizer) {
        std::printf("soak: memory not judged under a sanitizer\n");
    } else {
        EXPECT_LE(residentEnd - residentWarm, 256) << "resident memory grew";
    }
    EXPECT_GT(residentWarm, 0);
}

}  // namespace
