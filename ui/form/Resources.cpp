/*
 * Walks the embedded table up to the entry with a null name; the first match wins, and the result
 * views the table's bytes uncopied.
 */
#include "ui/form/Resources.h"

#include "data/base/SameText.h"

namespace pe {

std::optional<std::string_view> FindResource(std::string_view name)
{
    for (const EmbeddedResource* r = EmbeddedResources(); r->name; ++r) {
        std::string_view own(r->name);
        if (SameTextIgnoringCase(own, name))
            return std::string_view(r->data, r->size);
    }
    return std::nullopt;
}

}  // namespace pe
