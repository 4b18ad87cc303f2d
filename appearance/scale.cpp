// A window kept crisp at the device pixel ratio of its screen (FollowScale in appearance.h).

#include "appearance/appearance.h"

#include <QEvent>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace appearance {
namespace {

// A control's font as its layout names it, kept while it is drawn in another face.
constexpr char kLayoutFontProperty[] = "layoutFont";

const QString& Tahoma() {
    static const QString family = QStringLiteral("Tahoma");
    return family;
}

// The width of a face's "l", a bare stem, at a size where no bitmap stands in for outlines.
double StemWidth(const QString& family, bool bold) {
    QFont font(family);
    font.setPixelSize(100);
    font.setBold(bold);
    const QRawFont raw = QRawFont::fromFont(font);
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("l"));
    if (!raw.isValid() || glyphs.size() != 1)
        return 0;
    return raw.pathForGlyph(glyphs.front()).boundingRect().width();
}

// Whether a face's bold outlines are bold: their stems clearly thicker than the regular ones'.
bool HasBoldOutlines(const QString& family) {
    static QHash<QString, bool> known;
    if (const auto found = known.constFind(family); found != known.constEnd())
        return *found;
    const double regular = StemWidth(family, false);
    const bool bold = regular > 0 && StemWidth(family, true) > regular * 1.25;
    known.insert(family, bold);
    return bold;
}

// The face bold Tahoma controls are drawn in where there are no bitmaps: Tahoma itself when
// its bold outlines are bold (Windows' own), else the face Wine's Tahoma outlines come from.
// Empty when none has.
const QString& BoldOutlineFamily() {
    static const QString family = [] {
        for (const QString& candidate :
             {Tahoma(), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")})
            if (HasBoldOutlines(candidate))
                return candidate;
        return QString();
    }();
    return family;
}

bool IsBoldTahoma(const QFont& font) {
    return font.bold() && font.families().value(0, font.family()) == Tahoma();
}

void FitFonts(QWidget& window, bool bitmaps) {
    QFont windowFont = window.font();
    windowFont.setStyleStrategy(bitmaps ? QFont::NoAntialias : QFont::PreferAntialias);
    // Hinting fits outlines to the 11-pixel grid, not the screen's: at 1.5 the letters would
    // sit unevenly.
    windowFont.setHintingPreference(bitmaps ? QFont::PreferFullHinting : QFont::PreferNoHinting);
    if (windowFont != window.font())
        window.setFont(windowFont);

    for (QWidget* control : window.findChildren<QWidget*>()) {
        const QVariant kept = control->property(kLayoutFontProperty);
        if (bitmaps) {
            // Back to the layout's own face; nothing to look up at the most common ratio.
            if (kept.isValid())
                control->setFont(kept.value<QFont>());
            continue;
        }
        const QFont layout = kept.isValid() ? kept.value<QFont>() : control->font();
        if (!IsBoldTahoma(layout))
            continue;
        const QString& outline = BoldOutlineFamily();
        if (outline.isEmpty() || outline == Tahoma())
            continue;
        if (!kept.isValid())
            control->setProperty(kLayoutFontProperty, layout);
        QFont font = layout;
        font.setFamilies({outline});
        control->setFont(font);
    }
}

void FitPictures(QWidget& window, double ratio) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        const QString holderName = label->property(kShownHolderProperty).toString();
        if (!holderName.isEmpty()) {
            if (auto* holder = window.findChild<QLabel*>(holderName))
                label->setPixmap(HolderPicture(*holder, ratio));
        } else if (!label->pixmap().isNull() && label->property(kPictureProperty).isValid() &&
                   label->isVisibleTo(&window)) {
            // A picture of its own (the About window's icon): shown, so picked again.
            label->setPixmap(HolderPicture(*label, ratio));
        }
    }
}

void FitToScale(QWidget& window) {
    const double ratio = window.devicePixelRatio();
    FitFonts(window, ratio == 1);
    FitPictures(window, ratio);
}

class ScaleFollower : public QObject {
public:
    static constexpr char kName[] = "scaleFollower";

    explicit ScaleFollower(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(kName);
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sent when the window's screen changes, and with it its device pixel ratio.
        if (watched == &window_ && event->type() == QEvent::ScreenChangeInternal)
            FitToScale(window_);
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

void FollowScale(QWidget& window) {
    if (window.findChild<QObject*>(QLatin1String(ScaleFollower::kName),
                                   Qt::FindDirectChildrenOnly) == nullptr)
        new ScaleFollower(window);
    FitToScale(window);
}

} // namespace appearance
