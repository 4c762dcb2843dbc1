// The classes a stored window description may name, by class name.
#pragma once

#include <functional>
#include <string>

namespace pe {

class TComponent;

using ComponentFactory = std::function<TComponent*(TComponent* owner)>;

void RegisterComponentClass(const std::string& className, ComponentFactory factory);
// Creates a component of the named class; throws EReadError for an unknown
// class.
TComponent* CreateComponentOfClass(const std::string& className, TComponent* owner);
bool IsComponentClassRegistered(const std::string& className);

} // namespace pe
