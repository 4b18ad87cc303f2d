// Start-up benchmark. For 0, 1,000 and 10,000 cards, measures from process start to the first
// paint of the main window, and the peak memory by then, of
//   - kinfolio: the program's own start-up (settings, scheme, discovery, listing, the window);
//   - baseline: a bare frameless 257 x 497 Qt window holding a list of the same names.
// Each figure is the median of several runs in fresh processes, after one warm-up run.
//
//   startup_bench [runs]          (Qt's offscreen platform unless QT_QPA_PLATFORM is set)

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "platform/filesystem.h"
#include "store/store.h"
#include "tests/support/mapped_drive.h"

namespace fs = std::filesystem;

namespace {

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Reports the moment the watched window has finished its first paint and ends the process
// at once, as a measurement needs nothing more.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(bool (*isTarget)(QObject*)) : isTarget_(isTarget) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && isTarget_(watched)) {
            seen_ = true;
            // Runs once the whole window, children included, has been painted and flushed.
            QTimer::singleShot(0, [] {
                const long long at = MonotonicNs();
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("%lld %ld\n", at, usage.ru_maxrss);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool (*isTarget_)(QObject*);
    bool seen_ = false;
};

int RunKinfolio(const std::string& root) {
    MappedDrive drive(root);
    platform::setFileSystem(&drive);
    FirstPaint watcher([](QObject* o) { return qobject_cast<MainWindow*>(o) != nullptr; });
    qApp->installEventFilter(&watcher);
    const StartupHooks hooks{[] {
                                 std::fprintf(stderr, "startup_bench: no iPod found\n");
                                 std::_Exit(2);
                                 return store::NoIpodChoice::Exit;
                             },
                             [](int code) { std::_Exit(code); }};
    RunMainWindow(hooks);
    std::fprintf(stderr, "startup_bench: the main window was never painted\n");
    return 3;
}

int RunBaseline(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root + "/Contacts"))
        if (entry.path().extension() == ".vcf")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());

    QWidget window;
    window.setObjectName("baseline");
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(257, 497);
    auto* list = new QListWidget(&window);
    list->setGeometry(67, 90, 125, 95);
    for (const std::string& name : names)
        list->addItem(QString::fromLocal8Bit(name.c_str()));
    FirstPaint watcher([](QObject* o) { return o->objectName() == "baseline"; });
    qApp->installEventFilter(&watcher);
    window.show();
    QApplication::exec();
    return 3;
}

void MakeIpod(const fs::path& root, int cards) {
    fs::create_directories(root / "iPod_Control");
    fs::create_directories(root / "Contacts");
    static const char* const first[] = {"Adam", "Bea",  "Carl", "Dana", "Eve",  "Finn",
                                        "Gwen", "Hugo", "Ida",  "Jane", "Karl", "Lena"};
    static const char* const last[] = {"Brown", "Cole", "Doe",  "Evans", "Ford",
                                       "Gray",  "Hale", "Ives", "Jones", "King"};
    for (int i = 0; i < cards; ++i) {
        store::ContactCard contact;
        contact.FirstName = std::string(first[(i * 7) % 12]) + std::to_string(i);
        contact.LastName = last[(i * 3) % 10];
        contact.Phone = "555-0100";
        std::ofstream card(root / "Contacts" / store::CardFileName(contact), std::ios::binary);
        for (const std::string& line : store::BuildCardLines(contact))
            card << line << "\r\n";
    }
}

struct Sample {
    double ms = 0;
    long maxRssKb = 0;
};

// One run in a fresh process; ms is from just before the process is started to its first paint.
bool Measure(const QString& self, const QString& mode, const QString& root, const QString& config,
             Sample& sample) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config);
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const long long started = MonotonicNs();
    child.start(self, {"--child", mode, root});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return false;
    long long painted = 0;
    long rss = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%lld %ld", &painted, &rss) != 2)
        return false;
    sample.ms = static_cast<double>(painted - started) / 1e6;
    sample.maxRssKb = rss;
    return true;
}

template <class T> T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--child") {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Kinfolio");
        return std::string(argv[2]) == "app" ? RunKinfolio(argv[3]) : RunBaseline(argv[3]);
    }

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "startup_bench: no temporary folder\n");
        return 1;
    }
    std::printf("Start-up to first paint, median of %d runs (platform %s)\n", runs,
                qEnvironmentVariable("QT_QPA_PLATFORM", "offscreen").toLocal8Bit().constData());
    std::printf("%7s | %12s %12s %6s | %12s %12s %6s\n", "cards", "kinfolio ms", "baseline ms",
                "ratio", "kinfolio MB", "baseline MB", "ratio");
    bool ok = true;
    for (int cards : {0, 1000, 10000}) {
        const QString root = work.filePath(QString("ipod-%1").arg(cards));
        MakeIpod(root.toStdString(), cards);
        std::vector<double> appMs, baseMs;
        std::vector<long> appKb, baseKb;
        // The settings as a user has them after the first run, which the warm-up run is.
        QTemporaryDir config(work.filePath("config-XXXXXX"));
        for (int run = -1; run < runs; ++run) {
            for (const QString mode : {"app", "baseline"}) {
                Sample sample;
                if (!Measure(self, mode, root, config.path(), sample)) {
                    std::fprintf(stderr, "startup_bench: a %s run with %d cards failed\n",
                                 mode.toLocal8Bit().constData(), cards);
                    ok = false;
                    continue;
                }
                if (run < 0)
                    continue; // warm-up: file cache and font cache
                (mode == "app" ? appMs : baseMs).push_back(sample.ms);
                (mode == "app" ? appKb : baseKb).push_back(sample.maxRssKb);
            }
        }
        if (appMs.empty() || baseMs.empty())
            continue;
        const double aMs = Median(appMs), bMs = Median(baseMs);
        const double aMb = Median(appKb) / 1024.0, bMb = Median(baseKb) / 1024.0;
        std::printf("%7d | %12.1f %12.1f %6.2f | %12.1f %12.1f %6.2f\n", cards, aMs, bMs, aMs / bMs,
                    aMb, bMb, aMb / bMb);
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
