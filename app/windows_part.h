#pragma once
// The windows' entry: the application object, the main window and everything it opens. On
// Linux it lives in a module of its own that the executable loads (so that the command line
// loads no window system); on Windows it is linked into the executable, which with a static Qt
// would otherwise carry a second copy of Qt in the module.

#include <QtGlobal>

extern "C" Q_DECL_EXPORT int KinfolioWindows(int argc, char** argv);

namespace app {

// Runs the windows and returns the process's exit code; 1 with a message on stderr when they
// can't be had.
int RunWindows(int argc, char** argv);

} // namespace app
