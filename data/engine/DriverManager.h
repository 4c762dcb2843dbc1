// The database drivers known to the program, chosen by a connection's
// Protocol. Registering a driver loads nothing; its library is searched when
// the first connection opens.
#pragma once

#include <string>
#include <vector>

namespace pe {

struct DatabaseDriver {
    std::string protocol;
    std::vector<std::string> libraryNames;  // tried in order when no LibraryLocation is set
};

class DriverManager {
public:
    // Adds the driver, or replaces the one with the same protocol.
    static void Register(DatabaseDriver driver);
    // Null when no driver of that protocol is registered.
    static const DatabaseDriver* Find(const std::string& protocol);
};

// Registers the program's drivers: "sqlite-3". Run once at start-up, before
// any window exists; running it again changes nothing.
void RegisterDatabaseDrivers();

}  // namespace pe
