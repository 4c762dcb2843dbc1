// The data grid's behaviour, free of any toolkit: the current row and
// column, the row window shown, the cell editor (its state is a
// GridCellEditor), the mouse (its rules are GridMouse's) and the key table.
// It works on the dataset only through its own data link; the GTK view feeds
// it events and draws what it reports. Its members are defined by job:
// GridController.cpp (the data link, configuration, what is shown, focus),
// GridControllerNavigation.cpp (scrolling and every move of the cursor),
// GridControllerKeys.cpp (the keys' actions), GridControllerEditor.cpp (the
// cell editor), GridControllerMouse.cpp (its side of the mouse rules) and
// GridControllerSteps.cpp (what it tells its listeners, the hold of a user
// step's notices, the undo of a failed step).
#pragma once

#include "data/dataset/TDataSource.h"
#include "ui/grid/model/GridCellEditor.h"
#include "ui/grid/model/GridEventTracker.h"
#include "ui/grid/model/GridKeyTable.h"
#include "ui/grid/model/GridLayout.h"
#include "ui/grid/model/GridMouse.h"
#include "ui/grid/model/GridOptions.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pe {

class TDataSet;
class TField;
enum class TDataSetState;

struct GridColumn {
    std::string title;      // Title.Caption
    std::string fieldName;  // FieldName
    int storedWidth = 0;    // 0: the width follows from the font (layout rules)
};

enum class GridAlignment { Left, Right };

// Where the caret of the open cell editor stands.
struct EditorCaret {
    int position = 0;  // in characters
    int length = 0;    // text length in characters
    bool hasSelection = false;
    bool allSelected = false;
};

struct GridKeyResult {
    bool handled = false;     // the grid used the key; otherwise the open editor (or nobody) gets it
    bool caretToEnd = false;  // the open editor drops its selection and puts the caret at the end
};

// Where the keyboard focus was and how the open editor's caret and
// selection stood before a user step, as the view records them.
class GridFocusMark {
public:
    virtual ~GridFocusMark() = default;
    // The caret and selection of an editor still showing the same text, and
    // the focus, as they were.
    virtual void Restore() noexcept = 0;
};

// What the controller asks of its view. What happened is told to the
// grid's listeners (GridListener, GridEvents.h); the view registers as one
// to repaint.
class GridView {
public:
    virtual ~GridView() = default;
    virtual void ScrollStateChanged() = 0;     // scroll bars need syncing (SyncScrollState)
    virtual void EditorStateChanged() = 0;     // open, close or move the editor widget
    virtual void FocusGrid() = 0;              // give the grid the keyboard focus
    virtual void LeaveGrid(bool forward) = 0;  // move the focus to the next/previous control
    virtual bool ConfirmDelete() = 0;          // the delete confirmation; true for OK
    virtual void CopyToClipboard(const std::string& text) = 0;
    // Records the focus and the editor's caret before a user step (none: the
    // view has no such state).
    virtual std::unique_ptr<GridFocusMark> MarkFocus() { return nullptr; }
    // A user step failed and everything is back as before it (the undo
    // restored): the view reports the error, and may restore the focus
    // again once its box is answered. By default the error goes on to the
    // caller of the step.
    virtual void ReportFailedStep(std::exception_ptr error, GridFocusMark* /*focus*/)
    {
        std::rethrow_exception(error);
    }
};

class GridController : private GridMouseTarget {
public:
    GridController();
    ~GridController();
    GridController(const GridController&) = delete;
    GridController& operator=(const GridController&) = delete;

    void SetView(GridView* view) noexcept { view_ = view; }
    // Who hears what happens in the grid, in the order added (see
    // GridListener); a listener added within a step hears its end.
    void AddListener(GridListener* listener);
    void RemoveListener(GridListener* listener) noexcept;
    // The user steps whose notices are held now (see GridListener::GridStepHeld).
    int StepsHeld() const noexcept { return held_; }
    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const noexcept { return link_.DataSource(); }
    TDataSet* DataSet() const noexcept { return link_.DataSet(); }
    TDataLink& Link() noexcept { return link_; }

    // Configuration.
    void SetColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& Columns() const noexcept { return columns_; }
    void SetOptions(GridOptions options);
    const GridOptions& Options() const noexcept override { return options_; }
    void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }
    // Measures of the grid's font; titleWidth gives the pixel width of a
    // title in the title font. Recomputes the row height and the widths of
    // columns without a stored width.
    void SetFontMetrics(const GridFontMetrics& metrics,
                        const std::function<int(const std::string&)>& titleWidth);
    // The size of the drawing area.
    void SetClientSize(int width, int height);
    const GridLayout& Layout() const noexcept override { return layout_; }

    // What is shown.
    int TopRow() const noexcept override { return topRow_; }
    int CurrentColumn() const noexcept override { return currentColumn_; }
    int CurrentRow() const noexcept override;  // -1 when there is no current row
    int RowsShown() const noexcept;            // rows in memory (no engine access)
    TField* ColumnField(int column) const noexcept;
    GridAlignment ColumnAlignment(int column) const noexcept;
    // The display text of a row already in memory; never reads from the
    // engine and never throws.
    std::string CellText(int row, int column) const noexcept;
    GridIndicator IndicatorOf(int row) const noexcept;
    bool HasFocus() const noexcept { return hasFocus_; }

    // The grid allows changes of rows (new rows, deletes): dgEditing and the
    // rule every data control follows (TDataLink::MayChange).
    bool AllowsChanges() const noexcept;
    // ... and of the current cell: its field is not read-only either.
    bool CellAllowsChanges() const noexcept;
    // Insert state with nothing entered yet: no field value changed and no
    // changed text in the cell editor.
    bool UntouchedNewRow() const noexcept;

    // Scroll bars. SyncScrollState asks the dataset for its record count
    // (which reads every remaining row), so the view calls it outside the
    // dataset's notifications.
    struct ScrollState {
        int rowCount = 0;   // vertical range: one position per row
        int position = 0;   // the current row
        int page = 1;       // fully visible rows
        int dataWidth = 0;  // horizontal range in pixels
        int viewWidth = 0;
        int leftOffset = 0;
    };
    ScrollState SyncScrollState();
    void VerticalScrollTo(int row);
    void HorizontalScrollTo(int offset);

    // Focus. The focus leaving for the grid's own delete confirmation is not
    // leaving the grid: the row the user confirms is the row acted on.
    // When it goes to another control of the window (the edit box), a
    // changed editor text is written into its field first, as leaving the
    // cell does: what the user types there next is the newest value, and
    // the grid keeps no older text to write over it. A text the field
    // refuses stays in the editor, for the next move to report.
    void FocusEntered();
    void FocusLeft(bool toAnotherControl = false);

    // A user step (a key, a click, a wheel turn, a scroll-bar move) that
    // raises an error puts the current column and the cell editor (open or
    // closed, its text) back as they were before the step, then lets the
    // error go on: the next key does what it would have done had the step
    // never been tried.

    // Mouse. Coordinates are those of the drawing area.
    void MouseDown(int x, int y, GridMouseButton button) { mouse_.Down(x, y, button); }
    void MouseMove(int x, int y) { mouse_.Move(x, y); }
    void MouseUp(int x, int y, GridMouseButton button);
    void MouseWheel(int steps) { mouse_.Wheel(steps); }  // positive: down
    // The hit of a point, with title borders when columns can be resized.
    GridHit HitTest(int x, int y) const override;

    // Keys.
    GridKeyResult KeyDown(const GridKeyEvent& event, const EditorCaret& caret = {});
    // The action the table gives a key in the current editor state.
    GridAction ActionFor(const GridKeyEvent& event) const;

    // Makes the cell at row/column current, as a click on it would (without
    // opening the editor); asked for by assistive technologies.
    void MoveToCell(int row, int column);

    // The cell editor.
    bool EditorOpen() const noexcept { return editor_.IsOpen(); }
    const std::string& EditorText() const noexcept { return editor_.Text(); }
    EditorOpenMode EditorMode() const noexcept { return editor_.Mode(); }
    // Opens the editor on the current cell, when the grid allows changes.
    bool OpenEditor(EditorOpenMode mode) override;
    // Closes the editor; with write, a changed text goes into the field first.
    void CloseEditor(bool write);
    // The editor widget's text changed (by the user).
    void EditorTextChanged(const std::string& text);
    // Called before the editor widget changes its text: starts editing the
    // row. False when the change must be dropped.
    bool EditorBeginChange();
    // Whether text may be inserted into the editor of the current column
    // (pasted text into PLID: only the characters the field accepts).
    bool EditorAcceptsText(const std::string& text) const;
    // Writes a changed editor text into the field (the link's UpdateData).
    void WriteEditorText();

    // Column changes by dragging titles; they last until the program ends.
    void ResizeColumn(int column, int width) override;
    void MoveColumn(int from, int to) override;

private:
    // GridMouseTarget
    bool PressAt(const GridHit& hit) override;
    void WheelRows(int steps) override;
    void WheelStep(int direction);

    class GridLink : public TDataLink {
    public:
        explicit GridLink(GridController& owner) : owner_(owner) {}
        void ActiveChanged() override;
        void DataSetChanged() override;
        void DataSetScrolled(int distance) override;
        void RecordChanged(TField* field) override;
        void EditingChanged() override;
        void UpdateData() override;
        void RowsChanged(TRowsChange change, int at, int count) noexcept override;

    private:
        GridController& owner_;
    };

    class StepUndo;
    template <typename Body> void UserStep(Body&& body);

    bool DataSetOpen() const noexcept;
    int RecordCountOrZero();
    bool IsLastRow();
    void ExecuteAction(GridAction action, const GridKeyEvent& event, const EditorCaret& caret,
                       GridKeyResult& result);
    void MoveToRow(int row);
    void MoveRowsBy(int distance);
    void NextRowOrAppend();
    void PriorRowOrCancel();
    void SetCurrentColumn(int column);
    void GoToCell(int column);  // another cell of the current row
    void TabForward();
    void TabBackward();
    void StepCell(bool forward);
    void DeleteCurrentRow();
    void OpenEditorWithText(std::string text, bool changed);
    void AfterDataChange(bool closeEditor);
    void KeepCurrentRowVisible();
    void KeepCurrentColumnVisible();
    void Invalidate();
    void NotifyEditor();
    class NoticeHold;

    // Tells the listeners what happened since they were last told (see
    // GridEventTracker).
    void Observe();
    void Emit(const GridEvent& event);
    template <typename Call> void Tell(Call&& call);  // each listener, as it is when reached
    void EditorOpenedEvent();
    void CloseEditorState();  // the editor's state closed, told as closed
    // Drops the current row's change (or the pending new row).
    void CancelRow();

    GridLink link_;
    GridView* view_ = nullptr;
    std::vector<GridListener*> listeners_;
    std::vector<GridColumn> columns_;
    GridOptions options_;
    bool readOnly_ = false;
    GridLayout layout_;
    GridFontMetrics metrics_;
    std::function<int(const std::string&)> titleWidth_;

    int topRow_ = 0;
    int currentColumn_ = 0;
    bool hasFocus_ = false;
    GridMouse mouse_;

    GridCellEditor editor_;
    int confirming_ = 0;  // the delete confirmation is open

    GridEventTracker tracker_;
    int stepDepth_ = 0;  // user steps in progress
    int held_ = 0;       // notice holds in force
};

// Holds the listeners' notices to assistive technologies for one step. When
// the last hold ends, what the step ended with (the current row's values
// among it) is told before the listeners are let go.
class GridController::NoticeHold {
public:
    explicit NoticeHold(GridController& grid);
    ~NoticeHold();
    NoticeHold(const NoticeHold&) = delete;
    NoticeHold& operator=(const NoticeHold&) = delete;

private:
    GridController& grid_;
};

// The undo of a failed user step, as one object: the current row and state
// it started on, the current column, the cell editor (open or closed, its
// text), and the view's focus and caret. Restore puts back the column and
// the editor (the editor only on the row it was open on, in the same state,
// where the cell still allows changes), then the caret and the focus.
class GridController::StepUndo {
public:
    explicit StepUndo(GridController& grid);
    void Restore() noexcept;
    GridFocusMark* Focus() const noexcept { return focus_.get(); }

private:
    GridController& grid_;
    int row_ = -1;
    TDataSetState state_{};
    int column_ = 0;
    GridCellEditor editor_;
    std::unique_ptr<GridFocusMark> focus_;
};

// A listener may go while another is told (a screen reader's table made
// defunct); it is not told after it went.
template <typename Call> inline void GridController::Tell(Call&& call)
{
    const std::vector<GridListener*> listeners = listeners_;
    for (GridListener* listener : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            call(*listener);
    }
}

template <typename Body> inline void GridController::UserStep(Body&& body)
{
    std::exception_ptr error;
    std::optional<StepUndo> undo;
    const bool outermost = stepDepth_ == 0;
    ++stepDepth_;
    {
        const NoticeHold hold(*this);
        try {
            undo.emplace(*this);
            body();
        } catch (...) {
            error = std::current_exception();
            if (undo)
                undo->Restore();
        }
    }
    --stepDepth_;
    if (!error)
        return;
    // Reported once the step's notices are told: the box comes after them.
    if (view_ && outermost)
        view_->ReportFailedStep(error, undo ? undo->Focus() : nullptr);
    else
        std::rethrow_exception(error);
}

}  // namespace pe
