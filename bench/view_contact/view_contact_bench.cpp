// View Contact benchmark. For notes and first names of 1 KB, 1 MB and 10 MB (one line each),
// measures reading the card from the iPod and opening the View Contact window up to its first
// paint; prints the median and the slowest of several runs, in milliseconds.
//
//   view_contact_bench [runs]          (Qt's offscreen platform unless QT_QPA_PLATFORM is set)

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "appearance/appearance.h"
#include "store/store.h"
#include "tests/support/temp_ipod.h"
#include "windowkit/alerts.h"
#include "windows/view_contact_window.h"

namespace {

double OpenMs(alerts::Prompter& prompter, const store::ContactsFolder& folder,
              const std::string& fileName) {
    QElapsedTimer timer;
    timer.start();
    const store::ContactCard card = store::ReadCardFile(folder, fileName);
    const appearance::SchemeChoice scheme;
    ViewContactWindow window(prompter, scheme);
    window.ShowCard(card);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    appearance::RegisterFonts();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    TempIpod ipod;
    const store::ContactsFolder folder = ipod.Discover();
    // As the program's entry makes it; the window asks nothing here.
    alerts::Prompter prompter;
    std::printf("%-8s %-11s %10s %10s\n", "field", "length", "median ms", "max ms");
    for (const bool note : {true, false}) {
        for (const std::size_t length :
             {std::size_t(1) << 10, std::size_t(1) << 20, std::size_t(10) << 20}) {
            store::ContactCard card;
            card.FirstName = "Jane";
            card.LastName = "Doe";
            (note ? card.Note : card.FirstName) = std::string(length, 'x');
            store::WriteCardFile(folder, "Long.vcf", store::BuildCardLines(card));
            OpenMs(prompter, folder, "Long.vcf"); // warm-up
            std::vector<double> times;
            for (int i = 0; i < runs; ++i)
                times.push_back(OpenMs(prompter, folder, "Long.vcf"));
            std::sort(times.begin(), times.end());
            std::printf("%-8s %-11zu %10.1f %10.1f\n", note ? "note" : "first", length,
                        times[times.size() / 2], times.back());
        }
    }
    return 0;
}
