// The visible page's changed rows as the window backend presents them: marks clipped to
// the page, runs taken top first up to the rows the window can show, and a present that
// failed giving its runs back so that the next one sends them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/sdl_x11/DirtyRows.h"

namespace {

using platform::DirtyRows;
using platform::RowRun;
using Runs = std::vector<std::pair<int, int>>;

Runs Take(DirtyRows& rows, int limit) {
    std::vector<RowRun> runs;
    rows.Take(limit, runs);
    Runs out;
    for (const RowRun& run : runs) out.emplace_back(run.first, run.end);
    return out;
}

TEST(DirtyRows, MarksAreClippedToThePageAndTakenAsRunsTopFirst) {
    const struct {
        std::vector<std::pair<int, int>> marks;  // first, last (inclusive)
        int limit;
        Runs runs;
    } cases[] = {
        {{}, 10, {}},
        {{{3, 3}}, 10, {{3, 4}}},
        {{{0, 9}}, 10, {{0, 10}}},
        {{{-5, 2}, {8, 40}}, 10, {{0, 3}, {8, 10}}},
        {{{6, 7}, {1, 2}, {3, 3}}, 10, {{1, 4}, {6, 8}}},  // touching runs join
        {{{4, 2}}, 10, {}},                                   // first past last marks nothing
        {{{10, 12}}, 10, {}},                                 // wholly below the page
        {{{2, 8}}, 5, {{2, 5}}},                              // the window shows 5 rows
        {{{2, 8}}, 0, {}},
    };
    for (const auto& c : cases) {
        DirtyRows rows;
        rows.Reset(10);
        Take(rows, 10);
        for (auto [first, last] : c.marks) rows.Mark(first, last);
        DirtyRows copy = rows;
        EXPECT_EQ(rows.Any(), !Take(copy, 10).empty()) << c.marks.size() << " marks";
        EXPECT_EQ(Take(rows, c.limit), c.runs) << "limit " << c.limit;
        // Whatever the limit, a take leaves nothing dirty.
        EXPECT_FALSE(rows.Any());
        EXPECT_EQ(Take(rows, 10), Runs{});
    }
}

TEST(DirtyRows, ANewPageAndMarkAllMakeEveryRowDirty) {
    DirtyRows rows;
    EXPECT_FALSE(rows.Any());
    rows.MarkAll();  // no page yet: no rows
    EXPECT_FALSE(rows.Any());
    rows.Reset(6);
    EXPECT_TRUE(rows.Any());
    EXPECT_EQ(Take(rows, 6), (Runs{{0, 6}}));
    rows.MarkAll();
    EXPECT_EQ(Take(rows, 6), (Runs{{0, 6}}));
}

TEST(DirtyRows, AFailedPresentGivesItsRunsBackBesideRowsMarkedSince) {
    DirtyRows rows;
    rows.Reset(12);
    Take(rows, 12);
    rows.Mark(2, 3);
    rows.Mark(7, 7);
    std::vector<RowRun> sent;
    rows.Take(12, sent);
    ASSERT_FALSE(rows.Any());
    // While the present was under way, a page copy changed rows 3 to 5.
    rows.Mark(3, 5);
    rows.GiveBack(sent);
    EXPECT_TRUE(rows.Any());
    EXPECT_EQ(Take(rows, 12), (Runs{{2, 6}, {7, 8}}));
    // Given back with nothing to give, a present leaves nothing to do.
    rows.GiveBack({});
    EXPECT_FALSE(rows.Any());
}

}  // namespace
