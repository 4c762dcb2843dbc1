/*
 * Finds an embedded resource by name, ignoring letter case, in a table whose end is an entry with
 * a null name.
 */
#include "Resources.h"

#include <strings.h>

namespace pe {

std::optional<std::string_view> FindResource(std::string_view name)
{
    for (const EmbeddedResource* r = EmbeddedResources(); r->name; ++r) {
        std::string_view own(r->name);
        if (own.size() == name.size() && strncasecmp(own.data(), name.data(), own.size()) == 0)
            return std::string_view(r->data, r->size);
    }
    return std::nullopt;
}

}  // namespace pe
