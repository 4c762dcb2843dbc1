// The main window: everything it is comes from its stored window
// description "TFORM1".
#pragma once

#include "ui/form/TForm.h"

namespace pe {

class TForm1 : public TForm {
public:
    using TForm::TForm;
    const char* ClassName() const noexcept override { return "TForm1"; }
};

// The main window while it exists.
extern TForm1* Form1;

// Registers every class the stored window description may name.
void RegisterFormClasses();

}  // namespace pe
