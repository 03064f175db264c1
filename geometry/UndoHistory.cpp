// The undo and redo stacks of one ruler, with their bounds and the coalescing of arrow-key rows.
#include "geometry/UndoHistory.h"

#include <utility>

CUndoHistory::CUndoHistory(int steps, std::size_t budget)
    : maxSteps(steps < 1 ? 1 : steps), handleBudget(budget)
{
}

void CUndoHistory::Commit(const RulerState& before, const RulerState& after, int stepRow)
{
    if (before == after)
        return;
    const bool continues = stepRow != kNoRow && stepRow == row && before == rowEnd && CanUndo();
    if (!continues) {
        Push(undo, before);
        Trim();
    }
    while (!redo.empty())
        Pop(redo, nullptr);
    row = stepRow;
    if (row != kNoRow)
        rowEnd = after;
}

void CUndoHistory::EndRow()
{
    row = kNoRow;
}

bool CUndoHistory::Undo(const RulerState& current, RulerState* restored)
{
    if (undo.empty())
        return false;
    EndRow();
    RulerState state;
    Pop(undo, &state);
    Push(redo, current);
    *restored = std::move(state);
    return true;
}

bool CUndoHistory::Redo(const RulerState& current, RulerState* restored)
{
    if (redo.empty())
        return false;
    EndRow();
    RulerState state;
    Pop(redo, &state);
    Push(undo, current);
    Trim();
    *restored = std::move(state);
    return true;
}

void CUndoHistory::Clear()
{
    undo.clear();
    redo.clear();
    handlesKept = 0;
    EndRow();
}

void CUndoHistory::Push(std::deque<RulerState>& stack, const RulerState& state)
{
    stack.push_back(state);
    handlesKept += state.xs.size();
}

void CUndoHistory::Pop(std::deque<RulerState>& stack, RulerState* state)
{
    handlesKept -= stack.back().xs.size();
    if (state)
        *state = std::move(stack.back());
    stack.pop_back();
}

// The oldest steps go first, while there are too many or they hold too many handles together;
// the newest step always stays.
void CUndoHistory::Trim()
{
    while (undo.size() > 1 &&
           (static_cast<int>(undo.size()) > maxSteps || handlesKept > handleBudget)) {
        handlesKept -= undo.front().xs.size();
        undo.pop_front();
    }
}
