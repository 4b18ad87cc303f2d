#include "app/startup.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/card_encoding.h"
#include "appearance/appearance.h"
#include "store/import.h"
#include "windowkit/alerts.h"
#include "windows/no_ipod_window.h"

StartupHooks DefaultStartupHooks(alerts::Prompter& prompter) {
    return StartupHooks{[&prompter] { return NoIpodWindow::Ask(prompter); },
                        [](int code) {
                            // At once: nothing is saved and no window is closed.
                            std::fflush(nullptr);
                            std::_Exit(code);
                        }};
}

std::unique_ptr<MainWindow> StartUp(const WindowServices& services, const StartupHooks& hooks) {
    appearance::RegisterFonts();
    // An unreadable setting is shown and start-up goes on with the default scheme: no file
    // the user has never seen may keep them out of the program.
    alerts::Guard(services.prompter, [] { appearance::LoadColourScheme(); });
    // Before any card is listed; a setting that can't be used is said once, and the cards
    // use the system's encoding.
    alerts::Guard(services.prompter, [] { app::UseStoredCardEncoding(); });
    auto window = std::make_unique<MainWindow>(services);
    if (store::DiscoverIpod(hooks.promptNoIpod) == store::DiscoveryOutcome::ExitChosen) {
        hooks.exitProcess(1);
        return nullptr;
    }
    // What imports that were killed left on the iPod goes before anything is shown.
    store::RemoveImportLeftovers();
    window->ListRefresh();
    return window;
}

int RunMainWindow(const WindowServices& services, const StartupHooks& hooks) {
    alerts::Guard(services.prompter, [&services, &hooks] {
        const std::unique_ptr<MainWindow> window = StartUp(services, hooks);
        if (!window)
            return;
        window->show();
        QApplication::exec();
    });
    return 0;
}
