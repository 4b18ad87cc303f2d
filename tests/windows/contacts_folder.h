#pragma once
// A real temporary folder made the contacts folder (and the current directory) for one test.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <string>

#include "platform/filesystem.h"
#include "store/store.h"

class ContactsFolder {
public:
    ContactsFolder() {
        if (!dir_.isValid())
            qFatal("no temporary folder: %s", qPrintable(dir_.errorString()));
        store::ContactsDir = dir_.path().toStdString() + "/";
        if (!platform::fileSystem().SetCurrentDir(dir_.path().toStdString()))
            qFatal("can't enter %s", qPrintable(dir_.path()));
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Every entry of the folder, files and folders, sorted by name.
    QStringList entries() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QByteArray read(const QString& name) const {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("can't write %s", qPrintable(path(name)));
    }

private:
    QTemporaryDir dir_;
};

// The card of Jane Doe with nothing else given, as the store writes it.
inline QByteArray JaneDoeCard() {
    return QByteArray("begin:vcard\r\n"
                      "version:3.0\r\n"
                      "n:Doe;Jane\r\n"
                      "fn:Doe Jane\r\n"
                      "note:\r\n"
                      "tel;home:\r\n"
                      "tel;fax:\r\n"
                      "adr;home:;;;;;;\r\n"
                      "url;home:\r\n"
                      "email;pref;internet:\r\n"
                      "end:vcard\r\n");
}
