#include "app/startup.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/card_encoding.h"
#include "app/eject_action.h"
#include "app/ipod_presence.h"
#include "app/ipod_volume.h"
#include "appearance/appearance.h"
#include "store/import.h"
#include "windowkit/alerts.h"
#include "windows/no_ipod_window.h"

StartupHooks DefaultStartupHooks() {
    return StartupHooks{[] { return NoIpodWindow::Ask(app::FindMountedIpod); },
                        [](int code) {
                            // At once: nothing is saved and no window is closed.
                            std::fflush(nullptr);
                            std::_Exit(code);
                        }};
}

std::unique_ptr<MainWindow> StartUp(const StartupHooks& hooks) {
    appearance::RegisterFonts();
    // An unreadable setting is shown and start-up goes on with the default scheme: no file
    // the user has never seen may keep them out of the program.
    alerts::Guard([] { appearance::LoadColourScheme(); });
    // Before any card is listed; a setting that can't be used is said once, and the cards
    // use the system's encoding.
    alerts::Guard([] { app::UseStoredCardEncoding(); });
    auto window = std::make_unique<MainWindow>();
    if (store::DiscoverIpod(hooks.promptNoIpod) == store::DiscoveryOutcome::ExitChosen) {
        hooks.exitProcess(1);
        return nullptr;
    }
    // What imports that were killed left on the iPod goes before anything is shown.
    store::RemoveImportLeftovers();
    window->ListRefresh();
    MainWindow& main = *window;
    auto* presence = new IpodPresence(
        main, [&main] { main.ListRefresh(); }, hooks.promptNoIpod, hooks.exitProcess);
    new EjectAction(main, *presence, [&main] { main.ListRefresh(); });
    return window;
}

int RunMainWindow(const StartupHooks& hooks) {
    alerts::Guard([&hooks] {
        const std::unique_ptr<MainWindow> window = StartUp(hooks);
        if (!window)
            return;
        window->show();
        QApplication::exec();
    });
    return 0;
}
