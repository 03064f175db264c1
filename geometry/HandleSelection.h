// Which handle the keyboard acts on: the handle that Tab selected, and where that selection goes
// when handles come, go or swap ends. An index is a handle number, -1 for no selection.
#pragma once

// Tab (forward) and Shift+Tab: the next or the previous handle of `count`, round from the last
// to the first and back; without a selection, the first handle (forward) or the last one.
// -1 for a ruler without handles.
int NextSelected(int selected, int count, bool forward);

// After the handle `removed` of a row of `count` was deleted: a selection past it moves down one
// with its handle; the deleted handle's selection goes to the neighbour that took its number, or
// to the one before it when the last handle went.
int SelectedAfterDelete(int selected, int removed, int count);

// After a handle was put in at index `at`: a selection from there on moves up one with its handle.
int SelectedAfterInsert(int selected, int at);

// After the row of `count` handles was turned end for end: the same handle stays selected.
int SelectedAfterReverse(int selected, int count);

// A selection that still names a handle of a row of `count`, for a row that changed as a whole
// (undo, a fit): the last handle when it lay beyond the row's end.
int SelectedInRow(int selected, int count);
