/*
 * Holds the main window's pointer, null at start, and registers the connection, query, field and
 * data source classes by name, leaving the rest to RegisterGridAndEditClasses.
 */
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
    RegisterComponentClass("TZConnection", NewComponent<TZConnection>);
    RegisterComponentClass("TZQuery", NewComponent<TZQuery>);
    RegisterComponentClass("TLargeintField", NewComponent<TLargeintField>);
    RegisterComponentClass("TMemoField", NewComponent<TMemoField>);
    RegisterComponentClass("TDataSource", NewComponent<TDataSource>);
    RegisterGridAndEditClasses();
}

}  // namespace pe
