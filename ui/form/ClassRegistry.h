// The classes a stored window description may name, by class name.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pe {

class TComponent;

// Creates a component given to owner; the caller holds it until its reading
// is done and owner keeps it from then on.
using ComponentFactory = std::function<std::unique_ptr<TComponent>(TComponent* owner)>;

// The factory of class T.
template <typename T> std::unique_ptr<TComponent> NewComponent(TComponent* owner)
{
    return std::make_unique<T>(owner);
}

void RegisterComponentClass(const std::string& className, ComponentFactory factory);
// Creates a component of the named class; throws EReadError for an unknown
// class.
std::unique_ptr<TComponent> CreateComponentOfClass(const std::string& className, TComponent* owner);

}  // namespace pe
