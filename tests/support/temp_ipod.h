#pragma once
// A real temporary folder standing in, for the store, as the iPod's volume after the root file
// system, so that the program's own discovery finds it and every card is a real file that a
// real save dialog can see. For the Qt tests of the main window and of the windows.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "platform/filesystem.h"
#include "store/store.h"
#include "tests/support/mapped_drive.h"

// The bytes of the card as the program writes it.
inline QByteArray CardBytes(const store::ContactCard& card) {
    QByteArray bytes;
    for (const std::string& line : store::BuildCardLines(card))
        bytes += QByteArray::fromStdString(line) + "\r\n";
    return bytes;
}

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
    }
    TempIpod(const TempIpod&) = delete;
    TempIpod& operator=(const TempIpod&) = delete;

    void Plug() {
        QDir(dir_.path()).mkpath("iPod_Control");
        QDir(dir_.path()).mkpath("Contacts");
    }
    // Finds the iPod through the store's discovery, as start-up does, for tests of the windows
    // that read and write cards without the main window.
    store::ContactsFolder Discover() {
        std::optional<store::ContactsFolder> folder = store::DiscoverIpod(*this, {});
        if (!folder)
            qFatal("the store did not find the iPod in %s", qPrintable(dir_.path()));
        return *folder;
    }
    // Takes the contacts folder away, as when the iPod is unplugged while the program runs.
    void RemoveContactsFolder() { QDir(contacts()).removeRecursively(); }

    QString contacts() const { return dir_.filePath("Contacts"); }
    // A file of the contacts folder.
    QString file(const QString& fileName) const { return contacts() + "/" + fileName; }
    QString card(const QString& name) const { return file(name + ".vcf"); }
    // Free folder beside the iPod's, for exported files.
    QString outside(const QString& name) const {
        QDir(dir_.path()).mkpath("outside");
        return dir_.filePath("outside/" + name);
    }
    // Card names in the contacts folder, sorted.
    QStringList cards() const {
        return QDir(contacts()).entryList({"*.vcf"}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Every entry of the contacts folder, files and folders, sorted by name.
    QStringList entries() const {
        return QDir(contacts())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    // The bytes of a file of the contacts folder; empty when it can't be read.
    QByteArray read(const QString& fileName) const { return Read(file(fileName)); }
    void write(const QString& fileName, const QByteArray& bytes) const {
        Write(file(fileName), bytes);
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
    // A card file with the given content (by default the card the program writes for that
    // first and last name, nothing else given).
    void AddCard(const QString& name, const QByteArray& bytes = {}) const {
        Write(card(name), bytes.isEmpty() ? PlainCard(name) : bytes);
    }
    static QByteArray PlainCard(const QString& name) {
        store::ContactCard plain;
        plain.FirstName = name.section(' ', 0, 0).toStdString();
        plain.LastName = name.section(' ', 1).toStdString();
        return CardBytes(plain);
    }
};
