// The grid's stored properties, as the window description gives them.
#include "ui/grid/view/TDBGrid.h"

#include "data/base/Exceptions.h"
#include "data/dataset/TDataSource.h"
#include "ui/form/ClassRegistry.h"
#include "ui/form/ColorProperty.h"
#include "ui/widgets/ErrorSink.h"

namespace pe {

// Matches the name exactly and leaves one it does not know to TControl. Columns and Options are
// built whole in a local first, so a bad item throws before the controller has changed.
void TDBGrid::SetProperty(const std::string& name, const PropValue& value, LoadContext& context)
{
    if (name == "DataSource") {
        context.AddTypedReference<TDataSource>(
            *this, name, value, "a data source",
            [this](TDataSource* source) { controller_.SetDataSource(source); });
    } else if (name == "Columns") {
        std::vector<GridColumn> columns;
        for (const PropList& item : value.AsCollection(name)) {
            GridColumn column;
            for (const auto& [itemProperty, itemValue] : item) {
                if (itemProperty == "Title.Caption")
                    column.title = itemValue.AsString(itemProperty);
                else if (itemProperty == "FieldName")
                    column.fieldName = itemValue.AsString(itemProperty);
                else if (itemProperty == "Width")
                    column.storedWidth = static_cast<int>(itemValue.AsInteger(itemProperty));
                else
                    throw EReadError::UnknownProperty(Name() + ".Columns", itemProperty);
            }
            columns.push_back(std::move(column));
        }
        controller_.SetColumns(std::move(columns));
    } else if (name == "Options") {
        // Starts from a fresh GridOptions, not the grid's present one, so the stored set replaces
        // the options instead of adding to them.
        GridOptions options;
        for (const std::string& option : value.AsSet(name)) {
            auto parsed = GridOptions::FromName(option);
            if (!parsed)
                throw EReadError::InvalidPropertyValue(Name() + ".Options", option);
            options.Set(*parsed);
        }
        controller_.SetOptions(options);
    } else if (name == "Color") {
        color_ = ParseColor(name, value);
        Repaint();
    } else if (name == "FixedColor") {
        fixedColor_ = ParseColor(name, value);
        Repaint();
    } else if (name == "ReadOnly") {
        controller_.SetReadOnly(value.AsBoolean(name));
    } else {
        TControl::SetProperty(name, value, context);
    }
}

// Drops the grid's data source when that is the component notified about; other components pass
// through to TControl alone.
void TDBGrid::Notification(TComponent* component) noexcept
{
    TControl::Notification(component);
    // Without the null test, a null component would match a grid that has no source. GuardedCall
    // matters because an exception leaving this noexcept method would end the program.
    if (component && static_cast<TComponent*>(controller_.DataSource()) == component)
        GuardedCall([&] { controller_.SetDataSource(nullptr); });
}

}  // namespace pe
