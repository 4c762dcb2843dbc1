// Shared by the fuzz targets: a broken property stops the run with a message
// (libFuzzer then saves the input that broke it); the sanitizers catch the
// rest.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace pe::fuzz {

// The bytes of text as a C-style literal, for messages.
inline std::string Escaped(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        }
    }
    return out + "\"";
}

[[noreturn]] inline void Broken(const std::string& what)
{
    std::fprintf(stderr, "property broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace pe::fuzz
