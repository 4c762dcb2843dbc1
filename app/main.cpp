// playlistedit: shows and edits the playlist table of the configured SQLite
// database in one window.
#include "app/TApplication.h"
#include "ui/form/TForm.h"
#include "ui/main/unit1.h"

int main(int argc, char** argv)
{
    using namespace pe;
    ComponentsStartUp(argc, argv);
    try {
        RequireDerivedFormResource = true;
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (...) {
        // A start-up error: reported, then the process ends; "Abort" in the
        // box has already ended it with status 0.
        Application->HandleException(std::current_exception(), true);
        return ProcessEnd(217);
    }
    return ProcessEnd(0);
}
