/*
 * Creates the application object, drives the GTK event loop and turns uncaught exceptions into log
 * lines plus an error box or a line on standard output. ComponentsStartUp has to run first,
 * because it sets the global Application that the error and form-close handlers use. Run loops
 * until terminated_ is set, and HandleException reads the same flag to decide whether a box may
 * still appear. ProcessEnd deletes the object, whether main returns or EndProcess leaves from
 * inside a report.
 */
#include "TApplication.h"

#include "DebugLog.h"
#include "ErrorReport.h"
#include "data/base/Exceptions.h"
#include "data/engine/DriverManager.h"
#include "ui/form/TForm.h"
#include "ui/main/unit1.h"
#include "ui/widgets/ErrorSink.h"
#include "ui/widgets/MessageBox.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <typeinfo>
#include <unistd.h>

namespace pe {

TApplication* Application = nullptr;

namespace {

std::string ExecutablePath(const char* argv0)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty())
        path = argv0 ? argv0 : "";
    return path.string();
}

struct ErrorInfo {
    std::string className;
    std::string message;
    bool silent = false;
    const void* address = nullptr;
};

// Rethrows the error to sort it by type. The first matching handler wins, so std::bad_alloc has to
// stand before its base std::exception.
ErrorInfo Describe(std::exception_ptr error)
{
    ErrorInfo info;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        info.silent = true;
        info.className = "EAbort";
    } catch (const Exception& e) {
        info.className = e.ClassName();
        info.message = e.Message();
    } catch (const std::bad_alloc&) {
        // The user reads a sentence, not the library's type name.
        info.className = "EOutOfMemory";
        info.message = "Out of memory";
    } catch (const std::exception& e) {
        info.className = typeid(e).name();
        info.message = e.what();
    } catch (...) {
        info.className = "unknown";
    }
    info.address = __builtin_return_address(0);
    return info;
}

[[noreturn]] void EndProcess(int status)
{
    // ProcessEnd runs before std::exit, so the application object is gone before static objects
    // are destroyed.
    std::exit(ProcessEnd(status));
}

}  // namespace

TApplication::TApplication(std::string executableName)
    : TComponent(nullptr), executableName_(std::move(executableName))
{
}

TApplication::~TApplication()
{
    DestroyComponents();
}

void TApplication::Initialize()
{
    initialized_ = true;
}

void TApplication::FormCreated(TForm* form)
{
    // The first form created becomes the main form; later ones leave it unchanged.
    if (!mainForm_)
        mainForm_ = form;
    gtk_widget_realize(form->Window());
}

void TApplication::Run()
{
    if (mainForm_)
        mainForm_->Show();
    while (!terminated_) {
        while (!terminated_ && gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        // Checked again because an event handled just above may have called Terminate; a blocking
        // wait would then delay the exit until another event came.
        if (!terminated_)
            gtk_main_iteration_do(TRUE);  // the idle step: wait for the next event
    }
}

void TApplication::HandleException(std::exception_ptr error, bool leftEntry) noexcept
{
    ErrorInfo info = Describe(error);
    // EAbort leaves before the nested-error check, so one raised while a box is open neither logs
    // anything nor ends the process.
    if (info.silent)
        return;
    if (reportingError_) {
        DebugLog::Write("Another error occurred while the first one was being shown: " + info.message + "\n" +
                        DebugLog::StackTrace());
        EndProcess(0);
    }
    std::string lines;
    if (leftEntry)
        lines += info.className + ": ";
    lines += info.message + "\n" + DebugLog::StackTrace();
    DebugLog::Write(lines);

    // A box needs a running application. Before Initialize, after Terminate or once Abort was
    // chosen, the report is printed instead.
    if (!initialized_ || terminated_ || noMoreErrorBoxes_) {
        std::string text = ExceptionAtText(info.address, info.className, &info.message);
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
        return;
    }
    reportingError_ = true;
    MessageBoxRequest request;
    request.kind = MessageKind::Error;
    request.title = executableName_;
    request.text = ErrorBoxText(info.message);
    request.buttons = {{"gtk-ok", ModalResult::OK}, {"Abort", ModalResult::Abort}};
    request.defaultButton = 0;
    request.escapeResult = ModalResult::OK;
    if (!noTransient_) {
        GtkWindow* active = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next)
            if (gtk_window_is_active(GTK_WINDOW(item->data)))
                active = GTK_WINDOW(item->data);
        // Frees the list only; the windows belong to GTK.
        g_list_free(windows);
        request.transientFor = active ? GTK_WIDGET(active) : nullptr;
    }
    ModalResult answer = ModalResult::None;
    try {
        // If the box itself throws, answer stays None and the error counts as ignored.
        answer = ShowMessageBox(request);
    } catch (...) {
    }
    reportingError_ = false;
    if (answer == ModalResult::Abort) {
        // Set before the process ends, since Application is still reachable while its windows are
        // destroyed and an error raised then must not open another box.
        noMoreErrorBoxes_ = true;
        EndProcess(0);
    }
}

void ComponentsStartUp(int& argc, char**& argv)
{
    std::string path = ExecutablePath(argc > 0 ? argv[0] : nullptr);
    std::filesystem::path exe(path);
    std::string name = exe.stem().string();
    Application = new TApplication(name);
    SetMessageBoxTitle(name);
    // Reads the command line before gtk_init removes GTK's own options from it.
    DebugLog::Configure(argc, argv, name);
    SetErrorHandler([](std::exception_ptr error) {
        if (Application)
            Application->HandleException(error);
    });
    SetFormCloseHandler([] {
        if (Application)
            Application->Terminate();
    });

    gtk_init(&argc, &argv);  // without a display: GTK's warning and status 1
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--lcl-no-transient") == 0)
            Application->SetNoTransient(true);
    std::filesystem::path rc = exe;
    // For /opt/x/tool.bin the name is "tool" and the file looked for is /opt/x/tool.gtkrc.
    rc.replace_extension(".gtkrc");
    std::error_code error;
    if (std::filesystem::is_regular_file(rc, error))
        gtk_rc_parse(rc.c_str());

    RegisterDatabaseDrivers();
    RegisterFormClasses();
}

int ProcessEnd(int status) noexcept
{
    try {
        delete Application;
    } catch (...) {
        ErrorInfo info = Describe(std::current_exception());
        std::printf("%s\n", ExceptionAtText(info.address, info.className, &info.message).c_str());
    }
    // The handlers set at start-up test this pointer, so calls after this point do nothing.
    Application = nullptr;
    // The SQLite library stays loaded: its one owner unloads it when the
    // process ends, after every connection is gone.
    std::fflush(stdout);
    return status;
}

}  // namespace pe
