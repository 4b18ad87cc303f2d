#pragma once
// A real temporary folder mounted, for the store, as the iPod on drive E: (and "/" as drive
// C:), so that the main window finds it through its ordinary discovery and every card is a
// real file that a real save dialog can see.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cctype>
#include <string>

#include "platform/filesystem.h"
#include "store/store.h"

class TempIpod : public platform::FileSystem {
public:
    // withIpod false: the folder is there, but holds no iPod until Plug().
    explicit TempIpod(bool withIpod = true) : real_(platform::fileSystem()) {
        if (!dir_.isValid())
            qFatal("no temporary folder: %s", qPrintable(dir_.errorString()));
        root_ = dir_.path().toStdString();
        if (withIpod)
            Plug();
        store::ContactsDir.clear();
        store::IpodFound = false;
        store::ExitRequested = false;
        platform::setFileSystem(this);
    }
    ~TempIpod() override {
        platform::setFileSystem(nullptr);
        QDir::setCurrent(QDir::tempPath());
        store::ContactsDir.clear();
        store::IpodFound = false;
        store::ExitRequested = false;
    }
    TempIpod(const TempIpod&) = delete;
    TempIpod& operator=(const TempIpod&) = delete;

    void Plug() {
        QDir(dir_.path()).mkpath("iPod_Control");
        QDir(dir_.path()).mkpath("Contacts");
    }
    // Takes the contacts folder away, as when the iPod is unplugged while the program runs.
    void RemoveContactsFolder() { QDir(contacts()).removeRecursively(); }

    QString contacts() const { return dir_.filePath("Contacts"); }
    QString card(const QString& name) const { return contacts() + "/" + name + ".vcf"; }
    // Free folder beside the iPod's, for exported files.
    QString outside(const QString& name) const {
        QDir(dir_.path()).mkpath("outside");
        return dir_.filePath("outside/" + name);
    }
    // Card names in the contacts folder, sorted.
    QStringList cards() const {
        return QDir(contacts()).entryList({"*.vcf"}, QDir::Files | QDir::Hidden, QDir::Name);
    }

    static QByteArray Read(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("can't write %s", qPrintable(path));
    }
    // A card file with the given content (a plain, well-formed card by default).
    void AddCard(const QString& name, const QByteArray& bytes = {}) const {
        Write(card(name), bytes.isEmpty() ? PlainCard(name) : bytes);
    }
    static QByteArray PlainCard(const QString& name) {
        const QString first = name.section(' ', 0, 0), last = name.section(' ', 1);
        return QString("begin:vcard\r\nversion:3.0\r\nn:%1;%2\r\nfn:%1 %2\r\nnote:\r\n"
                       "tel;home:\r\ntel;fax:\r\nadr;home:;;;;;;\r\nurl;home:\r\n"
                       "email;pref;internet:\r\nend:vcard\r\n")
            .arg(last, first)
            .toUtf8();
    }

    // ---- FileSystem: E: is the temporary folder, C: the system's root -----------------
    int DriveType(const std::string& root) override {
        switch (Letter(root)) {
        case 'C':
            return platform::kDriveFixed;
        case 'E':
            return platform::kDriveRemovable;
        default:
            return platform::kDriveNoRootDir;
        }
    }
    void SetCurrentDrive(int drive) override {
        if (drive == 2)
            real_.SetCurrentDir("/");
        else if (drive == 4)
            real_.SetCurrentDir(root_);
    }
    int CurrentDrive() override {
        const std::string current = QDir::currentPath().toStdString();
        return current.rfind(root_, 0) == 0 ? 4 : 2;
    }
    bool DirectoryExists(const std::string& path) override {
        return real_.DirectoryExists(Map(path));
    }
    bool SetCurrentDir(const std::string& path) override { return real_.SetCurrentDir(Map(path)); }
    std::vector<std::string> FindFiles(const std::string& pattern) override {
        return real_.FindFiles(pattern);
    }
    bool DeleteFile(const std::string& path) override { return real_.DeleteFile(Map(path)); }
    std::string NativePath(const std::string& path) override { return real_.NativePath(Map(path)); }
    std::unique_ptr<platform::File> OpenFile(const std::string& path, platform::OpenMode mode,
                                             std::error_code& ec) override {
        return real_.OpenFile(Map(path), mode, ec);
    }
    bool ReadWholeFile(const std::string& path, std::string& content,
                       std::error_code& ec) override {
        return real_.ReadWholeFile(Map(path), content, ec);
    }
    bool FileExists(const std::string& path) override { return real_.FileExists(Map(path)); }
    bool ReplaceFile(const std::string& from, const std::string& to, std::error_code& ec) override {
        return real_.ReplaceFile(Map(from), Map(to), ec);
    }
    std::string SiblingPath(const std::string& path, const std::string& name) override {
        return real_.SiblingPath(Map(path), name);
    }

private:
    static char Letter(const std::string& path) {
        if (path.size() >= 2 && path[1] == ':')
            return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        return 0;
    }
    std::string Map(const std::string& path) const {
        const char letter = Letter(path);
        if (letter != 'C' && letter != 'E')
            return path;
        std::string rest = path.substr(2);
        for (char& c : rest)
            if (c == '\\')
                c = '/';
        const std::string base = letter == 'E' ? root_ : std::string();
        if (rest.empty() || rest[0] != '/')
            rest.insert(rest.begin(), '/');
        return base + rest;
    }

    platform::FileSystem& real_;
    QTemporaryDir dir_;
    std::string root_;
};
