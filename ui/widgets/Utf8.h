// UTF-8 to and from code points, without a toolkit: the grid's behaviour
// reads typed and pasted text with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pe {

// The UTF-8 bytes of one code point.
std::string Utf8Of(char32_t c);

// The code points of a text. A byte that does not begin a well-formed
// sequence (a stray continuation byte, a lead byte without its continuation
// bytes, a byte that is never UTF-8) decodes as U+FFFD and reading goes on
// at the next byte.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace pe
