#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvanik::test {

// Sets or unsets environment variables for a test and puts the old values back afterwards.
class EnvironmentGuard final {
public:
    EnvironmentGuard() = default;
    ~EnvironmentGuard();
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);

private:
    void remember(const std::string& name);
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace tolvanik::test
