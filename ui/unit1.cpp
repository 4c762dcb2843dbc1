#include "unit1.h"

#include "ClassRegistry.h"
#include "TDBGrid.h"
#include "data/TDataSource.h"
#include "data/TField.h"
#include "data/TZConnection.h"
#include "data/TZQuery.h"

namespace pe {

TForm1* Form1 = nullptr;

void RegisterFormClasses()
{
    RegisterComponentClass("TZConnection", [](TComponent* owner) { return new TZConnection(owner); });
    RegisterComponentClass("TZQuery", [](TComponent* owner) { return new TZQuery(owner); });
    RegisterComponentClass("TLargeintField", [](TComponent* owner) { return new TLargeintField(owner); });
    RegisterComponentClass("TMemoField", [](TComponent* owner) { return new TMemoField(owner); });
    RegisterComponentClass("TDataSource", [](TComponent* owner) { return new TDataSource(owner); });
    RegisterGridAndEditClasses();
}

} // namespace pe
