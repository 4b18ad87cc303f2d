#pragma once
// Kinfolio without windows: list the contacts, import address-book files, back up every card.
//
//   kinfolio --list
//   kinfolio --import [--replace] FILE...
//   kinfolio --export-all FILE
//   kinfolio [--ipod DIR] ...     the iPod's root folder instead of searching the drives


namespace devices {
class Ejector;
}

namespace app {

// True when the arguments ask for the command line rather than the windows: any argument
// (the windows take none of their own; one the command line can't use is a usage error).
bool WantsCommandLine(int argc, char** argv);

// Runs the command line in a QCoreApplication of its own, --eject through ejector; returns the
// exit code: 0 when the work was done (every card imported or skipped), 1 when anything
// failed, 2 for a usage error.
int RunCommandLine(int argc, char** argv, devices::Ejector& ejector);

} // namespace app
