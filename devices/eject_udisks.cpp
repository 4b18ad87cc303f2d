// Ejecting through udisks2 on the system bus, as the desktop's file managers do: the block
// device whose filesystem is mounted at the root is unmounted (Filesystem.Unmount), then its
// drive is powered off when it can be (Drive.PowerOff). Unprivileged users may do both for
// removable drives, which is why the program does not unmount by itself. The calls block the
// calling thread, whichever it is: QDBusConnection serves every thread, and no event loop is
// needed for a blocking call.

#include <fcntl.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

#include "devices/eject.h"
#include "platform/unique_fd_posix.h"

namespace devices {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kManager = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString kBusy = QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy");
// Questions are answered at once; an unmount writes out the cache first, which on a full,
// slow volume takes a while.
constexpr int kQuestionTimeout = 25'000;
constexpr int kActionTimeout = 300'000;

class Udisks {
public:
    explicit Udisks(std::string root)
        : root_(std::move(root)), bus_(QDBusConnection::systemBus()) {}

    [[noreturn]] void Fail(const QString& why) const {
        throw EjectError("Can't eject the iPod at \"" + root_ + "\": " + why.toStdString());
    }

    QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments, int timeout) const {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
        call.setArguments(arguments);
        return bus_.call(call, QDBus::Block, timeout);
    }

    // A property's value; an invalid QVariant when the object has no such property.
    QVariant Property(const QString& path, const QString& interface, const QString& name) const {
        const QDBusMessage reply = Call(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interface, name}, kQuestionTimeout);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    QList<QDBusObjectPath> BlockDevices() const {
        if (!bus_.isConnected())
            Fail(QStringLiteral("the system's message bus can't be reached (") +
                 bus_.lastError().message() + ").");
        const QDBusMessage reply =
            Call(kManager, kService + QStringLiteral(".Manager"), QStringLiteral("GetBlockDevices"),
                 {QVariantMap()}, kQuestionTimeout);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            Fail(QStringLiteral("udisks2 did not list the drives (") + reply.errorMessage() + ").");
        return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().constFirst());
    }

    // The block device whose filesystem is mounted at the root.
    QString DeviceMountedAtRoot() const {
        const QString wanted = Normal(QString::fromStdString(root_));
        for (const QDBusObjectPath& device : BlockDevices()) {
            const QVariant points =
                Property(device.path(), kFilesystem, QStringLiteral("MountPoints"));
            if (!points.isValid())
                continue;
            for (const QByteArray& point : MountPoints(points)) {
                if (Normal(QString::fromLocal8Bit(point)) == wanted)
                    return device.path();
            }
        }
        Fail(QStringLiteral("udisks2 knows no drive mounted there."));
    }

    void Unmount(const QString& device) const {
        const QDBusMessage reply =
            Call(device, kFilesystem, QStringLiteral("Unmount"), {QVariantMap()}, kActionTimeout);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
        if (reply.errorName() == kBusy)
            throw EjectError("The iPod at \"" + root_ +
                             "\" is in use and can't be ejected; close what uses it and try "
                             "again: " +
                             reply.errorMessage().toStdString());
        Fail(reply.errorMessage());
    }

    // Powers the device's drive off where it can be; a drive udisks can't power off (or none,
    // as for an image file) stays on, unmounted, which is safe to unplug too.
    void PowerOff(const QString& device) const {
        const QString drive =
            Property(device, kBlock, QStringLiteral("Drive")).value<QDBusObjectPath>().path();
        if (drive.isEmpty() || drive == QStringLiteral("/"))
            return;
        if (!Property(drive, kDrive, QStringLiteral("CanPowerOff")).toBool())
            return;
        const QDBusMessage reply =
            Call(drive, kDrive, QStringLiteral("PowerOff"), {QVariantMap()}, kActionTimeout);
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw EjectError("The iPod at \"" + root_ +
                             "\" is unmounted and can be unplugged, but its drive could not be "
                             "powered off: " +
                             reply.errorMessage().toStdString());
    }

private:
    // The mount points come as NUL-terminated byte strings.
    static QList<QByteArray> MountPoints(const QVariant& value) {
        QList<QByteArray> points;
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QByteArray point;
            argument >> point;
            if (point.endsWith('\0'))
                point.chop(1);
            points.append(point);
        }
        argument.endArray();
        return points;
    }

    // A folder's path as the mount table writes it: links resolved, no trailing slash.
    static QString Normal(const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return QDir::cleanPath(canonical.isEmpty() ? path : canonical);
    }

    std::string root_;
    QDBusConnection bus_;
};

// What the iPod's volume caches goes out before the unmount, which then has less to do; a
// failure here is not one: the unmount writes it out all the same.
void WriteOutCache(const std::string& root) {
    if (const platform::posix::UniqueFd folder(
            ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        folder)
        ::syncfs(folder.get());
}

} // namespace

void EjectVolume(const std::string& root) {
    const Udisks udisks(root);
    const QString device = udisks.DeviceMountedAtRoot();
    WriteOutCache(root);
    udisks.Unmount(device);
    udisks.PowerOff(device);
}

} // namespace devices
