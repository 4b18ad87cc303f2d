#pragma once
// The program's start-up and run once the application object exists: registers the fonts,
// loads the stored scheme, builds the main window showing it, finds the iPod (asking until one
// is found or the user chooses Exit) and lists the contacts, all before the main window is
// shown; then the message loop runs until the main window has closed.

#include <functional>
#include <memory>

#include "app/main_window.h"
#include "app/window_services.h"
#include "store/store.h"

// What start-up asks of the outside world; tests replace them.
struct StartupHooks {
    // Shows the No iPod window and returns the user's choice.
    store::NoIpodPrompt promptNoIpod;
    // Ends the process at once with the exit code. It returns only in tests.
    std::function<void(int)> exitProcess;
    // Where the iPod is searched for and its cards are kept.
    platform::FileSystem* files = nullptr;
};

// The No iPod window (its errors going to prompter, showing the scheme as it is then, closing
// by itself when volumes watches an iPod mounted), an exit at once (nothing is saved and no
// window is closed) and the iPod searched for in files; the scheme, files and volumes outlive
// the hooks.
StartupHooks DefaultStartupHooks(alerts::Prompter& prompter, const appearance::SchemeChoice& scheme,
                                 platform::FileSystem& files, devices::VolumeWatcher& volumes);

// Start-up up to the main window, not shown yet. Exit in the No iPod window ends the process
// with code 1 through the hooks; where that returns, there is no window (nullptr). A scheme
// setting that can't be loaded is shown and start-up goes on with "Green"; other errors leave
// the function. Errors are shown through the services' prompter.
std::unique_ptr<MainWindow> StartUp(const WindowServices& services, const StartupHooks& hooks);

// Start-up, then the main window shown until it closes. An error escaping start-up is shown,
// and the exit code is still 0; only Exit in the No iPod window ends the process with 1.
int RunMainWindow(const WindowServices& services, const StartupHooks& hooks);
