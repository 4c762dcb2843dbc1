#include "ui/grid/model/GridController.h"

#include "ui/widgets/Utf8.h"

#include "data/base/Exceptions.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace pe {

// ---------------------------------------------------------------------------
// The data link

void GridController::GridLink::ActiveChanged()
{
    owner_.tracker_.Replaced(owner_.RowsShown());
    owner_.topRow_ = 0;
    owner_.AfterDataChange(true);
}

void GridController::GridLink::DataSetChanged()
{
    owner_.AfterDataChange(!InOwnEdit());
}

void GridController::GridLink::DataSetScrolled(int /*distance*/)
{
    owner_.AfterDataChange(true);
}

void GridController::GridLink::RecordChanged(TField* field)
{
    // A value changed elsewhere (the edit box) shows in an untouched editor.
    if (owner_.editor_.IsOpen() && !owner_.editor_.Changed() && field &&
        field == owner_.ColumnField(owner_.currentColumn_)) {
        owner_.editor_.ShowText(field->Text());
        owner_.NotifyEditor();
    }
    owner_.Invalidate();
}

void GridController::GridLink::EditingChanged()
{
    owner_.Invalidate();
}

void GridController::GridLink::UpdateData()
{
    owner_.WriteEditorText();
}

void GridController::GridLink::RowsChanged(TRowsChange change, int at, int count) noexcept
{
    using K = GridEventKind;
    GridEventTracker& tracker = owner_.tracker_;
    switch (change) {
    case TRowsChange::rcRead:
        tracker.Happened(RowsEvent(K::RowsInserted, at, count, true));
        break;
    case TRowsChange::rcInserted:
        tracker.Happened(RowsEvent(K::RowsInserted, at, count));
        break;
    case TRowsChange::rcPosted:
        tracker.Happened(RowsEvent(K::RowWritten, at));
        break;
    case TRowsChange::rcCancelled:
        if (count > 0)
            tracker.Happened(RowsEvent(K::RowsRemoved, at, count));
        tracker.Happened(RowsEvent(K::ChangeCancelled, at));
        break;
    case TRowsChange::rcDeleted:
        tracker.Happened(RowsEvent(K::RowsRemoved, at, count));
        break;
    // Rows the file holds otherwise after a write's rules acted: a changed
    // row goes and comes back as the file holds it.
    case TRowsChange::rcFileChanged:
        tracker.Happened(RowsEvent(K::RowsRemoved, at, count, true));
        tracker.Happened(RowsEvent(K::RowsInserted, at, count, true));
        break;
    case TRowsChange::rcFileRemoved:
        tracker.Happened(RowsEvent(K::RowsRemoved, at, count, true));
        break;
    case TRowsChange::rcFileInserted:
        tracker.Happened(RowsEvent(K::RowsInserted, at, count, true));
        break;
    }
}

// ---------------------------------------------------------------------------

GridController::GridController() : link_(*this), options_(GridOptions::Defaults()), mouse_(*this)
{
    layout_.SetRowHeight(GridLayout::RowHeight(13));
}

GridController::~GridController()
{
    link_.SetDataSource(nullptr);
}

void GridController::SetDataSource(TDataSource* source)
{
    if (source == link_.DataSource())
        return;
    CloseEditor(false);
    link_.SetDataSource(source);
    topRow_ = 0;
    AfterDataChange(true);
}

void GridController::SetColumns(std::vector<GridColumn> columns)
{
    CloseEditor(false);
    columns_ = std::move(columns);
    currentColumn_ = std::clamp(currentColumn_, 0, std::max(0, static_cast<int>(columns_.size()) - 1));
    SetFontMetrics(metrics_, titleWidth_);
}

void GridController::SetOptions(GridOptions options)
{
    options_ = options;
    layout_.SetShowTitles(options_.Has(GridOption::dgTitles));
    layout_.SetShowIndicator(options_.Has(GridOption::dgIndicator));
    Invalidate();
    if (view_)
        view_->ScrollStateChanged();
}

void GridController::SetFontMetrics(const GridFontMetrics& metrics,
                                    const std::function<int(const std::string&)>& titleWidth)
{
    metrics_ = metrics;
    titleWidth_ = titleWidth;
    if (metrics_.fjHeight > 0)
        layout_.SetRowHeight(GridLayout::RowHeight(metrics_.fjHeight));
    layout_.SetIndicatorWidth(GridLayout::IndicatorWidth(metrics_.pixelsPerInch));
    std::vector<int> widths;
    widths.reserve(columns_.size());
    for (const GridColumn& column : columns_) {
        if (column.storedWidth > 0) {
            widths.push_back(column.storedWidth);
            continue;
        }
        const TField* field = nullptr;
        if (TDataSet* ds = DataSet())
            field = ds->FindField(column.fieldName);
        const int displayWidth = field ? field->DisplayWidth() : 10;
        const int titlePixels = titleWidth_ ? titleWidth_(column.title) : 0;
        widths.push_back(
            GridLayout::DefaultColumnWidth(metrics_.mxWidth, displayWidth, column.title, titlePixels));
    }
    layout_.SetColumnWidths(std::move(widths));
    layout_.SetLeftOffset(layout_.LeftOffset());
    KeepCurrentRowVisible();
    Invalidate();
    NotifyEditor();
    if (view_)
        view_->ScrollStateChanged();
}

void GridController::SetClientSize(int width, int height)
{
    layout_.SetClientSize(width, height);
    link_.SetBufferCount(std::max(1, layout_.PartlyVisibleRows()));
    KeepCurrentRowVisible();
    Invalidate();
    NotifyEditor();
    if (view_)
        view_->ScrollStateChanged();
}

// ---------------------------------------------------------------------------
// What is shown

bool GridController::DataSetOpen() const noexcept
{
    const TDataSet* ds = link_.DataSet();
    return ds && ds->Active();
}

int GridController::CurrentRow() const noexcept
{
    return DataSetOpen() ? link_.DataSet()->CurrentRow() : -1;
}

int GridController::RowsShown() const noexcept
{
    return DataSetOpen() ? link_.DataSet()->RowsInMemory() : 0;
}

TField* GridController::ColumnField(int column) const noexcept
{
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return nullptr;
    TDataSet* ds = link_.DataSet();
    if (!ds)
        return nullptr;
    try {
        return ds->FindField(columns_[column].fieldName);
    } catch (...) {
        return nullptr;
    }
}

GridAlignment GridController::ColumnAlignment(int column) const noexcept
{
    const TField* field = ColumnField(column);
    if (!field)
        return GridAlignment::Left;
    switch (field->DataType()) {
    case TFieldType::ftLargeint:
    case TFieldType::ftInteger:
    case TFieldType::ftFloat:
        return GridAlignment::Right;
    default:
        return GridAlignment::Left;
    }
}

std::string GridController::CellText(int row, int column) const noexcept
{
    if (row < 0 || row >= RowsShown())
        return {};
    const TField* field = ColumnField(column);
    return field ? field->DisplayTextOfRow(row) : std::string();
}

GridIndicator GridController::IndicatorOf(int row) const noexcept
{
    if (row < 0 || row != CurrentRow())
        return GridIndicator::None;
    switch (link_.DataSet()->State()) {
    case TDataSetState::dsEdit:
        return GridIndicator::Edit;
    case TDataSetState::dsInsert:
        return GridIndicator::Insert;
    case TDataSetState::dsBrowse:
        return GridIndicator::Browse;
    default:
        return GridIndicator::None;
    }
}

bool GridController::AllowsChanges() const noexcept
{
    return options_.Has(GridOption::dgEditing) && link_.MayChange(readOnly_);
}

bool GridController::CellAllowsChanges() const noexcept
{
    const TField* field = ColumnField(currentColumn_);
    return field && options_.Has(GridOption::dgEditing) && link_.MayChange(readOnly_, field);
}

bool GridController::UntouchedNewRow() const noexcept
{
    const TDataSet* ds = link_.DataSet();
    return ds && ds->State() == TDataSetState::dsInsert && !ds->Modified() &&
           !(editor_.IsOpen() && editor_.Changed());
}

// ---------------------------------------------------------------------------
// Scrolling

GridController::ScrollState GridController::SyncScrollState()
{
    ScrollState state;
    state.rowCount = RecordCountOrZero();
    Invalidate();  // counting read the remaining rows
    state.position = std::max(0, CurrentRow());
    state.page = layout_.FullyVisibleRows();
    state.dataWidth = layout_.DataWidth();
    state.viewWidth = layout_.DataViewWidth();
    state.leftOffset = layout_.LeftOffset();
    return state;
}

void GridController::VerticalScrollTo(int row)
{
    if (!DataSetOpen())
        return;
    const int rows = RowsShown();
    if (rows == 0)
        return;
    UserStep([&] { MoveToRow(std::clamp(row, 0, rows - 1)); });
}

void GridController::HorizontalScrollTo(int offset)
{
    layout_.SetLeftOffset(offset);
    Invalidate();
    NotifyEditor();
}

int GridController::RecordCountOrZero()
{
    return DataSetOpen() ? link_.DataSet()->RecordCount() : 0;
}

bool GridController::IsLastRow()
{
    return CurrentRow() >= RecordCountOrZero() - 1;
}

void GridController::KeepCurrentRowVisible()
{
    const int current = CurrentRow();
    const int visible = layout_.FullyVisibleRows();
    if (current < 0) {
        topRow_ = 0;
        return;
    }
    if (current < topRow_)
        topRow_ = current;
    else if (current >= topRow_ + visible)
        topRow_ = current - visible + 1;
    topRow_ = std::clamp(topRow_, 0, std::max(0, RowsShown() - visible));
    if (current < topRow_)
        topRow_ = current;
}

void GridController::KeepCurrentColumnVisible()
{
    if (currentColumn_ >= 0 && currentColumn_ < layout_.ColumnCount())
        layout_.SetLeftOffset(layout_.OffsetToShowColumn(currentColumn_));
}

void GridController::AfterDataChange(bool closeEditor)
{
    if (closeEditor && editor_.IsOpen())
        CloseEditorState();
    KeepCurrentRowVisible();
    Invalidate();
    NotifyEditor();
    if (view_)
        view_->ScrollStateChanged();
}

// ---------------------------------------------------------------------------
// Moving

void GridController::MoveToRow(int row)
{
    TDataSet* ds = link_.DataSet();
    if (!DataSetOpen())
        return;
    if (ds->State() == TDataSetState::dsInsert) {
        // The new row is settled first, with the values pending in every
        // control (the edit box may hold typed text): posted when touched,
        // else removed, and then the rows below it move up by one.
        const int newRow = CurrentRow();
        const int rowsBefore = RowsShown();
        WriteEditorText();
        ds->CheckBrowseMode();
        if (RowsShown() < rowsBefore && row > newRow)
            --row;
    }
    const int current = CurrentRow();
    if (current < 0 || row == current)
        return;
    ds->MoveBy(row - current);
}

void GridController::MoveRowsBy(int distance)
{
    if (DataSetOpen())
        link_.DataSet()->MoveBy(distance);
}

void GridController::NextRowOrAppend()
{
    if (!DataSetOpen())
        return;
    TDataSet* ds = link_.DataSet();
    if (UntouchedNewRow()) {
        if (!IsLastRow())
            CancelRow();
        return;
    }
    if (IsLastRow()) {
        if (AllowsChanges() && !options_.Has(GridOption::dgDisableInsert))
            ds->Append();
        return;
    }
    ds->MoveBy(1);
}

void GridController::PriorRowOrCancel()
{
    if (!DataSetOpen())
        return;
    if (UntouchedNewRow())
        CancelRow();
    else
        link_.DataSet()->MoveBy(-1);
}

void GridController::SetCurrentColumn(int column)
{
    if (columns_.empty())
        return;
    currentColumn_ = std::clamp(column, 0, static_cast<int>(columns_.size()) - 1);
    KeepCurrentColumnVisible();
    Invalidate();
    NotifyEditor();
    if (view_)
        view_->ScrollStateChanged();
}

void GridController::GoToCell(int column)
{
    WriteEditorText();
    CloseEditor(false);
    SetCurrentColumn(column);
}

void GridController::TabForward()
{
    WriteEditorText();
    CloseEditor(false);
    const int last = static_cast<int>(columns_.size()) - 1;
    if (currentColumn_ < last) {
        SetCurrentColumn(currentColumn_ + 1);
        return;
    }
    const int current = CurrentRow();
    const int lastVisible = std::min(topRow_ + layout_.FullyVisibleRows(), RowsShown()) - 1;
    if (current >= lastVisible) {
        if (link_.Editing() || !AllowsChanges()) {
            if (view_)
                view_->LeaveGrid(true);
            return;
        }
        NextRowOrAppend();
    } else {
        MoveToRow(current + 1);
    }
    SetCurrentColumn(0);
}

void GridController::TabBackward()
{
    WriteEditorText();
    CloseEditor(false);
    if (currentColumn_ > 0) {
        SetCurrentColumn(currentColumn_ - 1);
        return;
    }
    const int current = CurrentRow();
    if (current <= topRow_) {
        if (view_)
            view_->LeaveGrid(false);
        return;
    }
    MoveToRow(current - 1);
    SetCurrentColumn(static_cast<int>(columns_.size()) - 1);
}

void GridController::StepCell(bool forward)
{
    WriteEditorText();
    CloseEditor(false);
    const int last = static_cast<int>(columns_.size()) - 1;
    const int current = CurrentRow();
    if (forward) {
        if (currentColumn_ < last) {
            SetCurrentColumn(currentColumn_ + 1);
        } else if (current >= 0 && current < RecordCountOrZero() - 1) {
            MoveToRow(current + 1);
            SetCurrentColumn(0);
        }
    } else {
        if (currentColumn_ > 0) {
            SetCurrentColumn(currentColumn_ - 1);
        } else if (current > 0) {
            MoveToRow(current - 1);
            SetCurrentColumn(last);
        }
    }
}

void GridController::DeleteCurrentRow()
{
    TDataSet* ds = link_.DataSet();
    if (!AllowsChanges() || options_.Has(GridOption::dgDisableDelete) || ds->IsEmpty())
        return;
    if (options_.Has(GridOption::dgConfirmDelete)) {
        const int row = CurrentRow();
        const TDataSetState state = ds->State();
        bool ok = false;
        ++confirming_;
        try {
            ok = view_ && view_->ConfirmDelete();
        } catch (...) {
            --confirming_;
            throw;
        }
        --confirming_;
        // The box ran the toolkit's events; whatever happened meanwhile, only
        // the row the user confirmed is ever deleted (a new row: cancelled).
        if (!ok || !DataSetOpen() || CurrentRow() != row || ds->State() != state)
            return;
    }
    ds->Delete();
}

// ---------------------------------------------------------------------------
// Focus

void GridController::FocusEntered()
{
    hasFocus_ = true;
    Invalidate();
}

void GridController::FocusLeft(bool toAnotherControl)
{
    if (toAnotherControl && confirming_ == 0) {
        try {
            WriteEditorText();
        } catch (const EDatabaseError&) {
            // Kept in the editor, still changed.
        }
    }
    hasFocus_ = false;
    Invalidate();
    if (confirming_ == 0 && options_.Has(GridOption::dgCancelOnExit) && UntouchedNewRow())
        CancelRow();
}

// ---------------------------------------------------------------------------
// Keys

GridAction GridController::ActionFor(const GridKeyEvent& event) const
{
    if (event.alt)
        return GridAction::PassToEditor;
    if (event.key == GridKey::Tab && !options_.Has(GridOption::dgTabs))
        return GridAction::PassToEditor;
    return KeyTableAction(event, editor_.IsOpen());
}

GridKeyResult GridController::KeyDown(const GridKeyEvent& event, const EditorCaret& caret)
{
    GridKeyResult result;
    const GridAction action = ActionFor(event);
    result.handled = action != GridAction::PassToEditor;
    UserStep([&] { ExecuteAction(action, event, caret, result); });
    return result;
}

void GridController::ExecuteAction(GridAction action, const GridKeyEvent& event, const EditorCaret& caret,
                                   GridKeyResult& result)
{
    TDataSet* ds = link_.DataSet();
    const int lastColumn = static_cast<int>(columns_.size()) - 1;
    switch (action) {
    case GridAction::None:
    case GridAction::PassToEditor:
        return;
    case GridAction::PriorRow:
        PriorRowOrCancel();
        return;
    case GridAction::NextRow:
        NextRowOrAppend();
        return;
    case GridAction::PageUp:
        MoveRowsBy(-layout_.FullyVisibleRows());
        return;
    case GridAction::PageDown:
        MoveRowsBy(layout_.FullyVisibleRows());
        return;
    case GridAction::FirstRow:
        if (DataSetOpen())
            ds->First();
        return;
    case GridAction::LastRow:
        if (DataSetOpen())
            ds->Last();
        return;
    case GridAction::FirstColumn:
        SetCurrentColumn(0);
        return;
    case GridAction::LastColumn:
        SetCurrentColumn(lastColumn);
        return;
    case GridAction::PriorColumn:
        if (currentColumn_ > 0)
            SetCurrentColumn(currentColumn_ - 1);
        return;
    case GridAction::NextColumn:
        if (currentColumn_ < lastColumn)
            SetCurrentColumn(currentColumn_ + 1);
        return;
    case GridAction::PriorCellAtCaretStart: {
        const bool atStart = caret.allSelected || (!caret.hasSelection && caret.position == 0);
        if (atStart && currentColumn_ > 0)
            GoToCell(currentColumn_ - 1);
        else
            result.handled = false;
        return;
    }
    case GridAction::NextCellAtCaretEnd: {
        const bool atEnd = caret.allSelected || (!caret.hasSelection && caret.position >= caret.length);
        if (atEnd && currentColumn_ < lastColumn)
            GoToCell(currentColumn_ + 1);
        else
            result.handled = false;
        return;
    }
    case GridAction::TabForward:
        TabForward();
        return;
    case GridAction::TabBackward:
        TabBackward();
        return;
    case GridAction::OpenEditor:
        OpenEditor(EditorOpenMode::CaretAtEnd);
        return;
    case GridAction::CloseEditorNextCell:
        StepCell(true);
        return;
    case GridAction::CloseEditorPriorCell:
        StepCell(false);
        return;
    case GridAction::DeselectEditorText:
        result.caretToEnd = caret.allSelected;
        return;
    case GridAction::TypeCharacter:
        if (!GridCellEditor::AcceptsCharacter(ColumnField(currentColumn_), event.character))
            return;  // dropped
        if (editor_.IsOpen()) {
            result.handled = false;  // the editor inserts it
            return;
        }
        if (EditorBeginChange())
            OpenEditorWithText(Utf8Of(event.character), true);
        return;
    case GridAction::OpenEditorCleared:
        if (GridCellEditor::AcceptsCharacters(ColumnField(currentColumn_)) && EditorBeginChange())
            OpenEditorWithText(std::string(), true);
        return;
    case GridAction::CancelRow:
        if (link_.Editing())
            CancelRow();
        return;
    case GridAction::CloseEditorDiscard:
        CloseEditor(false);
        return;
    case GridAction::InsertRow:
        if (AllowsChanges() && !options_.Has(GridOption::dgDisableInsert))
            ds->Insert();
        return;
    case GridAction::DeleteRow:
        DeleteCurrentRow();
        return;
    case GridAction::CopyCell: {
        const TField* field = ColumnField(currentColumn_);
        if (field && view_)
            view_->CopyToClipboard(field->Text());
        return;
    }
    }
}

// ---------------------------------------------------------------------------
// The cell editor

bool GridController::OpenEditor(EditorOpenMode mode)
{
    if (editor_.IsOpen())
        return true;
    if (!CellAllowsChanges())
        return false;
    editor_.Open(mode, ColumnField(currentColumn_)->Text(), false);
    EditorOpenedEvent();
    NotifyEditor();
    return true;
}

void GridController::OpenEditorWithText(std::string text, bool changed)
{
    editor_.Open(EditorOpenMode::CaretAtEnd, std::move(text), changed);
    EditorOpenedEvent();
    NotifyEditor();
}

void GridController::CloseEditor(bool write)
{
    if (!editor_.IsOpen())
        return;
    if (write)
        WriteEditorText();
    CloseEditorState();
    NotifyEditor();
}

void GridController::EditorTextChanged(const std::string& text)
{
    editor_.TextChanged(text);
}

bool GridController::EditorBeginChange()
{
    return CellAllowsChanges() && link_.BeginChange();
}

bool GridController::EditorAcceptsText(const std::string& text) const
{
    return GridCellEditor::AcceptsText(ColumnField(currentColumn_), text);
}

void GridController::WriteEditorText()
{
    if (!editor_.IsOpen() || !editor_.Changed())
        return;
    TField* field = ColumnField(currentColumn_);
    if (!field || !link_.Editing())
        return;
    field->SetText(editor_.Text());
    editor_.SetChanged(false);
}

}  // namespace pe
