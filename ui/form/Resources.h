// Resources compiled into the program: the stored window descriptions.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace pe {

struct EmbeddedResource {
    const char* name;  // null ends the table
    const char* data;
    std::size_t size;
};

// The program's table, generated at build time.
const EmbeddedResource* EmbeddedResources();

// Finds a resource by name, without regard to case.
std::optional<std::string_view> FindResource(std::string_view name);

}  // namespace pe
