#pragma once

namespace tolvanik {

// The resident memory of this process in KiB (VmRSS), or -1 when the system does not tell.
long ResidentMemoryKiB();

} // namespace tolvanik
