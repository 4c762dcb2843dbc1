// The stored window description reader, parsing only (no component is
// built and no toolkit is touched). Any text either parses into a tree or
// fails with EReadError naming the line; nothing else may escape.
#include "FuzzCheck.h"
#include "data/base/Exceptions.h"
#include "ui/form/FormReader.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace {

// Visits every object, property and value, so that all of the tree is read.
std::size_t Walk(const pe::ObjectDescription& object, int lines)
{
    using pe::fuzz::Broken;
    if (object.name.empty() || object.className.empty())
        Broken("an object without a name or class was accepted");
    if (object.line < 1 || object.line > lines)
        Broken("object line " + std::to_string(object.line) + " outside the text");
    std::size_t count = object.properties.size();
    for (const auto& [name, value] : object.properties) {
        if (name.empty())
            Broken("a property without a name was accepted");
        count += value.text.size() + value.items.size() + value.collection.size();
    }
    for (const pe::ObjectDescription& child : object.children)
        count += 1 + Walk(child, lines);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using pe::fuzz::Broken;
    using pe::fuzz::Escaped;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (char c : text)
        lines += c == '\n';
    try {
        const pe::ObjectDescription root = pe::ParseFormDescription(text);
        Walk(root, lines);
    } catch (const pe::EReadError& error) {
        const std::string message = error.Message();
        const std::string prefix = "Error in the stored window description, line ";
        if (message.rfind(prefix, 0) != 0 || message.size() <= prefix.size())
            Broken("unclear read error: " + Escaped(message));
    } catch (const std::exception& error) {
        Broken(std::string("the reader let another error escape: ") + error.what());
    }
    return 0;
}
