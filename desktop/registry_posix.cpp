// The per-user settings store on POSIX systems: each key is a settings file in Qt's native
// format under the user's configuration folder ($XDG_CONFIG_HOME, by default ~/.config).
//
// A key path "\Software\Vendor\Program" maps to "<config>/Vendor/Program.conf": the
// conventional leading "Software" is dropped, the inner segments are folders and the last
// one names the file. A key also exists as a parent of other keys when its folder exists.
// Only the current user's root is kept here; other roots have no place in this layout.

#include "desktop/desktop.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <cctype>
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

bool IsDirectory(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
        std::size_t extra = 0;
        if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c >= 0xe0 && c <= 0xef)
            extra = 2;
        else if (c >= 0xf0 && c <= 0xf4)
            extra = 3;
        else
            return false;
        if (i + extra >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xc0) != 0x80)
                return false;
        i += extra + 1;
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
        return "it is too large to be a settings file (" + std::to_string(st.st_size) +
               " bytes)";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SystemText(errno);
    std::string bytes;
    char buffer[8192];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 &&
           bytes.size() <= static_cast<std::size_t>(kLargestSettingsFile))
        bytes.append(buffer, static_cast<std::size_t>(n));
    const int readError = n < 0 ? errno : 0;
    ::close(fd);
    if (readError)
        return SystemText(readError);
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
    std::tm local {};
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
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return errno;
    int error = 0;
    const std::string block(4096, '\n');
    if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
        error = errno ? errno : ENOSPC;
    else if (::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return error;
}

class PosixRegistry final : public Registry {
public:
    void SetRootKey(std::uint32_t root) override {
        if (root != kCurrentUserRoot) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(root));
            throw std::runtime_error(std::string("Only the current user's settings are kept on "
                                                 "this system, not those of root key ") +
                                     hex);
        }
        CloseKey();
    }

    // Whatever takes the file's place makes the key exist, so that reading it reports what
    // is wrong there instead of a first run overlooking it.
    bool KeyExists(const std::string& key) override {
        const Location at = Resolve(key);
        return at.file.empty() || Occupied(at.file) || IsDirectory(at.folderKey);
    }

    bool CreateKey(const std::string& key) override {
        const Location at = Resolve(key);
        if (at.file.empty())
            return true;
        MakeFolders(at.file.parent_path(), at.file);
        // An empty file is a key without values; creating it is atomic in itself.
        const int fd = ::open(at.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST && IsFile(at.file))
                return true;
            throw std::runtime_error("Can't create the settings file " + Quoted(at.file) + ": " +
                                     SystemText(error));
        }
        if (::close(fd) != 0)
            throw std::runtime_error("Can't create the settings file " + Quoted(at.file) + ": " +
                                     SystemText(errno));
        return true;
    }

    // A key that doesn't exist still becomes current (and the result says it doesn't
    // exist): a value written to it then creates its file, so a setting is never dropped
    // because the file went away while the program ran.
    bool OpenKey(const std::string& key, bool canCreate) override {
        if (canCreate)
            CreateKey(key);
        Location at = Resolve(key);
        const bool exists = at.file.empty() || Occupied(at.file) || IsDirectory(at.folderKey);
        current_ = std::move(at);
        open_ = true;
        return exists;
    }

    // An unreadable file is moved aside at once, so that it is reported only once and the
    // next write starts a new file instead of copying its contents back.
    std::string ReadString(const std::string& name) override {
        const fs::path& file = CurrentFile(name);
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

    void WriteString(const std::string& name, const std::string& value) override {
        const fs::path file = CurrentFile(name);
        const fs::path folder = file.parent_path();
        MakeFolders(folder, file);
        // A file that became unreadable while the program ran is kept, never written over.
        if (const std::string why = WhyUnreadable(file, name); !why.empty()) {
            try {
                SetAside(file);
            } catch (const std::runtime_error& error) {
                throw std::runtime_error("Can't write the settings file " + Quoted(file) +
                                         ": it could not be read (" + why +
                                         ") and could not be moved aside (" + error.what() +
                                         ")");
            }
        }
        // QSettings writes the whole file to a temporary one beside it and renames that
        // over the old one, so the file is never seen half-written.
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

    void CloseKey() override {
        open_ = false;
        current_ = {};
    }

    // The file of a key's values; empty for the root and "\Software", which hold none.
    fs::path FileOfKey(const std::string& key) const { return Resolve(key).file; }

private:
    struct Location {
        std::vector<std::string> segments; // the key's path from the root
        fs::path folderKey;                // the folder of its subkeys
        fs::path file;                     // the file of its values
    };

    Location Resolve(const std::string& key) const {
        std::vector<std::string> segments;
        // A path without a leading backslash is relative to the current key.
        if (key.empty() || key.front() != '\\')
            if (open_)
                segments = current_.segments;
        std::string segment;
        auto flush = [&] {
            if (segment.empty())
                return;
            if (segment == "." || segment == ".." || segment.find('/') != std::string::npos ||
                segment.find('\0') != std::string::npos)
                throw std::runtime_error("\"" + key + "\" is not a valid settings key");
            segments.push_back(segment);
            segment.clear();
        };
        for (char c : key) {
            if (c == '\\')
                flush();
            else
                segment += c;
        }
        flush();

        Location at;
        at.segments = segments;
        // "Software" is where the registry keeps programs' settings; the configuration
        // folder holds nothing else, so that level has no folder of its own.
        std::size_t first = 0;
        if (!segments.empty() && EqualsNoCase(segments[0], "Software"))
            first = 1;
        if (first >= segments.size())
            return at; // the root or "\Software": always there, holding no values
        fs::path folder = ConfigHome();
        for (std::size_t i = first; i < segments.size(); ++i)
            folder /= segments[i];
        at.folderKey = folder;
        at.file = folder.parent_path() / (segments.back() + ".conf");
        return at;
    }

    static bool EqualsNoCase(const std::string& a, const char* b) {
        std::size_t i = 0;
        for (; i < a.size() && b[i]; ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) !=
                std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return i == a.size() && !b[i];
    }

    const fs::path& CurrentFile(const std::string& name) const {
        if (!open_)
            throw std::runtime_error("Can't use the setting \"" + name +
                                     "\": no settings key is open");
        if (current_.file.empty())
            throw std::runtime_error("Can't use the setting \"" + name +
                                     "\": this key holds no values on this system");
        return current_.file;
    }

    static void CheckRead(const QSettings& settings, const fs::path& file) {
        switch (settings.status()) {
        case QSettings::NoError:
            return;
        case QSettings::FormatError:
            throw std::runtime_error("The settings file " + Quoted(file) +
                                     " is not in the settings format");
        case QSettings::AccessError: {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            const int error = fd < 0 ? errno : 0;
            if (fd >= 0)
                ::close(fd);
            throw std::runtime_error("Can't read the settings file " + Quoted(file) + ": " +
                                     (error ? SystemText(error) : "access denied"));
        }
        }
    }

    Location current_;
    bool open_ = false;
};

} // namespace

std::unique_ptr<Registry> CreateRegistry() {
    return std::make_unique<PosixRegistry>();
}

std::string SettingsPlace(const std::string& key) {
    return "the settings file " + Quoted(PosixRegistry().FileOfKey(key));
}

} // namespace desktop
