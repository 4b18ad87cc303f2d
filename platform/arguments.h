#pragma once
// The program's arguments as the program's text, and paths made absolute before anything
// else runs. Standard C++ only; one implementation file per system.

#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name. On POSIX systems names are bytes: each argument is
// kept exactly as given, whatever its encoding. On Windows they are the command line's
// UTF-16 text as UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The path made absolute against the current directory, its bytes otherwise as given; an
// absolute path comes back as it is. Empty when the current directory can't be known.
std::string AbsolutePath(const std::string& path);

} // namespace platform
