// Start-up benchmark. For 0, 1,000, 10,000 and 100,000 cards, measures from process start to
// the first paint of the main window, and the peak memory by then (the child's ru_maxrss), of
//   - kinfolio: the program's own start-up (settings, scheme, discovery, listing, the window);
//   - baseline: a bare frameless 257 x 497 Qt window with a list of the same names, read with
//     readdir and sorted by their bytes with ASCII letters folded, added at once to a list of
//     uniform entry heights (the least work Qt can do to show them).
// With no cards the bare window draws no text at all; a second row compares Kinfolio with it
// showing one line ("No Contacts" in its list), the least any window with text costs.
// The programs run in turn, each in a fresh process, after one warm-up round; besides the
// medians of each it reports the median of the per-run ratios, which a busy machine moves less.
//
//   startup_bench [--xvfb] [runs]   (Qt's offscreen platform by default; --xvfb starts an X
//                                    server of its own and runs both on it)

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "appearance/appearance.h"
#include "devices/eject.h"
#include "devices/volume_watch.h"
#include "platform/filesystem.h"
#include "store/store.h"
#include "tests/support/mapped_drive.h"
#include "windowkit/alerts.h"
#include "windowkit/shell.h"

namespace fs = std::filesystem;

namespace {

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Reports the moment the watched window has finished its first paint and ends the process
// at once, as a measurement needs nothing more. The first paint of any widget of the window
// counts: a window whose children cover it all is not painted itself.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(bool (*isTarget)(QWidget&)) : isTarget_(isTarget) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* widget =
            event->type() == QEvent::Paint ? qobject_cast<QWidget*>(watched) : nullptr;
        if (!seen_ && widget != nullptr && isTarget_(*widget->window())) {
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
    bool (*isTarget_)(QWidget&);
    bool seen_ = false;
};

int RunKinfolio(const std::string& root) {
    MappedDrive drive(root);
    FirstPaint watcher([](QWidget& w) { return qobject_cast<MainWindow*>(&w) != nullptr; });
    qApp->installEventFilter(&watcher);
    const StartupHooks hooks{[] {
                                 std::fprintf(stderr, "startup_bench: no iPod found\n");
                                 std::_Exit(2);
                                 return store::NoIpodChoice::Exit;
                             },
                             [](int code) { std::_Exit(code); }, &drive};
    // As the program's entry makes them.
    alerts::Prompter prompter;
    windowkit::DesktopShell shell;
    appearance::SchemeChoice scheme;
    const std::unique_ptr<devices::VolumeWatcher> volumes = devices::MakeSystemVolumeWatcher();
    const std::unique_ptr<devices::Ejector> ejector = devices::MakeSystemEjector();
    RunMainWindow(WindowServices{prompter, shell, scheme, *volumes, *ejector, {}, {}}, hooks);
    std::fprintf(stderr, "startup_bench: the main window was never painted\n");
    return 3;
}

// showLine: with no names, the list shows one entry of text, as Kinfolio's list does.
int RunBaseline(const std::string& root, bool showLine) {
    std::vector<std::string> names;
    const std::string folder = root + "/Contacts";
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::size_t length = std::strlen(entry->d_name);
            if (length >= 4 && ::strcasecmp(entry->d_name + length - 4, ".vcf") == 0)
                names.emplace_back(entry->d_name, length - 4);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return ::strcasecmp(a.c_str(), b.c_str()) < 0;
    });

    QWidget window;
    window.setObjectName("baseline");
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(257, 497);
    auto* list = new QListWidget(&window);
    list->setGeometry(67, 90, 125, 95);
    // One line height for all entries, or the list measures every entry before it paints.
    list->setUniformItemSizes(true);
    // All at once, the cheapest way a list widget takes many entries.
    QStringList entries;
    entries.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names)
        entries << QString::fromLocal8Bit(name.c_str());
    if (entries.isEmpty() && showLine)
        entries << QStringLiteral("No Contacts");
    list->addItems(entries);
    FirstPaint watcher([](QWidget& w) { return w.objectName() == "baseline"; });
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
bool Measure(const QString& self, const QString& mode, const QString& root,
             const QProcessEnvironment& env, Sample& sample) {
    QProcess child;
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
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// An X server of the benchmark's own, on a display number it picks itself.
class Xvfb {
public:
    bool Start() {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pipeFds[0]);
            const std::string fd = std::to_string(pipeFds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(pipeFds[1]);
        if (pid_ < 0) {
            ::close(pipeFds[0]);
            return false;
        }
        char text[16] = {};
        std::size_t used = 0;
        while (used + 1 < sizeof text) {
            const ssize_t got = ::read(pipeFds[0], text + used, sizeof text - 1 - used);
            if (got <= 0 || std::memchr(text, '\n', used + static_cast<std::size_t>(got)))
                break;
            used += static_cast<std::size_t>(got);
        }
        ::close(pipeFds[0]);
        display_ = std::atoi(text);
        if (text[0] < '0' || text[0] > '9')
            return false;
        // The number comes a moment before the server takes connections: wait for its socket.
        const std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(display_);
        for (int attempt = 0; attempt < 200; ++attempt) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
            const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address),
                                                        sizeof address) == 0;
            if (fd >= 0)
                ::close(fd);
            if (connected)
                return true;
            ::usleep(25000);
        }
        return false;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    QString Display() const { return QStringLiteral(":%1").arg(display_); }

private:
    pid_t pid_ = -1;
    int display_ = -1;
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--child") {
        // As the program's main does before its application object.
        if (std::string(argv[2]) == "app")
            appearance::BeginRegisteringFonts();
        QApplication app(argc, argv);
        QApplication::setApplicationName("Kinfolio");
        const std::string mode = argv[2];
        return mode == "app" ? RunKinfolio(argv[3]) : RunBaseline(argv[3], mode == "baseline-line");
    }

    QCoreApplication app(argc, argv);
    bool xvfb = false;
    int runs = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--xvfb")
            xvfb = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "startup_bench: no temporary folder\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Xvfb server;
    if (xvfb) {
        if (!server.Start()) {
            std::fprintf(stderr, "startup_bench: Xvfb did not start\n");
            return 1;
        }
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", server.Display());
    } else if (!env.contains("QT_QPA_PLATFORM")) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    if (!env.contains("XDG_RUNTIME_DIR")) {
        const QString runtime = work.filePath("runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", runtime);
    }
    std::printf("Start-up to first paint, median of %d runs (platform %s)\n", runs,
                env.value("QT_QPA_PLATFORM").toLocal8Bit().constData());
    std::printf("%8s | %11s %11s %6s %10s | %11s %11s %6s\n", "cards", "kinfolio ms", "baseline ms",
                "ratio", "pair ratio", "kinfolio MB", "baseline MB", "ratio");
    bool ok = true;
    for (int cards : {0, 1000, 10000, 100000}) {
        const QString root = work.filePath(QString("ipod-%1").arg(cards));
        MakeIpod(root.toStdString(), cards);
        // Kinfolio first, then what it is compared with. With no cards the bare window
        // draws no text at all, so it is also measured showing one line.
        std::vector<QString> modes{"app", "baseline"};
        if (cards == 0)
            modes.push_back("baseline-line");
        std::vector<std::vector<Sample>> samples(modes.size());
        std::vector<std::vector<double>> pairRatios(modes.size());
        // The settings as a user has them after the first run, which the warm-up run is.
        QTemporaryDir config(work.filePath("config-XXXXXX"));
        QProcessEnvironment runEnv = env;
        runEnv.insert("XDG_CONFIG_HOME", config.path());
        for (int run = -1; run < runs; ++run) {
            // Each goes first in turn, so none always meets another's wake.
            std::vector<Sample> thisRun(modes.size());
            bool measured = true;
            for (std::size_t turn = 0; turn < modes.size(); ++turn) {
                const std::size_t m = (turn + static_cast<std::size_t>(run + 1)) % modes.size();
                if (!Measure(self, modes[m], root, runEnv, thisRun[m])) {
                    std::fprintf(stderr, "startup_bench: a %s run with %d cards failed\n",
                                 modes[m].toLocal8Bit().constData(), cards);
                    ok = measured = false;
                }
            }
            if (run < 0 || !measured)
                continue; // warm-up: file cache and font cache
            for (std::size_t m = 0; m < modes.size(); ++m) {
                samples[m].push_back(thisRun[m]);
                pairRatios[m].push_back(thisRun[0].ms / thisRun[m].ms);
            }
        }
        if (samples[0].empty())
            continue;
        const auto medianMs = [&samples](std::size_t m) {
            std::vector<double> ms;
            for (const Sample& sample : samples[m])
                ms.push_back(sample.ms);
            return Median(ms);
        };
        const auto medianMb = [&samples](std::size_t m) {
            std::vector<long> kb;
            for (const Sample& sample : samples[m])
                kb.push_back(sample.maxRssKb);
            return static_cast<double>(Median(kb)) / 1024.0;
        };
        for (std::size_t m = 1; m < modes.size(); ++m) {
            const double aMs = medianMs(0), bMs = medianMs(m);
            const double aMb = medianMb(0), bMb = medianMb(m);
            std::printf("%8s | %11.1f %11.1f %6.2f %10.2f | %11.1f %11.1f %6.2f\n",
                        m == 1 ? std::to_string(cards).c_str() : "(1 line)", aMs, bMs, aMs / bMs,
                        Median(pairRatios[m]), aMb, bMb, aMb / bMb);
        }
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
