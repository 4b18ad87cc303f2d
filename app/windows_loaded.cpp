// The windows as a module loaded when they are wanted (Linux): the command line alone loads no
// window system (Qt Core, Network and D-Bus and qtkeychain, for the sync, the eject and the
// passwords; neither Qt GUI nor Widgets).

#include <cstdio>
#include <string>

#include "app/program_part.h"
#include "app/windows_part.h"

namespace app {

int RunWindows(int argc, char** argv) {
    std::string error;
    const ProgramPartEntry windows =
        LoadProgramPart(KINFOLIO_WINDOWS_PART, "KinfolioWindows", error);
    if (windows == nullptr) {
        std::fprintf(stderr, "kinfolio: the windows can't be loaded: %s\n", error.c_str());
        return 1;
    }
    return windows(argc, argv);
}

} // namespace app
