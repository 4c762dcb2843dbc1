// Runs test code in a child process that sees a folder read-only: a
// read-only bind mount in a private mount namespace, or, without mount
// rights, an unprivileged user that may read but not write the folder and
// its playlist.db.
#pragma once

#include <functional>
#include <string>

namespace pe::test {

// Returns what body returned in the child, or "skip: <reason>" when the
// folder could not be made read-only.
std::string RunWithReadOnlyFolder(const std::string& folder, const std::function<std::string()>& body);

}  // namespace pe::test
