#pragma once
// Parts of the program kept in modules of their own and loaded through QLibrary when they are
// needed: the windows live apart from the command line, so that `kinfolio --list` loads no
// window system.

#include <string>

namespace app {

// What every part exports: it runs the part and returns the process's exit code.
using ProgramPartEntry = int (*)(int argc, char** argv);

// Loads the module at path, a relative path being taken from the folder of the running
// executable, and returns its entry point entryName; nullptr with error set to the loader's
// explanation (naming the module or the entry) when either can't be had. The module stays
// loaded.
ProgramPartEntry LoadProgramPart(const std::string& path, const char* entryName,
                                 std::string& error);

} // namespace app
