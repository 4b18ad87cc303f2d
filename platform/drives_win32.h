#pragma once
// Drive letters on Windows: which of them discovery searches.

#include <string>
#include <vector>

namespace platform::win32 {

// The roots "C:\\" to "Z:\\" of the drives that can be read now, in letter order. A CD-ROM
// drive counts only when it holds the current directory and no lower letter counts (reading
// one spins it up or asks for a disc). An empty card reader asks the user nothing.
std::vector<std::string> SearchedDriveRoots();

} // namespace platform::win32
