#include "app/startup.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/card_encoding.h"
#include "appearance/appearance.h"
#include "store/import.h"
#include "windowkit/alerts.h"
#include "windows/no_ipod_window.h"

StartupHooks DefaultStartupHooks() {
    return StartupHooks{[] { return NoIpodWindow::Ask(); },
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
    std::string encoding;
    alerts::Guard([&encoding] { encoding = app::StoredCardEncoding(); });
    auto window = std::make_unique<MainWindow>();
    std::optional<store::ContactsFolder> folder =
        store::DiscoverIpod(*hooks.files, hooks.promptNoIpod);
    if (!folder) {
        hooks.exitProcess(1);
        return nullptr;
    }
    folder->SetCardEncoding(encoding);
    // What imports that were killed left on the iPod goes before anything is shown.
    store::RemoveImportLeftovers(*folder);
    window->UseContactsFolder(std::move(*folder));
    window->ListRefresh();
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
