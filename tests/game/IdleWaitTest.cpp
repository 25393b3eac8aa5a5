// The idle wait and the recorded pass change nothing the game shows or does: the same
// seeded sessions, played with both on (pauses stretched until input arrives, passes drawn
// only where they differ from the last one shown) and with both off (every pause exactly
// 1 ms, every call drawn as it comes), show the same pages in the same order at the same
// moments (in slept milliseconds), and leave the same game state after every event. The
// sessions
// hold moves, presses, releases and double clicks of every button, leaves, drags of the
// title bar, clicks on the button, turns played back to a win with New after it, and idle
// stretches of up to a second and a half; events come on a clock of slept milliseconds,
// and a move that comes while a move is still queued merges into it, in both runs alike.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/core/EventQueue.h"
#include "platform/core/CheckedPass.h"
#include "platform/core/IdleWait.h"
#include "platform/core/PassRecord.h"
#include "tests/game/BoardModel.h"
#include "tests/game/GameHarness.h"

namespace {

using platform::InputEvent;

constexpr double Clock = 1700000000.5;  // the deal's seed is its whole seconds
constexpr long long IntroMs = 100 * 20;
constexpr long long TurnMs = 96 * 6 + 20;  // a turn's pauses, and a little more
constexpr harness::Point OnTitleBar{60, 12};

struct Scheduled {
    long long atMs;
    InputEvent event;
};

// A script of timed events: random play, with the dealt board solved now and then.
class Session {
public:
    explicit Session(std::uint32_t seed) : random_(seed), deals_(static_cast<std::uint32_t>(Clock)) {
        deal_ = model::DealTurns(deals_);
        now_ = IntroMs + 50;
    }

    std::vector<Scheduled> Make(int steps) {
        for (int i = 0; i < steps; ++i) {
            const int k = Between(0, 99);
            if (k < 30) {
                MoveTo(Between(0, 239), Between(0, 289));
            } else if (k < 45) {
                MoveTo(Between(20, 219), Between(43, 243));
                Press(AnyButton());
                Release(AnyButton());
            } else if (k < 52) {
                Add({platform::EventDoubleClick, AnyButton(), 0, 0, 0});
            } else if (k < 57) {
                Add({platform::EventPointerLeft, 0, 0, 0, 0});
            } else if (k < 64) {
                ClickButton();
            } else if (k < 70) {
                Drag();
            } else if (k < 73) {
                Win();
            } else if (k < 80) {
                Press(AnyButton());
            } else if (k < 85) {
                Release(AnyButton());
            }
            // A burst, a short gap or an idle stretch before the next step.
            const int gap = Between(0, 9);
            now_ += gap < 4 ? Between(0, 2) : gap < 8 ? Between(5, 60) : Between(300, 1500);
        }
        ClickButton();  // ends any drag or press
        return script_;
    }

    // Every event has been taken by then, the last turns included.
    long long End() const { return now_ + 8 * TurnMs; }

private:
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    int AnyButton() {
        constexpr int Buttons[3] = {platform::ButtonLeft, platform::ButtonRight, platform::ButtonMiddle};
        return Buttons[Between(0, 2)];
    }
    void Add(const InputEvent& event) { script_.push_back({now_, event}); }
    void MoveTo(int x, int y) {
        // The close box ends the process: the pointer never stops on it.
        if (x >= 205 && y <= 22) y = 40;
        Add({platform::EventMouseMove, x, y, x - x_, y - y_});
        x_ = x;
        y_ = y;
    }
    void Press(int button) { Add({platform::EventButtonPress, button, 0, 0, 0}); }
    void Release(int button) { Add({platform::EventButtonRelease, button, 0, 0, 0}); }
    void ClickButton() {
        MoveTo(harness::OnButton.x, harness::OnButton.y);
        Press(platform::ButtonLeft);
        Release(platform::ButtonLeft);
    }
    void Drag() {
        MoveTo(OnTitleBar.x, OnTitleBar.y);
        Press(platform::ButtonLeft);
        for (int i = 0; i < 4; ++i) {
            now_ += Between(0, 3);
            Add({platform::EventMouseMove, x_, y_, Between(-9, 9), Between(-9, 9)});
        }
        Release(platform::ButtonLeft);
    }
    // Back to the dealt start, each dealt turn undone in reverse order, then New: a fresh
    // deal from the solved board.
    void Win() {
        ClickButton();
        for (auto turn = deal_.rbegin(); turn != deal_.rend(); ++turn) {
            const harness::Point centre = harness::BlockCentre(turn->block == 10 ? 8 : turn->block);
            MoveTo(centre.x, centre.y);
            Press(turn->direction == 1 ? platform::ButtonRight : platform::ButtonLeft);
            Release(platform::ButtonLeft);
            now_ += TurnMs;  // the queue's bound is never reached
        }
        ClickButton();
        deal_ = model::DealTurns(deals_);
    }

    std::mt19937 random_;
    model::Generator deals_;
    std::vector<model::DealtTurn> deal_;
    std::vector<Scheduled> script_;
    long long now_ = 0;
    int x_ = 0, y_ = 0;
};

// What the game holds after an event's pass, as far as any rule can see it.
struct State {
    Board cells, startCells;
    int won, hoverBlock, hoverCenterX, hoverCenterY;
    int mouseX, mouseY, dragging, closeHovered, buttonPressed;
    std::string caption;
    int windowX, windowY;
    InputEvent lastEvent;

    bool operator==(const State& o) const {
        return cells == o.cells && startCells == o.startCells && won == o.won && hoverBlock == o.hoverBlock &&
               hoverCenterX == o.hoverCenterX && hoverCenterY == o.hoverCenterY && mouseX == o.mouseX &&
               mouseY == o.mouseY && dragging == o.dragging && closeHovered == o.closeHovered &&
               buttonPressed == o.buttonPressed && caption == o.caption && windowX == o.windowX &&
               windowY == o.windowY && std::memcmp(&lastEvent, &o.lastEvent, sizeof lastEvent) == 0;
    }
};

struct Shown {
    long long atMs;  // slept milliseconds when the page copy showed it
    std::uint64_t digest;
    bool operator==(const Shown&) const = default;
};

struct Record {
    std::vector<Shown> pages;          // every page shown, in order, each once
    std::vector<State> states;         // after every event taken
    long long merged = 0;              // scripted moves that merged into a queued move
    int copies = 0;
    long long turnSleeps = 0, introSleeps = 0, passSleeps = 0;
    long long repeated = 0, damaged = 0;  // passes the record found the same as the last, and carried out in part
    bool sawWin = false;
};

// FNV-1a over the page's pixels: two different pages of a session share a digest with a
// chance of about one in 2^64.
std::uint64_t Digest(const harness::Page& page) {
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint32_t pixel : page) h = (h ^ pixel) * 1099511628211ull;
    return h;
}

Record Play(const std::vector<Scheduled>& script, long long endMs, bool shortcuts) {
    harness::PictureFolder pictures;
    platform::HeadlessBackend backend;
    backend.SetClock(Clock);
    backend.SetIdleWait(shortcuts);
    platform::SetPassRecordEnabled(shortcuts);
    Record record;
    // Events the queue holds or held as events of their own: a push that leaves its size
    // as it was merged (the script keeps far below the bound).
    std::size_t queued = 0;
    for (const Scheduled& s : script) {
        backend.AtSleptMs(s.atMs, [&backend, &record, &queued, e = s.event] {
            const std::size_t before = platform::TheEventQueue().Size();
            backend.Push(e);
            if (platform::TheEventQueue().Size() > before) {
                ++queued;
            } else {
                ++record.merged;
            }
        });
    }
    backend.AtSleptMs(endMs, [&backend] { backend.SetKey(platform::ScanCodeEscape, true); });

    // The game runs inside its constructor: the observer reads it from its storage.
    alignas(PuzzleGame) std::byte storage[sizeof(PuzzleGame)];
    long long seenChanges = -1;
    backend.OnEveryCopy([&](int) {
        if (backend.VisibleChanges() != seenChanges) {
            seenChanges = backend.VisibleChanges();
            record.pages.push_back({backend.SleptMilliseconds(), Digest(backend.VisiblePage())});
        }
        // Events queued so far, less those still queued, were taken.
        const std::size_t taken = queued - platform::TheEventQueue().Size();
        if (taken == record.states.size()) return;
        const PuzzleGame& g = *std::launder(reinterpret_cast<PuzzleGame*>(storage));
        record.states.push_back({g.cells, g.startCells, g.won, g.hoverBlock, g.hoverCenterX, g.hoverCenterY,
                                 g.frameWindow->mouseX, g.frameWindow->mouseY, g.frameWindow->dragging,
                                 g.frameWindow->closeHovered, static_cast<int>(g.resetButton->pressed), g.resetButton->caption,
                                 backend.WindowX(), backend.WindowY(), g.lastEvent});
        record.sawWin = record.sawWin || g.won == 1;
    });
    backend.SetCopyLimit(10000000);
    auto* game = new (storage) PuzzleGame();
    game->~PuzzleGame();
    record.copies = backend.Copies();
    record.turnSleeps = backend.SleepsOf(6);
    record.introSleeps = backend.SleepsOf(20);
    record.passSleeps = backend.SleepsOf(1);
    record.repeated = platform::ThePassRecord().Count(platform::PassRecord::Outcome::Identical);
    record.damaged = platform::ThePassRecord().Count(platform::PassRecord::Outcome::Damaged);
    return record;
}

TEST(IdleWait, ChangesNoPageAndNoStateOfSeededSessions) {
    for (const std::uint32_t seed : {11u, 2024u}) {
        SCOPED_TRACE("session seed " + std::to_string(seed));
        Session session(seed);
        const std::vector<Scheduled> script = session.Make(60);
        const Record plain = Play(script, session.End(), false);
        const Record waiting = Play(script, session.End(), true);

        // Moves that came onto a queued move merged into it, the same ones in both runs.
        ASSERT_EQ(waiting.states.size() + static_cast<std::size_t>(waiting.merged), script.size())
            << "every event taken or merged";
        ASSERT_EQ(plain.merged, waiting.merged);
        EXPECT_GT(waiting.merged, 0) << "no move of the session merged";
        ASSERT_EQ(plain.states.size(), waiting.states.size());
        for (std::size_t i = 0; i < plain.states.size(); ++i) {
            ASSERT_TRUE(plain.states[i] == waiting.states[i]) << "state after event " << i;
        }
        ASSERT_EQ(plain.pages.size(), waiting.pages.size());
        for (std::size_t i = 0; i < plain.pages.size(); ++i) {
            ASSERT_EQ(plain.pages[i].digest, waiting.pages[i].digest) << "page " << i;
            ASSERT_EQ(plain.pages[i].atMs, waiting.pages[i].atMs) << "page " << i << " shown at another moment";
        }
        EXPECT_TRUE(waiting.sawWin) << "the session never won";

        // The animations' pauses are never stretched, and the wait did its work.
        EXPECT_EQ(waiting.introSleeps, 100);
        EXPECT_EQ(waiting.turnSleeps, plain.turnSleeps);
        EXPECT_GT(waiting.turnSleeps, 0);
        EXPECT_EQ(waiting.turnSleeps % harness::TurnFrames, 0);
        std::printf("session %u: %zu events (%lld merged), %zu pages, %d copies plain, %d waiting\n", seed,
                    script.size(), waiting.merged, plain.pages.size(), plain.copies, waiting.copies);
        EXPECT_LT(waiting.passSleeps * 4, plain.passSleeps) << waiting.passSleeps << " passes against " << plain.passSleeps;
        EXPECT_GT(waiting.repeated, 0);
        EXPECT_GT(waiting.damaged, 0);
    }
}

// Two passes a pointer move: the one that takes it, and the one after it that draws the
// new highlight. The first draws what the pass before drew: its record is the same, and
// nothing is drawn; the second is carried out in its damage alone. Before the first move,
// the first pass after the intro is drawn whole (the intro drew the page directly), and the
// one after it in its damage (its record lacks the intro's last clear).
TEST(IdleWait, DrawsOnePassPerPointerMove) {
    harness::PictureFolder pictures;
    platform::HeadlessBackend backend;
    backend.SetClock(Clock);
    backend.SetIdleWait(true);
    constexpr int Moves = 40;
    for (int i = 0; i < Moves; ++i) {
        // Over the board and off it, so the highlight changes on some moves and not on others.
        const harness::Point to = i % 4 == 3 ? harness::Point{10 + i, 250} : harness::BlockCentre(1 + i % 9);
        backend.AtSleptMs(IntroMs + 50 + 25 * i, [&backend, to] { backend.Move(to.x, to.y); });
    }
    backend.AtSleptMs(IntroMs + 50 + 25 * Moves, [&backend] { backend.SetKey(platform::ScanCodeEscape, true); });
    { PuzzleGame game; }
    const long long passes = backend.Copies() - harness::IntroCopies;
    const platform::PassRecord& record = platform::ThePassRecord();
    using Outcome = platform::PassRecord::Outcome;
    // The checked build lets one more pass run before each wait, to see that it shows the same page.
    EXPECT_EQ(passes, (platform::CheckedBuild ? 3 : 2) * (1 + Moves));
    EXPECT_EQ(record.Count(Outcome::Whole), 1);
    EXPECT_EQ(record.Count(Outcome::Damaged), 1 + Moves);
    EXPECT_EQ(record.Count(Outcome::Identical), passes - 2 - Moves);
    EXPECT_EQ(record.DrawOuts(), 0);
}

}  // namespace
