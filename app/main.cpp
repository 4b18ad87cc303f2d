// Kinfolio: adds and organises the contacts of an iPod mounted as a disk.
//
// The command line runs without windows; the windows start when no option is given (see
// windows_part.h for where they live on each system).

#include <memory>

#include "app/command_line.h"
#include "app/windows_part.h"
#include "devices/eject.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    if (app::WantsCommandLine(argc, argv)) {
        platform::UseStartingConsole();
        const std::unique_ptr<devices::Ejector> ejector = devices::MakeSystemEjector();
        return app::RunCommandLine(argc, argv, *ejector);
    }
    return app::RunWindows(argc, argv);
}
