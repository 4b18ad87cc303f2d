#include "app/startup.h"

#include <QApplication>
#include <memory>

#include "app/alerts.h"
#include "appearance/appearance.h"

int RunMainWindow(const TForm1::StartupHooks& hooks) {
    alerts::Guard([&hooks] {
        appearance::RegisterFonts();
        std::unique_ptr<TForm1> window(new TForm1(nullptr, hooks));
        Form1 = window.get();
        window->show();
        QApplication::exec();
    });
    return 0;
}
