// The data grid: an owner-drawn GTK 2 view over GridController. A drawing
// area paints the titles, the indicator column and the rows already in
// memory; two scroll bars beside it; the cell editor is an entry placed over
// the current cell. Every signal handler catches at its edge and hands an
// error to ReportUncaught. Defined in TDBGrid.cpp (widgets, the view's side
// of the controller, painting), TDBGridProperties.cpp (stored properties)
// and TDBGridSignals.cpp (the GTK signal handlers).
#pragma once

#include "ui/form/TControl.h"
#include "ui/grid/model/GridController.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

typedef struct _GtkObject GtkObject;
typedef struct _GtkAdjustment GtkAdjustment;
typedef struct _GdkEventButton GdkEventButton;
typedef struct _GdkEventMotion GdkEventMotion;
typedef struct _GdkEventScroll GdkEventScroll;
typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkEventFocus GdkEventFocus;
typedef struct _GdkEventExpose GdkEventExpose;
typedef struct _GtkStyle GtkStyle;
typedef struct _GdkRectangle GdkRectangle;
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkEditable GtkEditable;

namespace pe {

class TDataSource;

class TDBGrid : public TControl, private GridView, private GridListener {
public:
    explicit TDBGrid(TComponent* owner);
    ~TDBGrid() override;
    const char* ClassName() const noexcept override { return "TDBGrid"; }

    GridController& Controller() noexcept { return controller_; }
    const GridController& Controller() const noexcept { return controller_; }
    TDataSource* DataSource() const noexcept { return controller_.DataSource(); }
    void SetDataSource(TDataSource* source) { controller_.SetDataSource(source); }

    // The drawing area takes the keyboard focus.
    GtkWidget* FocusWidget() const noexcept override { return area_; }
    GtkWidget* DrawingArea() const noexcept { return area_; }
    GtkWidget* EditorWidget() const noexcept { return editor_; }
    GtkWidget* VerticalScrollBar() const noexcept { return vscroll_; }
    GtkWidget* HorizontalScrollBar() const noexcept { return hscroll_; }

    // DataSource, Columns, Options, Color, FixedColor, ReadOnly and the
    // control's place and tab order.
    void SetProperty(const std::string& name, const PropValue& value, LoadContext& context) override;

    // Brings the scroll bars up to date now (normally done when the program
    // is idle after a change).
    void SyncScrollBars();

protected:
    void Notification(TComponent* component) noexcept override;

private:
    // GridListener: any change repaints.
    void GridChanged(const GridEvent& event) noexcept override;
    void GridRefreshed() noexcept override;
    void Repaint() noexcept;

    // GridView
    void ScrollStateChanged() override;
    void EditorStateChanged() override;
    void FocusGrid() override;
    void LeaveGrid(bool forward) override;
    bool ConfirmDelete() override;
    void CopyToClipboard(const std::string& text) override;
    std::unique_ptr<GridFocusMark> MarkFocus() override;
    void ReportFailedStep(std::exception_ptr error, GridFocusMark* focus) override;
    class FocusMark;

    void MeasureFont();
    void Paint(GdkEventExpose* event) noexcept;
    bool InGrid(GtkWidget* widget) const noexcept;
    void WatchToplevel();
    void PlaceEditor();
    void FocusEditorKeepingCaret();
    // Runs one user step (a key, a click, a wheel turn, a scroll-bar move);
    // true when it failed: the controller's undo put everything back and
    // the error was reported (ReportFailedStep), or it raised an error of
    // its own, reported here.
    bool RunUserStep(const std::function<void()>& step) noexcept;

    static int OnExpose(GtkWidget*, GdkEventExpose*, void*);
    static void OnCanvasAllocate(GtkWidget*, GdkRectangle*, void*);
    static void OnStyleSet(GtkWidget*, GtkStyle*, void*);
    static int OnButtonPress(GtkWidget*, GdkEventButton*, void*);
    static int OnButtonRelease(GtkWidget*, GdkEventButton*, void*);
    static int OnMotion(GtkWidget*, GdkEventMotion*, void*);
    static int OnScroll(GtkWidget*, GdkEventScroll*, void*);
    static int OnAreaKeyPress(GtkWidget*, GdkEventKey*, void*);
    static int OnEditorKeyPress(GtkWidget*, GdkEventKey*, void*);
    static int OnCanvasFocus(GtkWidget*, int, void*);
    static int OnFocusIn(GtkWidget*, GdkEventFocus*, void*);
    static int OnFocusOut(GtkWidget*, GdkEventFocus*, void*);
    static void OnSetFocus(GtkWindow*, GtkWidget*, void*);
    static void OnHierarchyChanged(GtkWidget*, GtkWidget*, void*);
    static void OnVerticalValue(GtkAdjustment*, void*);
    static void OnHorizontalValue(GtkAdjustment*, void*);
    static void OnEditorInsertText(GtkEditable*, char*, int, int*, void*);
    static void OnEditorDeleteText(GtkEditable*, int, int, void*);
    static void OnEditorChanged(GtkEditable*, void*);
    static int OnIdleSync(void*);

    GridController controller_;
    GtkWidget* table_ = nullptr;
    GtkWidget* canvas_ = nullptr;  // holds the drawing area and the editor
    GtkWidget* area_ = nullptr;
    GtkWidget* editor_ = nullptr;
    GtkWidget* vscroll_ = nullptr;
    GtkWidget* hscroll_ = nullptr;
    GtkAdjustment* vadjust_ = nullptr;
    GtkAdjustment* hadjust_ = nullptr;
    GtkWidget* toplevel_ = nullptr;  // whose focus changes we watch
    unsigned long setFocusHandler_ = 0;
    unsigned idleSource_ = 0;
    bool updatingScroll_ = false;
    bool updatingEditor_ = false;  // the editor's text is being set by the grid
    int inEditorSignal_ = 0;       // inside the editor's own change signals
    bool editorShown_ = false;
    bool stepFailed_ = false;             // the step being run failed and was reported
    std::optional<std::uint32_t> color_;  // Color as 0x00BBGGRR; none: the theme's window colour
    std::optional<std::uint32_t> fixedColor_;
};

}  // namespace pe
