// The application object: start-up of the toolkit, the main window's
// creation, the event loop, the report of every uncaught error, and the end
// of the process.
#pragma once

#include "data/base/TComponent.h"

#include <exception>
#include <memory>
#include <string>

namespace pe {

class TForm;

class TApplication : public TComponent {
public:
    explicit TApplication(std::string executableName);
    ~TApplication() override;
    const char* ClassName() const noexcept override { return "TApplication"; }

    // The executable's file name without folder and extension; the title of
    // the error box.
    const std::string& Title() const noexcept { return executableName_; }
    void SetNoTransient(bool noTransient) noexcept { noTransient_ = noTransient; }

    void Initialize();
    // Creates a window of class Form: reference points at it before it is
    // built and is reset when building fails; the error goes on unchanged.
    template <typename Form> void CreateForm(Form*& reference)
    {
        // Declared first, so that on a failure it runs after the window is gone.
        struct ResetOnFailure {
            Form*& reference;
            bool built = false;
            ~ResetOnFailure()
            {
                if (!built)
                    reference = nullptr;
            }
        } reset{reference};
        auto form = std::make_unique<Form>(this);
        reference = form.get();
        form->LoadFromStoredDescription();
        reset.built = true;
        FormCreated(form.release());  // this application owns it from its construction on
    }
    // Shows the main window and runs the event loop until terminated.
    void Run();
    void Terminate() noexcept { terminated_ = true; }

    // The uncaught-error report. Returns normally when the error is ignored
    // (OK, Escape, closing the box, or no box at all); "Abort" and a second
    // error during a report end the process with status 0.
    void HandleException(std::exception_ptr error, bool leftEntry = false) noexcept;

private:
    void FormCreated(TForm* form);

    std::string executableName_;
    TForm* mainForm_ = nullptr;
    bool initialized_ = false;
    bool terminated_ = false;
    bool reportingError_ = false;
    bool noMoreErrorBoxes_ = false;
    bool noTransient_ = false;
};

extern TApplication* Application;

// The components' start-up work: the application object, GTK initialised
// with the command line (its own options removed; exits with status 1
// without a display), "--lcl-no-transient", the optional resource file next
// to the executable, the database drivers and the window classes.
void ComponentsStartUp(int& argc, char**& argv);

// The process-end sequence: destroys the application object with its
// windows, then unloads the database library. Returns status.
int ProcessEnd(int status) noexcept;

}  // namespace pe
