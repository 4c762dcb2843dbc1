// The texts of the uncaught-error report.
#pragma once

#include <string>

namespace pe {

// The message as UTF-8: a text that is not valid UTF-8 is taken as text in
// the system's character set (Latin-1 when that is UTF-8 itself) and
// converted.
std::string MessageAsUtf8(const std::string& message);

// The error box's text: the message (with "." appended when it is not empty
// and does not end with one), an empty line, and the two sentences.
std::string ErrorBoxText(const std::string& message);

// The one line written to standard output for an error reported outside the
// running application: "Exception at %p: %s" with the code address and the
// class name, then ":", a line feed and the message for an ordinary error; a
// "." added when missing; cut to 255 bytes.
std::string ExceptionAtText(const void* address, const std::string& className, const std::string* message);

}  // namespace pe
