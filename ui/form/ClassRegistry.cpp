/*
 * Maps class names to factories and creates components through them; registering a name again
 * replaces its factory.
 */
#include "ui/form/ClassRegistry.h"

#include "data/base/Exceptions.h"
#include "data/base/TComponent.h"

#include <map>

namespace pe {

namespace {

std::map<std::string, ComponentFactory>& Registry()
{
    // Built on first use, so classes can register during static initialization in whatever order
    // the files run.
    static std::map<std::string, ComponentFactory> registry;
    return registry;
}

}  // namespace

void RegisterComponentClass(const std::string& className, ComponentFactory factory)
{
    Registry()[className] = std::move(factory);
}

std::unique_ptr<TComponent> CreateComponentOfClass(const std::string& className, TComponent* owner)
{
    auto it = Registry().find(className);
    if (it == Registry().end())
        throw EReadError("Class \"" + className + "\" not found");
    return it->second(owner);
}

}  // namespace pe
