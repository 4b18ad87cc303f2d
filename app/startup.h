#pragma once
// The program's run once the application object exists: creates the main window (which does
// the start-up work), runs the message loop until the main window has closed and gives the
// exit code. An error escaping start-up is shown, and the exit code is still 0; only Exit in
// the No iPod window ends the process with 1, at once, through the hooks.

#include "app/TForm1.h"

int RunMainWindow(const TForm1::StartupHooks& hooks = TForm1::DefaultHooks());
