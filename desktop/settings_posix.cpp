// The program's settings on POSIX systems: a file in Qt's native format under the user's
// configuration folder. QSettings reads and writes it; what is checked here first is that the
// file is one it can read at all, since QSettings silently treats anything else as empty and
// its next write would lose what was there.

#include "desktop/settings.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/unique_fd_posix.h"
#include "platform/utf8.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

std::string SystemText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string Quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

fs::path ConfigHome() {
    // The XDG rules: a relative or empty XDG_CONFIG_HOME is to be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return fs::path(xdg);
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env)
        home = env;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    if (home.empty())
        throw std::runtime_error("Can't find the settings folder: neither XDG_CONFIG_HOME nor "
                                 "HOME is set");
    return fs::path(home) / ".config";
}

bool IsFile(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Anything at all in the path's place: a file, a folder, a link leading nowhere.
bool Occupied(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Far above anything this program writes: a larger file is not its settings, and reading it
// would only keep the user waiting.
constexpr off_t kLargestSettingsFile = 1 << 20;

// Settings files are text: UTF-8 without control characters other than tab and line ends
// (Qt writes every other one escaped, but DEL as it is).
bool IsSettingsText(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++i;
            continue;
        }
        const std::size_t length = platform::ValidUtf8Length(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Why the settings file can't be used as settings (with the value "name" as text), or empty
// text when it can. A missing file is fine: it holds no values.
std::string WhyUnreadable(const fs::path& file, const std::string& name) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT)
        return {};
    if (::stat(file.c_str(), &st) != 0)
        return SystemText(errno);
    if (S_ISDIR(st.st_mode))
        return "it is a folder, not a file";
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    if (st.st_size > kLargestSettingsFile)
        return "it is too large to be a settings file (" + std::to_string(st.st_size) + " bytes)";
    std::string bytes;
    {
        const platform::posix::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd)
            return SystemText(errno);
        char buffer[8192];
        ssize_t n = 0;
        while ((n = ::read(fd.get(), buffer, sizeof buffer)) > 0 &&
               bytes.size() <= static_cast<std::size_t>(kLargestSettingsFile))
            bytes.append(buffer, static_cast<std::size_t>(n));
        if (n < 0)
            return SystemText(errno);
    }
    if (!IsSettingsText(bytes))
        return "it holds bytes that are not text";

    QSettings settings(QString::fromStdString(file.string()), QSettings::NativeFormat);
    if (settings.status() == QSettings::FormatError)
        return "it is not in the settings format";
    if (settings.status() != QSettings::NoError)
        return "access denied";
    const QVariant value = settings.value(QString::fromStdString(name));
    if (value.isValid() && value.typeId() != QMetaType::QString)
        return "the value \"" + name + "\" is not text";
    return {};
}

std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Moves an unreadable settings file out of the way of a new one, keeping it beside it as
// "<name>.unreadable" (with the time added when an earlier one is already kept). Never
// replaces anything. Returns the name it is kept under; raises when it can't be moved.
fs::path SetAside(const fs::path& file) {
    const std::string base = file.string() + ".unreadable";
    const std::string stamped = base + "-" + Stamp();
    std::vector<std::string> names{base, stamped};
    for (int i = 2; i <= 99; ++i)
        names.push_back(stamped + "-" + std::to_string(i));
    for (const std::string& name : names) {
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return name;
        int error = errno;
        if (error == EINVAL || error == ENOSYS) {
            // File systems without the no-replace rename: look first.
            if (Occupied(name))
                continue;
            if (::rename(file.c_str(), name.c_str()) == 0)
                return name;
            error = errno;
        }
        if (error == EEXIST)
            continue;
        throw std::runtime_error(SystemText(error));
    }
    throw std::runtime_error("every name for keeping it is taken");
}

// Creates the folder and its parents; the error names the settings file they are for.
void MakeFolders(const fs::path& folder, const fs::path& file) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw std::runtime_error("Can't create the folder " + Quoted(folder) +
                                 " for the settings file " + Quoted(file) + ": " + ec.message());
}

// Tries to create and write a scratch file beside the settings file: the system's answer
// explains why the settings file can't be written. Returns 0 when the folder takes it.
int ProbeWrite(const fs::path& folder) {
    std::string pattern = (folder / ".settings-probe-XXXXXX").string();
    platform::posix::UniqueFd fd(::mkstemp(pattern.data()));
    if (!fd)
        return errno;
    int error = 0;
    const std::string block(4096, '\n');
    if (::write(fd.get(), block.data(), block.size()) != static_cast<ssize_t>(block.size()))
        error = errno ? errno : ENOSPC;
    else if (::fsync(fd.get()) != 0)
        error = errno;
    fd.Reset();
    ::unlink(pattern.c_str());
    return error;
}

void CheckRead(const QSettings& settings, const fs::path& file) {
    switch (settings.status()) {
    case QSettings::NoError:
        return;
    case QSettings::FormatError:
        throw std::runtime_error("The settings file " + Quoted(file) +
                                 " is not in the settings format");
    case QSettings::AccessError: {
        const platform::posix::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        const int error = fd ? 0 : errno;
        throw std::runtime_error("Can't read the settings file " + Quoted(file) + ": " +
                                 (error ? SystemText(error) : "access denied"));
    }
    }
}

fs::path SettingsFile() {
    return ConfigHome() / kSettingsOrganisation / (std::string(kSettingsApplication) + ".conf");
}

} // namespace

std::string SettingsPlace() {
    return "the settings file " + Quoted(SettingsFile());
}

bool SettingsExist() {
    return Occupied(SettingsFile());
}

// An unreadable file is moved aside at once, so that it is reported only once and the next
// write starts a new file instead of copying its contents back.
std::string ReadSetting(const std::string& name) {
    const fs::path file = SettingsFile();
    const std::string why = WhyUnreadable(file, name);
    if (why.empty()) {
        if (!IsFile(file))
            return {};
        QSettings settings(QString::fromStdString(file.string()), QSettings::NativeFormat);
        CheckRead(settings, file);
        return settings.value(QString::fromStdString(name)).toString().toStdString();
    }
    std::string message = "The settings file " + Quoted(file) + " could not be read: " + why;
    try {
        const fs::path kept = SetAside(file);
        message += ". It is kept as " + Quoted(kept) + ", and the default settings are used.";
    } catch (const std::runtime_error& error) {
        message += ". It could not be moved aside (" + std::string(error.what()) +
                   ") and is left as it is; the default settings are used.";
    }
    throw std::runtime_error(message);
}

void WriteSetting(const std::string& name, const std::string& value) {
    const fs::path file = SettingsFile();
    const fs::path folder = file.parent_path();
    MakeFolders(folder, file);
    // A file that became unreadable while the program ran is kept, never written over.
    if (const std::string why = WhyUnreadable(file, name); !why.empty()) {
        try {
            SetAside(file);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error("Can't write the settings file " + Quoted(file) +
                                     ": it could not be read (" + why +
                                     ") and could not be moved aside (" + error.what() + ")");
        }
    }
    // QSettings writes the whole file to a temporary one beside it and renames that over the
    // old one, so the file is never seen half-written.
    QSettings settings(QString::fromStdString(file.string()), QSettings::NativeFormat);
    settings.setAtomicSyncRequired(true);
    CheckRead(settings, file);
    settings.setValue(QString::fromStdString(name), QString::fromStdString(value));
    settings.sync();
    if (settings.status() != QSettings::NoError || !IsFile(file)) {
        const int error = ProbeWrite(folder);
        throw std::runtime_error("Can't write the settings file " + Quoted(file) + ": " +
                                 (error ? SystemText(error) : "the file could not be saved"));
    }
}

} // namespace desktop
