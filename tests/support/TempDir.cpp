/*
 * Creates a uniquely named directory under the system temp path, and removes it with all its
 * contents on destruction.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <stdexcept>

namespace tolvanik::test {

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "tolvanik-test-XXXXXX").string();
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

} // namespace tolvanik::test
