#pragma once
// The program's arguments as the program's text, paths made absolute before anything else
// runs, and the folder of the running executable. Standard C++ only; one implementation file per
// system.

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

// The folder of the running executable, with a trailing separator; empty when the system won't
// say. Known before any application object exists, unlike Qt's.
std::string ExecutableFolder();

} // namespace platform
