// The windows linked into the executable (Windows): with Qt linked statically, a module of
// their own would hold a second copy of Qt.

#include "app/windows_part.h"

namespace app {

int RunWindows(int argc, char** argv) { return KinfolioWindows(argc, argv); }

} // namespace app
