// The grid's GTK signal handlers: each catches at its edge and hands an
// error on (GuardedCall, RunUserStep), so no exception crosses GTK's C code.
#include "ui/grid/view/TDBGrid.h"

#include "ui/grid/view/GridKeyTranslation.h"
#include "ui/widgets/EntryText.h"
#include "ui/widgets/ErrorSink.h"
#include "ui/widgets/MessageBox.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace pe {

namespace {

TDBGrid* Self(void* data)
{
    return static_cast<TDBGrid*>(data);
}

GridMouseButton ButtonOf(const GdkEventButton* event)
{
    return event->button == 1   ? GridMouseButton::Left
           : event->button == 2 ? GridMouseButton::Middle
                                : GridMouseButton::Right;
}

EditorCaret CaretOf(GtkWidget* entry)
{
    EditorCaret caret;
    int start = 0, end = 0;
    const bool selected = gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end);
    caret.position = gtk_editable_get_position(GTK_EDITABLE(entry));
    caret.length = static_cast<int>(g_utf8_strlen(gtk_entry_get_text(GTK_ENTRY(entry)), -1));
    caret.hasSelection = selected && start != end;
    caret.allSelected =
        caret.hasSelection && std::min(start, end) == 0 && std::max(start, end) == caret.length;
    return caret;
}

}  // namespace

// ---------------------------------------------------------------------------
// The scroll bars, brought up to date when the program is idle

int TDBGrid::OnIdleSync(void* data)
{
    TDBGrid* self = Self(data);
    self->idleSource_ = 0;
    GuardedCall([&] { self->SyncScrollBars(); });
    return FALSE;
}

void TDBGrid::OnVerticalValue(GtkAdjustment* adjustment, void* data)
{
    TDBGrid* self = Self(data);
    if (self->updatingScroll_)
        return;
    self->RunUserStep([&] {
        self->controller_.VerticalScrollTo(
            static_cast<int>(std::lround(gtk_adjustment_get_value(adjustment))));
    });
    // The bar follows the cursor, also when the move failed.
    self->ScrollStateChanged();
}

void TDBGrid::OnHorizontalValue(GtkAdjustment* adjustment, void* data)
{
    TDBGrid* self = Self(data);
    if (self->updatingScroll_)
        return;
    GuardedCall([&] {
        self->controller_.HorizontalScrollTo(
            static_cast<int>(std::lround(gtk_adjustment_get_value(adjustment))));
    });
}

// ---------------------------------------------------------------------------
// Focus

void TDBGrid::OnHierarchyChanged(GtkWidget*, GtkWidget*, void* data)
{
    Self(data)->WatchToplevel();
}

// Runs before the window moves its focus: leaving the grid for another
// control of the window.
void TDBGrid::OnSetFocus(GtkWindow* window, GtkWidget* focus, void* data)
{
    TDBGrid* self = Self(data);
    GtkWidget* old = gtk_window_get_focus(window);
    if (self->InGrid(old) && !self->InGrid(focus))
        GuardedCall([&] { self->controller_.FocusLeft(focus != nullptr); });
}

// The keyboard coming into the grid from another control (Tab, Shift+Tab)
// lands in the cell editor while it is shown. Left alone, the window would
// pick the drawing area or the editor by their places on the screen: the
// area first for an editor in the lower half with Tab, or in the upper half
// with Shift+Tab, and the keys would then miss the editor shown open.
// Travel from inside the grid goes on past it.
int TDBGrid::OnCanvasFocus(GtkWidget* canvas, int, void* data)
{
    TDBGrid* self = Self(data);
    if (!self->editorShown_)
        return FALSE;
    GtkWidget* top = gtk_widget_get_toplevel(canvas);
    if (GTK_IS_WINDOW(top) && self->InGrid(gtk_window_get_focus(GTK_WINDOW(top)))) {
        g_signal_stop_emission_by_name(canvas, "focus");
        return FALSE;
    }
    gtk_widget_grab_focus(self->editor_);
    return TRUE;
}

int TDBGrid::OnFocusIn(GtkWidget*, GdkEventFocus*, void* data)
{
    TDBGrid* self = Self(data);
    if (!self->controller_.HasFocus())
        GuardedCall([&] { self->controller_.FocusEntered(); });
    return FALSE;
}

int TDBGrid::OnFocusOut(GtkWidget* widget, GdkEventFocus*, void* data)
{
    TDBGrid* self = Self(data);
    // While the window changes its focus widget it has none; the focus widget
    // still being this one means the window itself lost the focus.
    // A box of the program's own taking the focus is not leaving the grid.
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (GTK_IS_WINDOW(top) && gtk_window_get_focus(GTK_WINDOW(top)) == widget &&
        self->controller_.HasFocus() && !MessageBoxShowing())
        GuardedCall([&] { self->controller_.FocusLeft(); });
    return FALSE;
}

// ---------------------------------------------------------------------------
// Size and font

void TDBGrid::OnStyleSet(GtkWidget*, GtkStyle*, void* data)
{
    TDBGrid* self = Self(data);
    GuardedCall([&] { self->MeasureFont(); });
}

void TDBGrid::OnCanvasAllocate(GtkWidget*, GdkRectangle* allocation, void* data)
{
    // The drawing area fills the canvas; the editor keeps the place the
    // fixed container gave it.
    TDBGrid* self = Self(data);
    GtkAllocation area = *allocation;
    gtk_widget_size_allocate(self->area_, &area);
    const GridLayout& layout = self->controller_.Layout();
    if (area.width != layout.ClientWidth() || area.height != layout.ClientHeight())
        GuardedCall([&] { self->controller_.SetClientSize(area.width, area.height); });
}

// ---------------------------------------------------------------------------
// Mouse and keys

int TDBGrid::OnButtonPress(GtkWidget*, GdkEventButton* event, void* data)
{
    TDBGrid* self = Self(data);
    if (event->type != GDK_BUTTON_PRESS)
        return TRUE;  // double and triple clicks add nothing
    const GridMouseButton button = ButtonOf(event);
    self->RunUserStep(
        [&] { self->controller_.MouseDown(static_cast<int>(event->x), static_cast<int>(event->y), button); });
    return TRUE;
}

int TDBGrid::OnButtonRelease(GtkWidget*, GdkEventButton* event, void* data)
{
    TDBGrid* self = Self(data);
    const GridMouseButton button = ButtonOf(event);
    GuardedCall(
        [&] { self->controller_.MouseUp(static_cast<int>(event->x), static_cast<int>(event->y), button); });
    return TRUE;
}

int TDBGrid::OnMotion(GtkWidget* widget, GdkEventMotion* event, void* data)
{
    TDBGrid* self = Self(data);
    GuardedCall([&] {
        const int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
        self->controller_.MouseMove(x, y);
        // The resize cursor over a title's border.
        if (gtk_widget_get_realized(widget)) {
            const bool border = self->controller_.Options().Has(GridOption::dgColumnResize) &&
                                self->controller_.HitTest(x, y).area == GridHit::Area::TitleBorder;
            GdkCursor* cursor =
                border ? gdk_cursor_new_for_display(gtk_widget_get_display(widget), GDK_SB_H_DOUBLE_ARROW)
                       : nullptr;
            gdk_window_set_cursor(gtk_widget_get_window(widget), cursor);
            if (cursor)
                gdk_cursor_unref(cursor);
        }
    });
    return TRUE;
}

int TDBGrid::OnScroll(GtkWidget*, GdkEventScroll* event, void* data)
{
    TDBGrid* self = Self(data);
    int steps = 0;
    if (event->direction == GDK_SCROLL_DOWN)
        steps = 1;
    else if (event->direction == GDK_SCROLL_UP)
        steps = -1;
    if (steps != 0)
        self->RunUserStep([&] { self->controller_.MouseWheel(steps); });
    return TRUE;
}

int TDBGrid::OnAreaKeyPress(GtkWidget*, GdkEventKey* event, void* data)
{
    TDBGrid* self = Self(data);
    if (self->editorShown_) {
        // However the drawing area got the keyboard, a key for the open
        // editor goes to it, and the keyboard with it.
        self->FocusEditorKeepingCaret();
        return gtk_widget_event(self->editor_, reinterpret_cast<GdkEvent*>(event));
    }
    bool handled = false;
    // A key whose action raised an error is used up: it never goes on to the
    // window's keyboard navigation.
    if (self->RunUserStep([&] { handled = self->controller_.KeyDown(TranslateKey(event)).handled; }))
        return TRUE;
    return handled;
}

int TDBGrid::OnEditorKeyPress(GtkWidget* widget, GdkEventKey* event, void* data)
{
    TDBGrid* self = Self(data);
    bool handled = false;
    const bool failed = self->RunUserStep([&] {
        const GridKeyResult result = self->controller_.KeyDown(TranslateKey(event), CaretOf(widget));
        if (result.caretToEnd && self->controller_.EditorOpen())
            gtk_editable_set_position(GTK_EDITABLE(widget), -1);
        handled = result.handled;
    });
    return failed || handled;
}

// ---------------------------------------------------------------------------
// The cell editor's text

void TDBGrid::OnEditorInsertText(GtkEditable* editable, char* text, int length, int*, void* data)
{
    TDBGrid* self = Self(data);
    if (self->updatingEditor_)
        return;
    bool allowed = false;
    ++self->inEditorSignal_;
    bool tooLong = false;
    GuardedCall([&] {
        const std::string inserted(text, length < 0 ? std::char_traits<char>::length(text) : length);
        if (!self->controller_.EditorAcceptsText(inserted))
            return;
        // Text the editor cannot hold is refused whole, before the row is touched.
        tooLong = !EntryCanTake(GTK_WIDGET(editable), inserted.size());
        allowed = !tooLong && self->controller_.EditorBeginChange();
    });
    --self->inEditorSignal_;
    if (!allowed)
        g_signal_stop_emission_by_name(editable, "insert-text");
    if (tooLong)
        ShowTextTooLong(GTK_WIDGET(editable));
}

void TDBGrid::OnEditorDeleteText(GtkEditable* editable, int, int, void* data)
{
    TDBGrid* self = Self(data);
    if (self->updatingEditor_)
        return;
    bool allowed = false;
    ++self->inEditorSignal_;
    GuardedCall([&] { allowed = self->controller_.EditorBeginChange(); });
    --self->inEditorSignal_;
    if (!allowed)
        g_signal_stop_emission_by_name(editable, "delete-text");
}

void TDBGrid::OnEditorChanged(GtkEditable*, void* data)
{
    TDBGrid* self = Self(data);
    if (self->updatingEditor_)
        return;
    GuardedCall([&] { self->controller_.EditorTextChanged(gtk_entry_get_text(GTK_ENTRY(self->editor_))); });
}

// ---------------------------------------------------------------------------
// Painting

int TDBGrid::OnExpose(GtkWidget*, GdkEventExpose* event, void* data)
{
    Self(data)->Paint(event);
    return TRUE;
}

}  // namespace pe
