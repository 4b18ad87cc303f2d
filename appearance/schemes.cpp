// The colour schemes: the current scheme's name, the exact-match rule and the pictures
// that every skinned window shows.

#include "appearance/appearance.h"

#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace appearance {

std::string CurrentScheme = "Green";

std::string MatchScheme(const std::string& name) {
    // Letter case counts: "green" names no scheme.
    for (std::string_view scheme : {"Pink", "Green", "Blue", "Silver"})
        if (name == scheme)
            return std::string(scheme);
    return {};
}

void ApplyScheme(QWidget& window, QLabel& target, const QString& holderSuffix) {
    const std::string scheme = MatchScheme(CurrentScheme);
    if (scheme.empty())
        return;
    const QString holderName = QString::fromStdString(scheme) + holderSuffix;
    auto* holder = window.findChild<QLabel*>(holderName);
    if (!holder || holder == &target)
        return;
    // The pixmap is implicitly shared: the target gets its own copy on any change.
    target.setPixmap(HolderPicture(*holder));
}

QPixmap HolderPicture(QLabel& holder) {
    QPixmap picture = holder.pixmap();
    if (!picture.isNull())
        return picture;
    const QString file = holder.property(kPictureProperty).toString();
    if (file.isEmpty())
        return picture;
    picture = QPixmap(file);
    holder.setPixmap(picture);
    return picture;
}

void ApplyScheme(QWidget& window, QLabel& target) {
    ApplyScheme(window, target, QString());
}

} // namespace appearance
