#include "data/engine/DriverManager.h"

#include "data/engine/SqliteLibrary.h"

#include <memory>

namespace pe {

namespace {

// Drivers are kept by pointer so that a connection may hold a found driver
// while others register.
std::vector<std::unique_ptr<DatabaseDriver>>& Drivers()
{
    static std::vector<std::unique_ptr<DatabaseDriver>> drivers;
    return drivers;
}

}  // namespace

void DriverManager::Register(DatabaseDriver driver)
{
    for (auto& known : Drivers()) {
        if (known->protocol == driver.protocol) {
            *known = std::move(driver);
            return;
        }
    }
    Drivers().push_back(std::make_unique<DatabaseDriver>(std::move(driver)));
}

const DatabaseDriver* DriverManager::Find(const std::string& protocol)
{
    for (const auto& known : Drivers())
        if (known->protocol == protocol)
            return known.get();
    return nullptr;
}

void RegisterDatabaseDrivers()
{
    DriverManager::Register({"sqlite-3", SqliteLibrary::DefaultNames()});
}

}  // namespace pe
