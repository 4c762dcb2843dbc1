/*
 * Keeps the tree of owned components and the deferred references between them. A component enters
 * its owner's list on construction and leaves it on destruction, after the owner and siblings have
 * been told. References are queued by name during reading and must be resolved once their targets
 * exist, since an unknown name throws.
 */
#include "data/base/TComponent.h"

#include "data/base/Exceptions.h"
#include "data/base/SameText.h"

#include <algorithm>

namespace pe {

void ThrowWrongReference(const std::string& property, const std::string& target, const char* targetKind)
{
    throw EReadError::InvalidPropertyValue(property, target + " is not " + targetKind);
}

void LoadContext::AddReference(std::string targetName, std::string property, Resolver resolve)
{
    pending_.push_back({std::move(targetName), std::move(property), std::move(resolve)});
}

void LoadContext::ResolveReferences(TComponent& root)
{
    // Resolvers run from a local list, so a reference one of them adds goes into pending_ and does
    // not disturb this loop.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& reference : pending) {
        // FindComponent searches only what root owns, so root itself is matched here, with exact
        // case.
        TComponent* target = reference.target == root.Name() ? &root : root.FindComponent(reference.target);
        if (!target)
            throw EReadError("Unresolved reference to \"" + reference.target + "\" in property " +
                             reference.property);
        reference.resolve(target);
    }
}

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_)
        owner_->Insert(this);
}

TComponent::~TComponent()
{
    // Children go first, while the list they remove themselves from still exists. The derived part
    // is already destroyed here, so their Notification calls reach only this class's empty
    // version.
    DestroyComponents();
    if (owner_) {
        // Everyone sharing the owner hears of the removal before the
        // component leaves the owner's list.
        owner_->Notification(this);
        for (TComponent* sibling : owner_->components_)
            if (sibling != this)
                sibling->Notification(this);
        owner_->Remove(this);
    }
}

TComponent* TComponent::FindComponent(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    for (TComponent* component : components_) {
        if (SameTextIgnoringCase(component->Name(), name))
            return component;
    }
    return nullptr;
}

void TComponent::DestroyComponents() noexcept
{
    // Each deleted child takes itself out of the list through its destructor, which is what ends
    // the loop.
    while (!components_.empty())
        delete components_.back();
}

void TComponent::SetProperty(const std::string& name, const PropValue& value, LoadContext&)
{
    // The place of a non-visual component on the design surface ("left",
    // "top"): a whole number, with no effect at run time.
    if (name == "left" || name == "top") {
        // Called only for its check: a value that is no integer throws, a good one is dropped.
        value.AsInteger(name);
        return;
    }
    throw EReadError::UnknownProperty((name_.empty() ? std::string(ClassName()) : name_) + "." + name, name);
}

void TComponent::SetParentComponent(TComponent* parent)
{
    // A non-visual component read inside its owner (the window) just sits
    // there.
    if (parent && parent == owner_)
        return;
    throw EReadError("Component " + name_ + " of class " + ClassName() + " cannot be placed inside " +
                     (parent ? parent->Name() : std::string("nothing")));
}

void TComponent::Loaded()
{
    loading_ = false;
}

void TComponent::Notification(TComponent*) noexcept {}

void TComponent::Insert(TComponent* child)
{
    components_.push_back(child);
}

void TComponent::Remove(TComponent* child) noexcept
{
    auto it = std::find(components_.begin(), components_.end(), child);
    if (it != components_.end())
        components_.erase(it);
}

}  // namespace pe
