// The grid's view: its widgets made and taken down, what the controller asks
// of its view (the scroll bars, the focus, the delete confirmation, the cell
// editor widget), the undo of a failed step in the view, and painting. The
// stored properties are in TDBGridProperties.cpp, the GTK signal handlers in
// TDBGridSignals.cpp.
#include "ui/grid/view/TDBGrid.h"

#include "ui/grid/accessible/GridAccessible.h"
#include "ui/grid/view/GridPainter.h"
#include "ui/widgets/EntryText.h"
#include "ui/widgets/ErrorSink.h"
#include "ui/widgets/MessageBox.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cassert>

namespace pe {

TDBGrid::TDBGrid(TComponent* owner) : TControl(owner)
{
    controller_.SetView(this);
    controller_.AddListener(this);

    // The grid's name for screen readers.
    area_ = NewGridArea(&controller_, "Playlist");
    gtk_widget_set_can_focus(area_, TRUE);
    gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK);
    gtk_widget_set_size_request(area_, 1, 1);

    editor_ = gtk_entry_new();
    gtk_entry_set_has_frame(GTK_ENTRY(editor_), FALSE);
    gtk_widget_set_no_show_all(editor_, TRUE);
    SetGridAreaEditor(area_, editor_);

    canvas_ = gtk_fixed_new();
    gtk_fixed_put(GTK_FIXED(canvas_), area_, 0, 0);
    gtk_fixed_put(GTK_FIXED(canvas_), editor_, 0, 0);

    vadjust_ = GTK_ADJUSTMENT(gtk_adjustment_new(0, 0, 1, 1, 1, 1));
    hadjust_ = GTK_ADJUSTMENT(gtk_adjustment_new(0, 0, 1, 8, 64, 1));
    vscroll_ = gtk_vscrollbar_new(vadjust_);
    hscroll_ = gtk_hscrollbar_new(hadjust_);
    gtk_widget_set_can_focus(vscroll_, FALSE);
    gtk_widget_set_can_focus(hscroll_, FALSE);

    table_ = gtk_table_new(2, 2, FALSE);
    gtk_table_attach(GTK_TABLE(table_), canvas_, 0, 1, 0, 1,
                     static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL | GTK_SHRINK),
                     static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL | GTK_SHRINK), 0, 0);
    gtk_table_attach(GTK_TABLE(table_), vscroll_, 1, 2, 0, 1, GTK_FILL,
                     static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL | GTK_SHRINK), 0, 0);
    gtk_table_attach(GTK_TABLE(table_), hscroll_, 0, 1, 1, 2,
                     static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL | GTK_SHRINK), GTK_FILL, 0, 0);
    gtk_widget_show(area_);
    gtk_widget_show(canvas_);
    gtk_widget_show(vscroll_);
    gtk_widget_show(hscroll_);
    gtk_widget_show(table_);

    g_signal_connect(area_, "expose-event", G_CALLBACK(OnExpose), this);
    g_signal_connect_after(canvas_, "size-allocate", G_CALLBACK(OnCanvasAllocate), this);
    g_signal_connect(canvas_, "focus", G_CALLBACK(OnCanvasFocus), this);
    g_signal_connect(area_, "style-set", G_CALLBACK(OnStyleSet), this);
    g_signal_connect(area_, "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(area_, "button-release-event", G_CALLBACK(OnButtonRelease), this);
    g_signal_connect(area_, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(area_, "scroll-event", G_CALLBACK(OnScroll), this);
    g_signal_connect(area_, "key-press-event", G_CALLBACK(OnAreaKeyPress), this);
    g_signal_connect(area_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(area_, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    g_signal_connect(editor_, "key-press-event", G_CALLBACK(OnEditorKeyPress), this);
    // The wheel over the open editor turns the grid, as over any other cell.
    g_signal_connect(editor_, "scroll-event", G_CALLBACK(OnScroll), this);
    g_signal_connect(editor_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(editor_, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    g_signal_connect(editor_, "insert-text", G_CALLBACK(OnEditorInsertText), this);
    g_signal_connect(editor_, "delete-text", G_CALLBACK(OnEditorDeleteText), this);
    g_signal_connect(editor_, "changed", G_CALLBACK(OnEditorChanged), this);
    CheckPastes(editor_, [this](const std::string& text) { return controller_.EditorAcceptsText(text); });
    g_signal_connect(table_, "hierarchy-changed", G_CALLBACK(OnHierarchyChanged), this);
    g_signal_connect(vadjust_, "value-changed", G_CALLBACK(OnVerticalValue), this);
    g_signal_connect(hadjust_, "value-changed", G_CALLBACK(OnHorizontalValue), this);

    MeasureFont();
    SetWidget(table_);
}

TDBGrid::~TDBGrid()
{
    controller_.RemoveListener(this);
    controller_.SetView(nullptr);
    DetachGridArea(area_);
    if (idleSource_)
        g_source_remove(idleSource_);
    if (toplevel_ && setFocusHandler_)
        g_signal_handler_disconnect(toplevel_, setFocusHandler_);
    for (GtkWidget* widget : {area_, editor_, canvas_, table_})
        g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    g_signal_handlers_disconnect_matched(vadjust_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    g_signal_handlers_disconnect_matched(hadjust_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
}

// ---------------------------------------------------------------------------
// GridListener: the painter draws from the controller's state as it is now,
// so any change repaints. (The accessible table listens on its own.)

void TDBGrid::GridChanged(const GridEvent& /*event*/) noexcept
{
    Repaint();
}

void TDBGrid::GridRefreshed() noexcept
{
    Repaint();
}

void TDBGrid::Repaint() noexcept
{
    if (area_)
        gtk_widget_queue_draw(area_);
}

// ---------------------------------------------------------------------------
// GridView

void TDBGrid::ScrollStateChanged()
{
    if (!idleSource_)
        idleSource_ = g_idle_add(OnIdleSync, this);
}

void TDBGrid::SyncScrollBars()
{
    const GridController::ScrollState state = controller_.SyncScrollState();
    updatingScroll_ = true;
    const double page = std::max(1, state.page);
    const double rows = std::max(1, state.rowCount);
    gtk_adjustment_configure(vadjust_, state.position, 0, rows - 1 + page, 1, page, page);
    const double view = std::max(1, state.viewWidth);
    gtk_adjustment_configure(hadjust_, state.leftOffset, 0, std::max<double>(state.dataWidth, view), 8,
                             std::max(1.0, view - 8), view);
    updatingScroll_ = false;
}

// Keys go where they are seen going: into the cell editor while it is
// shown, never to the drawing area behind it.
void TDBGrid::FocusGrid()
{
    if (editorShown_)
        FocusEditorKeepingCaret();
    else if (!gtk_widget_has_focus(area_))
        gtk_widget_grab_focus(area_);
}

// Gives the open editor the keyboard with its caret and selection as they
// were (an entry taking the focus would otherwise select its whole text,
// for the next key to replace).
void TDBGrid::FocusEditorKeepingCaret()
{
    if (gtk_widget_has_focus(editor_))
        return;
    GtkEditable* editable = GTK_EDITABLE(editor_);
    int start = 0, end = 0;
    const int caret = gtk_editable_get_position(editable);
    int bound = caret;
    if (gtk_editable_get_selection_bounds(editable, &start, &end))
        bound = caret == start ? end : start;
    gtk_widget_grab_focus(editor_);
    gtk_editable_select_region(editable, bound, caret);
}

void TDBGrid::LeaveGrid(bool forward)
{
    GtkWidget* top = gtk_widget_get_toplevel(table_);
    if (!gtk_widget_is_toplevel(top))
        return;
    gtk_widget_child_focus(top, forward ? GTK_DIR_TAB_FORWARD : GTK_DIR_TAB_BACKWARD);
}

bool TDBGrid::ConfirmDelete()
{
    MessageBoxRequest request;
    request.kind = MessageKind::Question;
    request.title = "Confirmation";
    request.text = "Delete record?";
    request.buttons = {{"gtk-ok", ModalResult::OK}, {"gtk-cancel", ModalResult::Cancel}};
    request.defaultButton = 0;
    request.escapeResult = ModalResult::Cancel;
    GtkWidget* top = gtk_widget_get_toplevel(table_);
    request.transientFor = gtk_widget_is_toplevel(top) ? top : nullptr;
    const bool ok = ShowMessageBox(request) == ModalResult::OK;
    if (gtk_widget_get_visible(area_) && gtk_widget_get_realized(area_))
        FocusGrid();
    return ok;
}

void TDBGrid::CopyToClipboard(const std::string& text)
{
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                           static_cast<gint>(text.size()));
}

void TDBGrid::EditorStateChanged()
{
    if (!controller_.EditorOpen()) {
        if (editorShown_) {
            editorShown_ = false;
            const bool hadFocus = gtk_widget_has_focus(editor_);
            // Hand the focus back before hiding, so the focus never leaves the grid.
            if (hadFocus)
                gtk_widget_grab_focus(area_);
            gtk_widget_hide(editor_);
        }
        return;
    }
    const bool opening = !editorShown_;
    PlaceEditor();
    if (opening) {
        // The editor takes the focus before it shows the cell's text: a
        // screen reader that hears of the text first takes the editor as the
        // focus already presented and says nothing of it. The text is then
        // told as inserted into the focused editor; Orca says it once more
        // when Enter opened the editor (text put into the focused field just
        // after Return is, to Orca, text filled in for the user).
        editorShown_ = true;
        gtk_widget_show(editor_);
        if (gtk_widget_get_realized(editor_))
            gdk_window_raise(gtk_widget_get_window(editor_));
        gtk_widget_grab_focus(editor_);
    }
    const std::string& text = controller_.EditorText();
    if (!inEditorSignal_ && (opening || text != gtk_entry_get_text(GTK_ENTRY(editor_)))) {
        updatingEditor_ = true;
        gtk_entry_set_text(GTK_ENTRY(editor_), text.c_str());
        updatingEditor_ = false;
    }
    if (opening) {
        if (controller_.EditorMode() == EditorOpenMode::SelectAll)
            gtk_editable_select_region(GTK_EDITABLE(editor_), 0, -1);
        else
            gtk_editable_set_position(GTK_EDITABLE(editor_), -1);
    }
}

void TDBGrid::PlaceEditor()
{
    const GridLayout& layout = controller_.Layout();
    const int slot = controller_.CurrentRow() < 0 ? 0 : controller_.CurrentRow() - controller_.TopRow();
    const int column = controller_.CurrentColumn();
    // The editor opens only on a column with a field, and every column is laid out.
    assert(column >= 0 && column < layout.ColumnCount());
    GridRect cell = layout.CellRect(column, slot);
    // Inside the cell's grid lines, and never outside the data area: a cell
    // scrolled partly out of view keeps only its visible part.
    int left = std::max(cell.x, layout.FixedWidth());
    int right = std::min(cell.x + cell.width - 1, layout.ClientWidth());
    if (right - left < 1) {
        left = layout.FixedWidth();
        right = left + 1;
    }
    const int height = std::max(1, cell.height - 1);
    gtk_widget_set_size_request(editor_, right - left, height);
    gtk_fixed_move(GTK_FIXED(canvas_), editor_, left, cell.y);
    gtk_entry_set_alignment(GTK_ENTRY(editor_),
                            controller_.ColumnAlignment(column) == GridAlignment::Right ? 1.0f : 0.0f);
}

// ---------------------------------------------------------------------------
// User steps

// What the grid's undo of a failed step puts back in the view: the open
// editor's caret and selection (while it shows the same text) and the
// keyboard focus. The error's box takes the focus while it is open (the
// controls keep their state meanwhile); the focus is given back again once
// it is answered.
class TDBGrid::FocusMark : public GridFocusMark {
public:
    explicit FocusMark(TDBGrid& grid) : grid_(grid)
    {
        GtkWidget* top = gtk_widget_get_toplevel(grid.table_);
        window_ = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
        focus_ = window_ ? gtk_window_get_focus(window_) : nullptr;
        if (focus_)
            g_object_ref(focus_);
        editorShown_ = grid.editorShown_;
        if (editorShown_) {
            GtkEditable* editor = GTK_EDITABLE(grid.editor_);
            editorText_ = gtk_entry_get_text(GTK_ENTRY(grid.editor_));
            int start = 0, end = 0;
            caret_ = bound_ = gtk_editable_get_position(editor);
            if (gtk_editable_get_selection_bounds(editor, &start, &end))
                bound_ = caret_ == start ? end : start;
        }
    }
    ~FocusMark() override
    {
        if (focus_)
            g_object_unref(focus_);
    }
    FocusMark(const FocusMark&) = delete;
    FocusMark& operator=(const FocusMark&) = delete;

    void Restore() noexcept override
    {
        if (editorShown_ && grid_.editorShown_ &&
            editorText_ == gtk_entry_get_text(GTK_ENTRY(grid_.editor_))) {
            gtk_editable_select_region(GTK_EDITABLE(grid_.editor_), bound_, caret_);
            editorShown_ = false;  // once: the user may move the caret after the box
        }
        GtkWidget* target = focus_;
        if (target == grid_.editor_ && !grid_.editorShown_)
            target = grid_.area_;
        if (!target || !window_ || gtk_widget_get_toplevel(target) != GTK_WIDGET(window_) ||
            !gtk_widget_is_drawable(target))
            return;
        if (gtk_window_get_focus(window_) != target)
            gtk_widget_grab_focus(target);
    }

private:
    TDBGrid& grid_;
    GtkWindow* window_ = nullptr;
    GtkWidget* focus_ = nullptr;
    bool editorShown_ = false;
    std::string editorText_;
    int caret_ = 0;
    int bound_ = 0;
};

std::unique_ptr<GridFocusMark> TDBGrid::MarkFocus()
{
    return std::make_unique<FocusMark>(*this);
}

void TDBGrid::ReportFailedStep(std::exception_ptr error, GridFocusMark* focus)
{
    stepFailed_ = true;
    ReportUncaught(error);
    if (focus)
        focus->Restore();
}

bool TDBGrid::RunUserStep(const std::function<void()>& step) noexcept
{
    stepFailed_ = false;
    try {
        step();
    } catch (...) {
        ReportUncaught(std::current_exception());
        return true;
    }
    return stepFailed_;
}

// ---------------------------------------------------------------------------
// Focus

bool TDBGrid::InGrid(GtkWidget* widget) const noexcept
{
    return widget && (widget == area_ || widget == editor_);
}

void TDBGrid::WatchToplevel()
{
    GtkWidget* top = gtk_widget_get_toplevel(table_);
    if (!gtk_widget_is_toplevel(top) || !GTK_IS_WINDOW(top))
        top = nullptr;
    if (top == toplevel_)
        return;
    if (toplevel_ && setFocusHandler_)
        g_signal_handler_disconnect(toplevel_, setFocusHandler_);
    setFocusHandler_ = 0;
    toplevel_ = top;
    if (toplevel_)
        setFocusHandler_ = g_signal_connect(toplevel_, "set-focus", G_CALLBACK(OnSetFocus), this);
}

// ---------------------------------------------------------------------------
// Size and font

void TDBGrid::MeasureFont()
{
    GridFontMetrics metrics;
    metrics.fjHeight = MeasureText(area_, "Fj").height;
    metrics.mxWidth = MeasureText(area_, "MX").width;
    const double resolution = gdk_screen_get_resolution(gtk_widget_get_screen(area_));
    metrics.pixelsPerInch = resolution > 0 ? resolution : 96.0;
    controller_.SetFontMetrics(metrics,
                               [this](const std::string& title) { return MeasureText(area_, title).width; });
}

// ---------------------------------------------------------------------------
// Painting: reads only rows already in memory and never throws.

void TDBGrid::Paint(GdkEventExpose* event) noexcept
{
    try {
        PaintGrid(area_, controller_, {color_, fixedColor_}, event);
    } catch (...) {
        // Painting shows what it can; nothing escapes into GTK.
    }
}

}  // namespace pe
