/*
 * Reads the resident memory of this process from the VmRSS line of /proc/self/status, giving -1
 * when the line is missing or unreadable.
 */
#include "quotes/ProcessMemory.h"

#include <fstream>
#include <string>

namespace tolvanik {

long ResidentMemoryKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            try {
                // std::stol skips the blanks after "VmRSS:" and stops at " kB".
                return std::stol(line.substr(6)); // "VmRSS:	  12345 kB"
            } catch (const std::exception&) {
                return -1;
            }
        }
    }
    return -1;
}

} // namespace tolvanik
