/*
 * Holds the main window's pointer, null at start, and maps class names to the functions that
 * create their components.
 */
#include "ui/main/unit1.h"

#include "data/dataset/TDataSource.h"
#include "data/dataset/TField.h"
#include "data/dataset/TZQuery.h"
#include "data/engine/TZConnection.h"
#include "ui/edit/TDBEdit.h"
#include "ui/form/ClassRegistry.h"
#include "ui/grid/view/TDBGrid.h"

namespace pe {

TForm1* Form1 = nullptr;

// A component class newly used in the window description needs its line here, under the exact name
// used there.
void RegisterFormClasses()
{
    RegisterComponentClass("TZConnection", NewComponent<TZConnection>);
    RegisterComponentClass("TZQuery", NewComponent<TZQuery>);
    RegisterComponentClass("TLargeintField", NewComponent<TLargeintField>);
    RegisterComponentClass("TMemoField", NewComponent<TMemoField>);
    RegisterComponentClass("TDataSource", NewComponent<TDataSource>);
    RegisterComponentClass("TDBGrid", NewComponent<TDBGrid>);
    RegisterComponentClass("TDBEdit", NewComponent<TDBEdit>);
}

}  // namespace pe
