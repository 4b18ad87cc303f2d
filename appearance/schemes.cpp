// The colour schemes: the exact-match rule and the pictures that every skinned window shows.

#include "appearance/appearance.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QResource>
#include <QString>
#include <QWidget>
#include <cmath>
#include <cstring>

namespace appearance {

std::string MatchScheme(const std::string& name) {
    // Letter case counts: "green" names no scheme.
    for (std::string_view scheme : kSchemeNames)
        if (name == scheme)
            return std::string(scheme);
    return {};
}

void ApplyScheme(const SchemeChoice& chosen, QWidget& window, QLabel& target,
                 const QString& holderSuffix) {
    const std::string scheme = MatchScheme(chosen.name);
    if (scheme.empty())
        return;
    const QString holderName = QString::fromStdString(scheme) + holderSuffix;
    auto* holder = window.findChild<QLabel*>(holderName);
    if (!holder || holder == &target)
        return;
    // The pixmap is implicitly shared: the target gets its own copy on any change.
    target.setPixmap(HolderPicture(*holder, target.devicePixelRatio()));
    // FollowScale picks the holder's picture again when the window changes screens.
    target.setProperty(kShownHolderProperty, holderName);
}

namespace {

// The picture of a resource file as the build decoded it (under /decoded/, see
// resources/CMakeLists.txt); null when there is none. Its pixels are the program's own
// read-only data: nothing is decoded or copied.
QImage DecodedPicture(const QString& file) {
    if (!file.startsWith(QLatin1String(":/")))
        return QImage();
    const QResource decoded(QLatin1String(":/decoded/") + file.mid(2));
    constexpr qint64 kHeader = 16;
    if (!decoded.isValid() || decoded.compressionAlgorithm() != QResource::NoCompression ||
        decoded.size() < kHeader || std::memcmp(decoded.data(), "KFRGB32", 8) != 0)
        return QImage();
    const uchar* data = decoded.data();
    const auto number = [data](int at) {
        return static_cast<qint64>(data[at]) | static_cast<qint64>(data[at + 1]) << 8 |
               static_cast<qint64>(data[at + 2]) << 16 | static_cast<qint64>(data[at + 3]) << 24;
    };
    const qint64 width = number(8), height = number(12);
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
        decoded.size() != kHeader + width * height * 4)
        return QImage();
    return QImage(data + kHeader, static_cast<int>(width), static_cast<int>(height),
                  static_cast<qsizetype>(width * 4), QImage::Format_RGB32);
}

} // namespace

const PictureScale& PictureScaleFor(double devicePixelRatio) {
    for (const PictureScale& scale : kPictureScales)
        if (scale.ratio >= devicePixelRatio - 0.01)
            return scale;
    return kPictureScales.back();
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const PictureScale& scale : kPictureScales) {
        const int side = static_cast<int>(std::lround(48 * scale.ratio));
        icon.addFile(ScaledPictureFile(QStringLiteral(":/pictures/Icon.png"), scale),
                     QSize(side, side));
    }
    return icon;
}

QString ScaledPictureFile(const QString& file, const PictureScale& scale) {
    const QString suffix =
        QString::fromLatin1(scale.suffix.data(), static_cast<qsizetype>(scale.suffix.size()));
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? file + suffix : file.left(dot) + suffix + file.mid(dot);
}

QPixmap HolderPicture(QLabel& holder, double devicePixelRatio) {
    const PictureScale& scale = PictureScaleFor(devicePixelRatio);
    QPixmap picture = holder.pixmap();
    if (!picture.isNull() && picture.devicePixelRatio() == scale.ratio)
        return picture;
    const QString file = holder.property(kPictureProperty).toString();
    if (file.isEmpty())
        return picture;
    // Only the 1x pictures are kept decoded.
    const QImage decoded = scale.ratio == 1 ? DecodedPicture(file) : QImage();
    picture = decoded.isNull() ? QPixmap(ScaledPictureFile(file, scale))
                               : QPixmap::fromImage(decoded);
    picture.setDevicePixelRatio(scale.ratio);
    holder.setPixmap(picture);
    return picture;
}

void ApplyScheme(const SchemeChoice& scheme, QWidget& window, QLabel& target) {
    ApplyScheme(scheme, window, target, QString());
}

} // namespace appearance
