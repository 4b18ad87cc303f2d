// Kinfolio: adds and organises the contacts of an iPod mounted as a disk.
//
// The executable itself holds the command line only; the windows are a module it loads when
// no option is given, so that `kinfolio --list` and the like start without loading (and
// relocating) the window system's libraries.

#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "platform/program_part.h"

int main(int argc, char** argv) {
    if (app::WantsCommandLine(argc, argv))
        return app::RunCommandLine(argc, argv);

    std::string error;
    const platform::ProgramPartEntry windows =
        platform::LoadProgramPart(KINFOLIO_WINDOWS_PART, "KinfolioWindows", error);
    if (windows == nullptr) {
        std::fprintf(stderr, "kinfolio: the windows can't be loaded: %s\n", error.c_str());
        return 1;
    }
    return windows(argc, argv);
}
