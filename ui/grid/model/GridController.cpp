/*
 * Stands between a data set and the view that draws it, holding the columns, options, layout,
 * first visible row and editor state. Data notices come in through GridLink: changes to rows go to
 * the tracker as events, while opening, scrolling and other data changes lead to AfterDataChange,
 * which may close the editor, keeps the current row in view and refreshes the view. Text typed in
 * the editor goes to the field when the link asks for it or when focus moves to another control.
 */
#include "ui/grid/model/GridController.h"

#include "data/base/Exceptions.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"

#include <algorithm>
#include <utility>

namespace pe {

// ---------------------------------------------------------------------------
// The data link

void GridController::GridLink::ActiveChanged()
{
    // Opening or closing replaces all rows, so the tracker restarts from the new count, which is 0
    // for a closed data set.
    owner_.tracker_.Replaced(owner_.RowsShown());
    owner_.topRow_ = 0;
    owner_.AfterDataChange(true);
}

void GridController::GridLink::DataSetChanged()
{
    // A change reported while InOwnEdit() holds leaves the editor open; at other times it closes
    // it.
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
        // ShowText leaves the changed flag unset, so the new value does not count as the user's
        // text.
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
    // Nothing is caught here, unlike in FocusLeft: an EDatabaseError from the write reaches
    // whoever asked for the data.
    owner_.WriteEditorText();
}

void GridController::GridLink::RowsChanged(TRowsChange change, int at, int count) noexcept
{
    using K = GridEventKind;
    GridEventTracker& tracker = owner_.tracker_;
    switch (change) {
    case TRowsChange::rcRead:
        // The final true goes with rows read in or altered by the file; the plain insert, cancel
        // and delete cases leave it out.
        tracker.Happened(RowsEvent(K::RowsInserted, at, count, true));
        break;
    case TRowsChange::rcInserted:
        tracker.Happened(RowsEvent(K::RowsInserted, at, count));
        break;
    case TRowsChange::rcPosted:
        tracker.Happened(RowsEvent(K::RowWritten, at));
        break;
    case TRowsChange::rcCancelled:
        // A cancel that took no rows away sends ChangeCancelled alone; otherwise the removal is
        // told first.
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
        // Removal has to come first: with at = 5 and count = 2, rows 5 and 6 go and two come back
        // at 5. The other way round, the removal would name the rows just inserted.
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

void GridController::AfterDataChange(bool closeEditor)
{
    if (closeEditor && editor_.IsOpen())
        CloseEditorState();
    // The scroll position is settled before the view is asked to repaint and the editor is
    // announced.
    KeepCurrentRowVisible();
    Invalidate();
    NotifyEditor();
    if (view_)
        view_->ScrollStateChanged();
}

// ---------------------------------------------------------------------------
// Construction and configuration

GridController::GridController() : link_(*this), options_(GridOptions::Defaults()), mouse_(*this)
{
    // A starting height, kept until SetFontMetrics is given a positive font height.
    layout_.SetRowHeight(GridLayout::RowHeight(13));
}

GridController::~GridController()
{
    // Notices from the link use tracker_ and editor_, so it leaves its source here, while the
    // members still exist.
    link_.SetDataSource(nullptr);
}

void GridController::SetDataSource(TDataSource* source)
{
    if (source == link_.DataSource())
        return;
    // Closed while the link still points at the old source, whose field the editor belongs to.
    CloseEditor(false);
    link_.SetDataSource(source);
    topRow_ = 0;
    AfterDataChange(true);
}

void GridController::SetColumns(std::vector<GridColumn> columns)
{
    CloseEditor(false);
    columns_ = std::move(columns);
    // Keeps the cursor on an existing column: at column 5, cutting the list to 3 columns moves it
    // to 2. With no columns it is 0, for which ColumnField returns null.
    currentColumn_ = std::clamp(currentColumn_, 0, std::max(0, static_cast<int>(columns_.size()) - 1));
    // Column widths are worked out there, so it runs again with the metrics already stored;
    // assigning the members to themselves changes nothing.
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
        // A stored width wins and skips the measuring below.
        if (column.storedWidth > 0) {
            widths.push_back(column.storedWidth);
            continue;
        }
        const TField* field = nullptr;
        if (TDataSet* ds = DataSet())
            field = ds->FindField(column.fieldName);
        // Without a data set or a matching field, a display width of 10 is used.
        const int displayWidth = field ? field->DisplayWidth() : 10;
        const int titlePixels = titleWidth_ ? titleWidth_(column.title) : 0;
        widths.push_back(
            GridLayout::DefaultColumnWidth(metrics_.mxWidth, displayWidth, column.title, titlePixels));
    }
    layout_.SetColumnWidths(std::move(widths));
    // The offset was set against the old widths, so it goes through the layout again once the new
    // ones are in place.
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
    // Partly visible rows need records too, and at least one is buffered even when the area is too
    // small to show a row.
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
    // -1 and not 0 for a closed data set, because 0 is a real row.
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
    // The function is noexcept, so an exception leaving it would end the program; a failed lookup
    // counts as no field.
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
    // Past this test the row is a real current row, so the data set is open and the pointer used
    // below is not null.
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
    // Text typed but not yet written counts as touching the row, though the data set does not
    // report it as modified.
    return ds && ds->State() == TDataSetState::dsInsert && !ds->Modified() &&
           !(editor_.IsOpen() && editor_.Changed());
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
    // While confirming_ is above zero, neither the write here nor the cancel below happens.
    if (toAnotherControl && confirming_ == 0) {
        try {
            WriteEditorText();
        } catch (const EDatabaseError&) {
            // Kept in the editor, still changed.
        }
    }
    hasFocus_ = false;
    Invalidate();
    // Comes after the write: if that failed, the editor still holds changed text, UntouchedNewRow
    // is false and the row stays. Unlike the write, this does not depend on toAnotherControl.
    if (confirming_ == 0 && options_.Has(GridOption::dgCancelOnExit) && UntouchedNewRow())
        CancelRow();
}

}  // namespace pe
