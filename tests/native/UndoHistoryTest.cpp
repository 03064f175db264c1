// The undo history: steps undone and redone in order, arrow-key rows as one step, the undone
// steps dropped by a new change, and the bounds on steps and on memory.
#include "geometry/UndoHistory.h"

#include <doctest.h>

#include <vector>

namespace {

// A two-handle state told apart by the first handle's x.
RulerState At(int x, bool reversed = false, int lock = 0)
{
    RulerState s;
    s.xs = {x, x + 100};
    s.ys = {50, 50};
    s.reversed = reversed;
    s.lock = lock;
    return s;
}

RulerState WithHandles(int n)
{
    RulerState s;
    s.xs.assign(static_cast<size_t>(n), 1);
    s.ys.assign(static_cast<size_t>(n), 2);
    return s;
}

// Undoes every step from `current`, returning the first handle's x of each state restored.
std::vector<int> UndoAll(CUndoHistory& history, RulerState current)
{
    std::vector<int> seen;
    RulerState restored;
    while (history.Undo(current, &restored)) {
        seen.push_back(restored.xs[0]);
        current = restored;
    }
    return seen;
}

}  // namespace

TEST_CASE("steps undo and redo in order, and a new change drops what was undone")
{
    CUndoHistory h;
    h.Commit(At(0), At(10));
    h.Commit(At(10), At(20, true));
    h.Commit(At(20, true), At(20, true, 1));
    CHECK(h.UndoSteps() == 3);

    RulerState s;
    REQUIRE(h.Undo(At(20, true, 1), &s));
    CHECK(s == At(20, true));
    REQUIRE(h.Undo(s, &s));
    CHECK(s == At(10));
    REQUIRE(h.Redo(s, &s));
    CHECK(s == At(20, true));
    REQUIRE(h.Redo(s, &s));
    CHECK(s == At(20, true, 1));
    CHECK_FALSE(h.Redo(s, &s));
    CHECK(s == At(20, true, 1));

    REQUIRE(h.Undo(s, &s));
    h.Commit(s, At(99));
    CHECK_FALSE(h.CanRedo());
    CHECK(UndoAll(h, At(99)) == std::vector<int>{20, 10, 0});
    CHECK_FALSE(h.CanUndo());
}

TEST_CASE("a change that changes nothing is no step")
{
    CUndoHistory h;
    h.Commit(At(5), At(5));
    CHECK_FALSE(h.CanUndo());
    RulerState s = At(7);
    CHECK_FALSE(h.Undo(At(5), &s));
    CHECK(s == At(7));
}

TEST_CASE("arrow-key steps in a row are one step")
{
    struct Row {
        const char* what;
        std::vector<int> targets;  // the row of each of five steps, kNoRow for another change
        bool endRowAfterSecond;
        std::vector<int> undone;   // the first x of each state that undo brings back
    };
    const Row rows[] = {
        {"one handle", {3, 3, 3, 3, 3}, false, {0}},
        {"another handle starts a new step", {3, 3, 4, 4, 4}, false, {20, 0}},
        {"a drag between them", {3, 3, kNoRow, 3, 3}, false, {30, 20, 0}},
        {"a row ended by the caller", {3, 3, 3, 3, 3}, true, {20, 0}},
        {"only changes that are not steps", {kNoRow, kNoRow, kNoRow, kNoRow, kNoRow}, false,
         {40, 30, 20, 10, 0}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.what);
        CUndoHistory h;
        for (int i = 0; i < 5; ++i) {
            h.Commit(At(10 * i), At(10 * (i + 1)), row.targets[static_cast<size_t>(i)]);
            if (i == 1 && row.endRowAfterSecond)
                h.EndRow();
        }
        CHECK(UndoAll(h, At(50)) == row.undone);
    }
}

TEST_CASE("a row breaks when the state changed outside it, and after an undo")
{
    CUndoHistory h;
    h.Commit(At(0), At(1), 2);
    // Something moved the ruler without a step (the display changed): the row does not swallow it.
    h.Commit(At(7), At(8), 2);
    CHECK(UndoAll(h, At(8)) == std::vector<int>{7, 0});

    CUndoHistory g;
    g.Commit(At(0), At(1), 2);
    g.Commit(At(1), At(2), 2);
    RulerState s;
    REQUIRE(g.Undo(At(2), &s));
    CHECK(s == At(0));
    g.Commit(At(0), At(1), 2);
    g.Commit(At(1), At(2), 2);
    CHECK(UndoAll(g, At(2)) == std::vector<int>{0});
}

TEST_CASE("the oldest steps go beyond the step limit")
{
    CUndoHistory h;
    for (int i = 0; i < kUndoSteps + 40; ++i)
        h.Commit(At(i), At(i + 1));
    CHECK(h.UndoSteps() == kUndoSteps);
    const std::vector<int> undone = UndoAll(h, At(kUndoSteps + 40));
    REQUIRE(undone.size() == static_cast<size_t>(kUndoSteps));
    CHECK(undone.front() == kUndoSteps + 39);
    CHECK(undone.back() == 40);
    // Every undone step can be redone, and the bound holds on the way back too.
    RulerState s = At(40);
    int redone = 0;
    while (h.Redo(s, &s))
        ++redone;
    CHECK(redone == kUndoSteps);
    CHECK(s == At(kUndoSteps + 40));
    CHECK(h.UndoSteps() == kUndoSteps);
}

TEST_CASE("memory stays within the handle budget, and the newest step always stays")
{
    CUndoHistory h(1000, 1000);
    for (int i = 0; i < 50; ++i)
        h.Commit(WithHandles(255), WithHandles(254));
    CHECK(h.HandlesKept() <= 1000);
    CHECK(h.UndoSteps() == 3);

    CUndoHistory tiny(1000, 10);
    tiny.Commit(WithHandles(255), WithHandles(3));
    CHECK(tiny.UndoSteps() == 1);
    RulerState s;
    REQUIRE(tiny.Undo(WithHandles(3), &s));
    CHECK(s.xs.size() == 255);

    // A full history of the largest rulers fits the default budget.
    CUndoHistory full;
    for (int i = 0; i < 2 * kUndoSteps; ++i)
        full.Commit(WithHandles(255 - i % 2), WithHandles(255 - (i + 1) % 2));
    CHECK(full.UndoSteps() == kUndoSteps);
    CHECK(full.HandlesKept() <= kUndoHandleBudget);
}
