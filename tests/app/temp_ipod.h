#pragma once
// A real temporary folder mounted, for the store, as the iPod on drive E: (and "/" as drive
// C:), so that the main window finds it through its ordinary discovery and every card is a
// real file that a real save dialog can see.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

#include "platform/filesystem.h"
#include "store/store.h"
#include "tests/support/mapped_drive.h"

// Made before the drive that maps onto it.
struct TempIpodFolder {
    TempIpodFolder() {
        if (!dir_.isValid())
            qFatal("no temporary folder: %s", qPrintable(dir_.errorString()));
    }
    QTemporaryDir dir_;
};

class TempIpod : private TempIpodFolder, public MappedDrive {
public:
    // withIpod false: the folder is there, but holds no iPod until Plug().
    explicit TempIpod(bool withIpod = true) : MappedDrive(dir_.path().toStdString()) {
        if (withIpod)
            Plug();
        store::ContactsDir.clear();
        platform::setFileSystem(this);
    }
    ~TempIpod() override {
        platform::setFileSystem(nullptr);
        QDir::setCurrent(QDir::tempPath());
        store::ContactsDir.clear();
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
};
