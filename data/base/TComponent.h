// The component model: every part of the main window is a component with an
// owner, a name and a place in its owner's creation order. Destroying a
// component destroys what it owns, the most recently created first.
#pragma once

#include "data/base/PropValue.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pe {

class TComponent;

[[noreturn]] void ThrowWrongReference(const std::string& property, const std::string& target,
                                      const char* targetKind);

// Collects, while a window description is read, the references between
// components by name; they are resolved only when the whole description has
// been read.
class LoadContext {
public:
    using Resolver = std::function<void(TComponent* target)>;
    void AddReference(std::string targetName, std::string property, Resolver resolve);
    // Resolves every recorded reference against the components owned by
    // root (and root itself); throws EReadError for an unknown name.
    void ResolveReferences(TComponent& root);

    // Records a reference property whose target must be of class Target;
    // once resolved, assign receives the target. A target of another class
    // fails the reading with EReadError naming the property.
    template <typename Target, typename Assign>
    void AddTypedReference(const TComponent& owner, const std::string& property, const PropValue& value,
                           const char* targetKind, Assign assign);

private:
    struct Pending {
        std::string target;
        std::string property;
        Resolver resolve;
    };
    std::vector<Pending> pending_;
};

class TComponent {
public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    virtual const char* ClassName() const noexcept { return "TComponent"; }

    const std::string& Name() const noexcept { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TComponent* Owner() const noexcept { return owner_; }
    // Owned components in creation order.
    const std::vector<TComponent*>& Components() const noexcept { return components_; }
    TComponent* FindComponent(std::string_view name) const;

    // Destroys every owned component, the most recently created first.
    void DestroyComponents() noexcept;

    // Loading from a stored window description.
    bool IsLoading() const noexcept { return loading_; }
    void BeginLoading() noexcept { loading_ = true; }
    // Applies one stored property; the default rejects every name with
    // EReadError.
    virtual void SetProperty(const std::string& name, const PropValue& value, LoadContext& context);
    // Called when the component is read as the child of another one (the
    // field objects inside their query). The default accepts the owner
    // itself and rejects anything else.
    virtual void SetParentComponent(TComponent* parent);
    // The end-of-loading call. Clears the loading flag; overrides call it
    // first, then do their deferred work (open the connection, the query).
    virtual void Loaded();

protected:
    // Told when a component of the same owner (or an owned one) is being
    // destroyed, so that references to it can be dropped.
    virtual void Notification(TComponent* component) noexcept;

private:
    void Insert(TComponent* child);
    void Remove(TComponent* child) noexcept;

    std::string name_;
    TComponent* owner_;
    std::vector<TComponent*> components_;
    bool loading_ = false;
};

template <typename Target, typename Assign>
void LoadContext::AddTypedReference(const TComponent& owner, const std::string& property,
                                    const PropValue& value, const char* targetKind, Assign assign)
{
    const std::string& targetName = value.AsIdentifier(property);
    std::string where = owner.Name() + "." + property;
    AddReference(targetName, where, [where, targetName, targetKind, assign](TComponent* target) {
        auto* typed = dynamic_cast<Target*>(target);
        if (!typed)
            ThrowWrongReference(where, targetName, targetKind);
        assign(typed);
    });
}

}  // namespace pe
