// The undo and redo history of one ruler: snapshots of its handles and flags, bounded in steps
// and in memory, with the arrow-key steps of one row kept as a single step.
#pragma once
#include <cstddef>
#include <deque>
#include <vector>

// What an undo brings back: every handle's screen position, the band's side, the axis lock and
// the running total of a route measured in pieces (its length, pieces and unit, as the ruler
// keeps them).
struct RulerState {
    std::vector<int> xs;
    std::vector<int> ys;
    bool reversed = false;
    int lock = 0;
    double total = 0.0;
    int pieces = 0;
    int totalUnit = 0;

    bool operator==(const RulerState& other) const
    {
        return reversed == other.reversed && lock == other.lock && xs == other.xs &&
            ys == other.ys && total == other.total && pieces == other.pieces &&
            totalUnit == other.totalUnit;
    }
    bool operator!=(const RulerState& other) const
    {
        return !(*this == other);
    }
};

// Steps kept for undo, and the handles all kept states may hold together (a state of the most
// handles a ruler can have, 255, fits that many times).
constexpr int kUndoSteps = 128;
constexpr std::size_t kUndoHandleBudget = static_cast<std::size_t>(kUndoSteps) * 256;

// A step that is no arrow-key step.
constexpr int kNoRow = -1;

// Kept for the run only. The caller commits each change with the state before and after it; undo
// and redo hand back the state to restore in exchange for the one the ruler has now.
class CUndoHistory {
public:
    explicit CUndoHistory(int maxSteps = kUndoSteps, std::size_t handleBudget = kUndoHandleBudget);

    // One change from `before` to `after`: a step to undo, and the undone steps are gone. A change
    // that changed nothing is no step. `row` names what an arrow-key step moved (a handle index,
    // or any other value of the caller's for the whole window): a step that continues the last
    // step's row, on the same target from the state that step left, adds nothing, so that
    // undoing it goes back to where the row began.
    void Commit(const RulerState& before, const RulerState& after, int row = kNoRow);
    // The next arrow-key step starts a new row.
    void EndRow();

    bool CanUndo() const
    {
        return !undo.empty();
    }
    bool CanRedo() const
    {
        return !redo.empty();
    }
    int UndoSteps() const
    {
        return static_cast<int>(undo.size());
    }
    int RedoSteps() const
    {
        return static_cast<int>(redo.size());
    }
    std::size_t HandlesKept() const
    {
        return handlesKept;
    }

    // Gives the state to restore in *restored and keeps `current` for the way back; false, with
    // nothing changed, when there is no step.
    bool Undo(const RulerState& current, RulerState* restored);
    bool Redo(const RulerState& current, RulerState* restored);

    void Clear();

private:
    void Push(std::deque<RulerState>& stack, const RulerState& state);
    void Pop(std::deque<RulerState>& stack, RulerState* state);
    void Trim();

    int maxSteps;
    std::size_t handleBudget;
    std::size_t handlesKept = 0;
    std::deque<RulerState> undo;  // oldest first
    std::deque<RulerState> redo;  // the next to redo last
    int row = kNoRow;             // the row the last step belongs to
    RulerState rowEnd;            // the state the last step of the row left
};
