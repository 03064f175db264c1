// The keyboard's handle selection and how it follows the row of handles.
#include "geometry/HandleSelection.h"

// Plain index arithmetic that keeps no state: each function takes the current selection and
// returns the new one, which the caller has to store.
int NextSelected(int selected, int count, bool forward)
{
    if (count <= 0)
        return -1;
    if (selected < 0 || selected >= count)
        return forward ? 0 : count - 1;
    // Adding count before the subtraction keeps the dividend from going negative: back from 0 of 5
    // gives 4 % 5 = 4.
    return forward ? (selected + 1) % count : (selected + count - 1) % count;
}

int SelectedAfterDelete(int selected, int removed, int count)
{
    if (selected < 0 || removed < 0 || removed >= count)
        return selected;
    if (selected > removed)
        return selected - 1;
    // Here count is still the size before the deletion, so removing the only handle gives 0 - 1 =
    // -1, no selection.
    if (selected == removed)
        return removed < count - 1 ? removed : removed - 1;
    return selected;
}

int SelectedAfterInsert(int selected, int at)
{
    return selected >= 0 && selected >= at ? selected + 1 : selected;
}

int SelectedAfterReverse(int selected, int count)
{
    return selected >= 0 && selected < count ? count - 1 - selected : selected;
}

int SelectedInRow(int selected, int count)
{
    if (selected < 0 || count <= 0)
        return -1;
    // With 3 handles left, a selection of 5 becomes 2.
    return selected < count ? selected : count - 1;
}
