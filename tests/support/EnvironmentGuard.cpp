/*
 * Saves each variable's prior value before set or unset changes it. The destructor walks the saved
 * list backwards, so a variable touched twice ends with its value from before the first change.
 */
#include "support/EnvironmentGuard.h"

#include <cstdlib>

namespace tolvanik::test {

EnvironmentGuard::~EnvironmentGuard()
{
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
}

void EnvironmentGuard::remember(const std::string& name)
{
    const char* old = std::getenv(name.c_str());
    // An absent variable is saved as nullopt, so restoring it unsets it rather than setting it
    // empty.
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

void EnvironmentGuard::set(const std::string& name, const std::string& value)
{
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void EnvironmentGuard::unset(const std::string& name)
{
    remember(name);
    ::unsetenv(name.c_str());
}

} // namespace tolvanik::test
