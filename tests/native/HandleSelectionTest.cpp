// The keyboard's handle selection: Tab round the row, and the selection kept on its handle
// while handles are deleted, put in and turned end for end.
#include "geometry/HandleSelection.h"

#include <doctest.h>

TEST_CASE("Tab and Shift+Tab go round the row of handles")
{
    struct Case {
        int selected, count;
        bool forward;
        int next;
    };
    const Case cases[] = {
        {-1, 3, true, 0},  {-1, 3, false, 2},  // the first Tab: an end
        {0, 3, true, 1},   {2, 3, true, 0},    // round from the last to the first
        {0, 3, false, 2},  {1, 3, false, 0},
        {5, 3, true, 0},   {5, 3, false, 2},   // beyond a row that shrank: as none
        {0, 1, true, 0},   {0, 1, false, 0},
        {-1, 0, true, -1}, {0, 0, false, -1},  // no handles: nothing to select
    };
    for (const Case& c : cases) {
        CAPTURE(c.selected);
        CAPTURE(c.count);
        CAPTURE(c.forward);
        CHECK(NextSelected(c.selected, c.count, c.forward) == c.next);
    }
}

TEST_CASE("the selection stays on its handle, or goes to a neighbour of a deleted one")
{
    struct Case {
        int selected, removed, count, after;
    };
    const Case cases[] = {
        {1, 1, 4, 1},   // the handle that took its number
        {3, 3, 4, 2},   // the last went: the one before it
        {0, 0, 3, 0},
        {3, 1, 4, 2},   // past the deleted one: down with its handle
        {0, 2, 4, 0},   // before it: unchanged
        {-1, 1, 4, -1}, // no selection stays none
        {2, 7, 4, 2},   // no such handle deleted
    };
    for (const Case& c : cases) {
        CAPTURE(c.selected);
        CAPTURE(c.removed);
        CHECK(SelectedAfterDelete(c.selected, c.removed, c.count) == c.after);
    }
}

TEST_CASE("the selection follows its handle through an insertion, a reversal and a new row")
{
    struct Case {
        int selected, at, after;
    };
    const Case inserts[] = {{0, 0, 1}, {2, 1, 3}, {2, 3, 2}, {2, 2, 3}, {-1, 0, -1}};
    for (const Case& c : inserts) {
        CAPTURE(c.selected);
        CAPTURE(c.at);
        CHECK(SelectedAfterInsert(c.selected, c.at) == c.after);
    }
    CHECK(SelectedAfterReverse(0, 4) == 3);
    CHECK(SelectedAfterReverse(1, 3) == 1);
    CHECK(SelectedAfterReverse(-1, 3) == -1);
    CHECK(SelectedInRow(4, 3) == 2);
    CHECK(SelectedInRow(1, 3) == 1);
    CHECK(SelectedInRow(-1, 3) == -1);
    CHECK(SelectedInRow(0, 0) == -1);
}
