#include "unit1.h"

#include "ClassRegistry.h"

namespace pe {

TForm1* Form1 = nullptr;

void RegisterFormClasses()
{
}

} // namespace pe
