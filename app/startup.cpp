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

StartupHooks DefaultStartupHooks(alerts::Prompter& prompter, const appearance::SchemeChoice& scheme,
                                 platform::FileSystem& files, devices::VolumeWatcher& volumes) {
    return StartupHooks{[&prompter, &scheme, &files, &volumes] {
                            return NoIpodWindow::Ask(prompter, scheme, &volumes, [&files] {
                                return app::IpodMounted(files);
                            });
                        },
                        [](int code) {
                            // At once: nothing is saved and no window is closed.
                            std::fflush(nullptr);
                            std::_Exit(code);
                        },
                        &files};
}

std::unique_ptr<MainWindow> StartUp(const WindowServices& services, const StartupHooks& hooks) {
    appearance::RegisterFonts();
    // An unreadable setting is shown and start-up goes on with the default scheme: no file
    // the user has never seen may keep them out of the program.
    alerts::Guard(services.prompter,
                  [&services] { appearance::LoadColourScheme(services.scheme); });
    // Before any card is listed; a setting that can't be used is said once, and the cards
    // use the system's encoding.
    std::string encoding;
    alerts::Guard(services.prompter, [&encoding] { encoding = app::StoredCardEncoding(); });
    auto window = std::make_unique<MainWindow>(services);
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
    MainWindow& main = *window;
    auto* presence = new IpodPresence(main, services.prompter, services.volumes,
                                      hooks.promptNoIpod, hooks.exitProcess);
    new EjectAction(main, services.prompter, services.ejector, *presence);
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
