#include "ClassRegistry.h"

#include "data/Exceptions.h"

#include <map>

namespace pe {

namespace {

std::map<std::string, ComponentFactory>& Registry()
{
    static std::map<std::string, ComponentFactory> registry;
    return registry;
}

} // namespace

void RegisterComponentClass(const std::string& className, ComponentFactory factory)
{
    Registry()[className] = std::move(factory);
}

TComponent* CreateComponentOfClass(const std::string& className, TComponent* owner)
{
    auto it = Registry().find(className);
    if (it == Registry().end())
        throw EReadError("Class \"" + className + "\" not found");
    return it->second(owner);
}

bool IsComponentClassRegistered(const std::string& className)
{
    return Registry().count(className) != 0;
}

} // namespace pe
