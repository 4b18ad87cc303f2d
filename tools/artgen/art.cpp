/*
 * Paints the skin pictures and icons of a small contacts program in code, using QPainter, so a
 * colour scheme or screen scale needs no artwork files. palette() turns a scheme name into a set
 * of colours, and the draw functions for the windows take that set, paint back to front on a
 * 16-bit canvas and end with dither(), which returns an opaque 8-bit image. drawIcon() goes its
 * own way: it uses the Green colours on a transparent 8-bit image and is not dithered. Coordinates
 * are window pixels, and the image's device pixel ratio maps them to real ones. The shared state
 * is the font family, which has to be set before a picture with text is drawn.
 */
#include "tools/artgen/art.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace artgen {
namespace {

// Read by font() on each call. It is a plain global without a lock, so it must not be changed
// while another thread is drawing.
QString g_family = QStringLiteral("DejaVu Sans");

// The list box lies exactly over this part of the body (window 67,90 less the body's 24,56).
const QRect kScreen(43, 34, 125, 95);
// The five buttons form a cross around the Exit button's centre.
const QPointF kWheelCentre(104.5, 258.5);
const QColor kListColour(209, 218, 233);

// Blends channel by channel, alpha included: t = 0 gives a and t = 1 gives b, and callers keep t
// between them. For example, Green's base (112, 188, 66) mixed 0.55 towards white is about (191,
// 225, 170). Working in floating point keeps fractions of an 8-bit step, which the 16-bit canvas
// can hold.
QColor mix(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    QColor c;
    c.setRgbF(static_cast<float>(lerp(a.redF(), b.redF())),
              static_cast<float>(lerp(a.greenF(), b.greenF())),
              static_cast<float>(lerp(a.blueF(), b.blueF())),
              static_cast<float>(lerp(a.alphaF(), b.alphaF())));
    return c;
}

// The colour is taken by value, so a palette entry passed in stays unchanged. The alpha is
// replaced, not multiplied, and runs from 0 to 255.
QColor alpha(QColor c, int a) {
    c.setAlpha(a);
    return c;
}

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// Pictures are painted with 16 bits per channel and dithered down to 8 at the end, so the
// long soft gradients don't band. A picture for a screen of `scale` device pixels to the
// window's pixel has that many more pixels, and the painter draws the same geometry into it.
QImage canvas(int w, int h, double scale) {
    // Rounding up keeps a fractional scale from cutting off the last row or column: 257 pixels at
    // 1.25 are 321.25, so the image gets 322.
    QImage image(static_cast<int>(std::ceil(w * scale)), static_cast<int>(std::ceil(h * scale)),
                 QImage::Format_RGBA64_Premultiplied);
    // This has to be set before a painter is opened on the image, because the painter takes its
    // scaling from it.
    image.setDevicePixelRatio(scale);
    // White is also what remains visible wherever a picture paints nothing, such as outside the
    // rounded corners of the body in drawMain().
    image.fill(Qt::white);
    return image;
}

// Reduces 16 bits to 8 by adding noise of less than half a step before rounding. A value that
// falls exactly on an 8-bit step is unchanged, so plain white stays 255, while 100.5 comes out as
// 100 about as often as 101, and the eye averages the two. The generator is seeded with noiseKey,
// so drawing the same picture again repeats the same noise.
QImage dither(const QImage& image, unsigned noiseKey) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.setDevicePixelRatio(image.devicePixelRatio());
    std::mt19937 rng(noiseKey);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgba64 px = in[x].unpremultiplied();
            auto channel = [&](quint16 v) {
                const double noise = (uni(rng) - uni(rng)) * 0.5; // triangular, +-0.5 LSB
                // 65535 / 257 is exactly 255, so the full 16-bit range maps onto the full 8-bit
                // range. The clamp is a guard for the two ends, where noise is added to 0 or 255.
                return std::clamp(static_cast<int>(std::lround(v / 257.0 + noise)), 0, 255);
            };
            // Separate statements fix the order in which the channels draw from the generator. As
            // arguments of qRgb() they could be evaluated in any order, and the noise would then
            // depend on the compiler.
            const int r = channel(px.red());
            const int g = channel(px.green());
            const int b = channel(px.blue());
            line[x] = qRgb(r, g, b);
        }
    }
    return out;
}

// Render hints belong to one painter and are not inherited, so a newly opened painter needs this
// call before it draws shapes or text.
void begin(QPainter& g) {
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::TextAntialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
}

QFont font(double pixels, bool bold, double spacing = 0) {
    QFont f(g_family);
    // A pixel size is independent of the screen's DPI setting, so text keeps its place in the
    // fixed layout. It counts in window pixels and therefore grows with the picture's scale.
    // Fractions are rounded, since Qt takes whole pixel sizes here.
    f.setPixelSize(static_cast<int>(std::lround(pixels)));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferVerticalHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// Three box blurs approximate a Gaussian closely enough for shadows and glows.
void blur(QImage& image, int radius) {
    // A radius of 0 would average each pixel with itself, so the image is left as it is.
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> acc(static_cast<size_t>(std::max(w, h)) * 4);
    // Blurs along one direction with a running sum: the window holds 2 * radius + 1 pixels, and
    // moving it one step needs one subtraction and one addition, so the cost per pixel does not
    // grow with the radius. Pixels are accessed as QRgb, so the image must have a 32-bit format.
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(l))[i]
                                  : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
            };
            // The line is copied first because the results overwrite it, while the running sum
            // still has to subtract original values from behind the current position.
            std::vector<QRgb> src(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                src[static_cast<size_t>(i)] = at(i);
            int s[4] = {0, 0, 0, 0};
            // Positions outside the image add nothing, yet the divisor stays the full window size,
            // so they count as transparent. With radius 2, the first pixel of a fully opaque line
            // gets 255 * 3 / 5 = 153.
            auto add = [&](int i, int sign) {
                if (i < 0 || i >= n)
                    return;
                const QRgb c = src[static_cast<size_t>(i)];
                s[0] += sign * qAlpha(c);
                s[1] += sign * qRed(c);
                s[2] += sign * qGreen(c);
                s[3] += sign * qBlue(c);
            };
            for (int i = -radius; i <= radius; ++i)
                add(i, 1);
            const int count = 2 * radius + 1;
            for (int i = 0; i < n; ++i) {
                // In a premultiplied image no colour channel exceeds alpha. Dividing all four sums
                // by the same count and rounding down keeps it that way.
                at(i) = qRgba(s[1] / count, s[2] / count, s[3] / count, s[0] / count);
                // The window now covers i - radius to i + radius. Dropping the first and adding i
                // + radius + 1 centres it on i + 1 for the next round.
                add(i - radius, -1);
                add(i + radius + 1, 1);
            }
        }
    };
    // Each round can spread colour by radius pixels in both directions, so after three it reaches
    // up to 3 * radius. softShadow() sizes its margin from this.
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

// Paints the path in one colour on a separate transparent image, blurs that and draws it shifted
// by offset. It must be called before the shape itself is filled, since the shadow would otherwise
// lie on top of it.
void softShadow(QPainter& g, const QPainterPath& path, QPointF offset, int radius,
                const QColor& colour) {
    // Room for the full reach of the three blur rounds plus two pixels to spare: radius 2 gives 8.
    // With a smaller margin the shadow would end in a visible straight edge.
    const int pad = radius * 3 + 2;
    const QRect box = path.boundingRect().toAlignedRect().adjusted(-pad, -pad, pad, pad);
    // Blurred at the picture's own resolution, so the shadow is as soft at every scale.
    const double scale = g.device()->devicePixelRatio();
    QImage shadow((QSizeF(box.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    shadow.setDevicePixelRatio(scale);
    shadow.fill(Qt::transparent);
    {
        // The inner block ends this painter before blur() works directly on the pixels.
        QPainter s(&shadow);
        begin(s);
        // Moves the padded box to the origin of the small image. Drawing the result at
        // box.topLeft() below undoes the shift.
        s.translate(-box.topLeft());
        s.fillPath(path, colour);
    }
    // The blur counts real pixels, so the radius is scaled too: 2 at a scale of 1.5 becomes 3.
    blur(shadow, static_cast<int>(std::lround(radius * scale)));
    g.drawImage(QPointF(box.topLeft()) + offset, shadow);
}

// Fine grain, as on bead-blasted anodised aluminium, inside `path`.
void grain(QImage& image, const QPainterPath& path, double amount, unsigned noiseKey) {
    // The mask holds how much of each pixel the path covers, from 0 to 255. Grain is weighted by
    // it, so it fades out across the antialiased edge instead of stopping in steps.
    QImage mask(image.size(), QImage::Format_Grayscale8);
    mask.setDevicePixelRatio(image.devicePixelRatio());
    mask.fill(0);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.fillPath(path, kWhite);
    }
    std::mt19937 rng(noiseKey);
    std::normal_distribution<double> pixel(0.0, 1.0);
    for (int y = 0; y < image.height(); ++y) {
        // One value shared by the whole row, mixed below with a separate value for each pixel.
        const double row = pixel(rng) * 0.35; // faint horizontal streaks
        // Pixels are read as 16-bit RGBA, so the image must come from canvas() or have the same
        // format, and no painter should be active on it.
        auto* line = reinterpret_cast<QRgba64*>(image.scanLine(y));
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // The random value is drawn before the mask is tested, so pixels outside the path use
            // up numbers as well and the pattern inside does not depend on the path's shape.
            const double n = (pixel(rng) * 0.65 + row) * amount * (m[x] / 255.0);
            if (m[x] == 0)
                continue;
            // The same n goes to all three channels, so the grain alters brightness without adding
            // coloured specks. At an amount of 0.012, n for a deviation of 1 is about 786 of
            // 65535, or three 8-bit steps. The clamp stops bright or dark pixels from wrapping
            // round in the 16-bit type.
            auto adjust = [n](quint16 v) {
                return static_cast<quint16>(std::clamp(v + n * 65535.0, 0.0, 65535.0));
            };
            QRgba64 px = line[x];
            px.setRed(adjust(px.red()));
            px.setGreen(adjust(px.green()));
            px.setBlue(adjust(px.blue()));
            line[x] = px;
        }
    }
}

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath circle(QPointF c, double r) {
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}

// Text with a one-pixel light edge below it, as if pressed into the surface.
void engrave(QPainter& g, const QRectF& box, int flags, const QString& text, const QFont& f,
             const QColor& ink, const QColor& edge) {
    // The light copy goes down first so that the ink covers all of it but the lower rim. The
    // painter keeps this font and the ink pen afterwards.
    g.setFont(f);
    g.setPen(edge);
    g.drawText(box.translated(0, 1), flags, text);
    g.setPen(ink);
    g.drawText(box, flags, text);
}

// Thin rule that fades in and out at its ends.
void fadingRule(QPainter& g, double x1, double x2, double y, const QColor& colour) {
    // The colour has full strength between 18% and 82% of the length. The header's rule from 4 to
    // 253 is therefore solid from about 49 to 208 and fades on both sides.
    QLinearGradient lg(x1, 0, x2, 0);
    lg.setStops({{0, alpha(colour, 0)}, {0.18, colour}, {0.82, colour}, {1, alpha(colour, 0)}});
    g.fillRect(QRectF(x1, y, x2 - x1, 1), lg);
}

// Window frame: the skinned windows have no border of their own.
// Four one-pixel edges inside the size; at a scale they are that many device pixels wide and
// stay inside too (a scaled pen would spill half of the far edges outside).
void frame(QPainter& g, const QSize& size, const QColor& colour, bool bottom = true) {
    const int w = size.width();
    const int h = size.height();
    // The edges overlap in the corners, which goes unnoticed only with an opaque colour; a
    // translucent one would be darker there. Callers draw the frame last so that nothing covers
    // it.
    g.fillRect(QRect(0, 0, w, 1), colour);
    if (bottom)
        g.fillRect(QRect(0, h - 1, w, 1), colour);
    g.fillRect(QRect(0, 0, 1, h), colour);
    g.fillRect(QRect(w - 1, 0, 1, h), colour);
}

// A head and a pair of shoulders in proportion to the box. The head spans 12% to 54% of the height
// and the shoulders start at 60%, which leaves a narrow gap for the neck. The shoulder ellipse is
// centred below the box, and the clip keeps just its upper part.
void personGlyph(QPainter& g, const QRectF& box, const QColor& colour) {
    const double w = box.width();
    const double h = box.height();
    QPainterPath person;
    person.addEllipse(QPointF(box.center().x(), box.top() + h * 0.33), w * 0.19, h * 0.21);
    QPainterPath shoulders;
    shoulders.addEllipse(QPointF(box.center().x(), box.top() + h * 1.02), w * 0.36, h * 0.42);
    person = person.united(shoulders);
    g.save();
    g.setClipRect(box);
    g.fillPath(person, colour);
    g.restore();
}

// A small player seen from the front, crossed out in the No iPod picture.
void drawPlayer(QPainter& g, const QRectF& r, const Palette& p) {
    // All measures derive from the width and height of r, with lower limits where a thin line
    // would otherwise vanish: for a width of 34, w / 40 is 0.85, so the outline is drawn 1 wide.
    const double w = r.width();
    const double h = r.height();
    const QPainterPath body = rounded(r, w * 0.2);
    QLinearGradient side(r.left(), 0, r.right(), 0);
    side.setStops({{0, mix(p.base, p.dark, 0.55)},
                   {0.12, p.base},
                   {0.38, mix(p.base, p.light, 0.65)},
                   {0.7, p.base},
                   {1, mix(p.base, p.dark, 0.6)}});
    g.fillPath(body, side);
    QLinearGradient top(0, r.top(), 0, r.bottom());
    top.setStops({{0, alpha(kWhite, 70)}, {0.25, alpha(kWhite, 0)}, {1, alpha(kBlack, 30)}});
    g.fillPath(body, top);
    g.setPen(QPen(alpha(mix(p.dark, kBlack, 0.35), 220), std::max(1.0, w / 40)));
    g.setBrush(Qt::NoBrush);
    g.drawPath(body);

    const QRectF bezel(r.left() + w * 0.13, r.top() + h * 0.085, w * 0.74, h * 0.34);
    QLinearGradient glass(0, bezel.top(), 0, bezel.bottom());
    glass.setStops({{0, QColor(70, 74, 80)}, {1, QColor(24, 26, 30)}});
    g.fillPath(rounded(bezel, w * 0.06), glass);
    const double inset = std::max(1.5, w * 0.06);
    const QRectF lcd = bezel.adjusted(inset, inset, -inset, -inset);
    QLinearGradient lcdFill(0, lcd.top(), 0, lcd.bottom());
    lcdFill.setStops({{0, mix(kListColour, kWhite, 0.45)}, {1, kListColour}});
    g.fillRect(lcd, lcdFill);

    // The wheel has to stay clear of the screen above it. In a 34 by 60 box it reaches from about
    // 31 to 55 below the top, while the bezel ends at 25.5.
    const QPointF centre(r.center().x(), r.top() + h * 0.715);
    const double wheel = w * 0.35;
    // The groove runs from dark to light and the face from light to dark. As the groove is
    // slightly larger, a thin rim of it remains visible and makes the wheel look set into the
    // body.
    QLinearGradient groove(0, centre.y() - wheel, 0, centre.y() + wheel);
    groove.setStops({{0, mix(p.base, p.dark, 0.7)}, {1, mix(p.base, kWhite, 0.6)}});
    g.fillPath(circle(centre, wheel + std::max(0.8, w * 0.025)), groove);
    QLinearGradient face(0, centre.y() - wheel, 0, centre.y() + wheel);
    face.setStops({{0, mix(p.base, kWhite, 0.45)}, {1, mix(p.base, p.dark, 0.1)}});
    g.fillPath(circle(centre, wheel), face);
    const double button = wheel * 0.36;
    QLinearGradient disc(0, centre.y() - button, 0, centre.y() + button);
    disc.setStops({{0, mix(p.base, p.dark, 0.25)}, {1, mix(p.base, kWhite, 0.3)}});
    g.fillPath(circle(centre, button), disc);
}

// An address card: the Add and View pictures' symbol.
void drawCard(QPainter& g, const QRectF& r, const Palette& p, bool viewing) {
    // The inner positions are fixed distances from the edges of r, not proportions, so they suit a
    // card of about the size drawContact() uses, 52 by 38.
    const QPainterPath card = rounded(r, 4.5);
    softShadow(g, card, QPointF(0, 1.5), 2, alpha(kBlack, 90));
    QLinearGradient paper(0, r.top(), 0, r.bottom());
    paper.setStops({{0, kWhite}, {1, QColor(238, 240, 243)}});
    g.fillPath(card, paper);
    g.save();
    // The clip cuts the square corners of the strip to the card's round ones. It must be lifted
    // again before the badge is drawn, because the badge hangs over the card's edge.
    g.setClipPath(card);
    QLinearGradient strip(0, r.top(), 0, r.top() + 9);
    strip.setStops({{0, mix(p.base, p.light, 0.4)}, {1, p.base}});
    g.fillRect(QRectF(r.left(), r.top(), r.width(), 9), strip);
    g.restore();
    g.setPen(QPen(alpha(mix(p.dark, kBlack, 0.3), 200), 1));
    g.setBrush(Qt::NoBrush);
    // Half a pixel inwards puts the one-pixel line wholly inside the card instead of half outside.
    // The radius shrinks by the same half, so both curves stay parallel.
    g.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 4));

    const QRectF photo(r.left() + 5, r.top() + 13, 17, 20);
    g.fillPath(rounded(photo, 2), mix(p.tint, kWhite, 0.2));
    personGlyph(g, photo.adjusted(1, 2, -1, 0), p.ink);
    g.setPen(QPen(alpha(p.ink, 120), 1));
    g.drawPath(rounded(photo.adjusted(0.5, 0.5, -0.5, -0.5), 2));
    // The text lines take what is left between the photo and a margin of 6. On a card 52 wide that
    // is 52 - 22 - 4 - 6 = 20, and the last line is cut to 60%, or 12, like the end of a
    // paragraph.
    const double x = photo.right() + 4;
    const QColor lineColour(150, 156, 164);
    g.fillRect(QRectF(x, r.top() + 15, r.right() - x - 6, 2.5), mix(p.dark, kBlack, 0.2));
    for (int i = 0; i < 3; ++i)
        g.fillRect(QRectF(x, r.top() + 21 + i * 5, (r.right() - x - 6) * (i == 2 ? 0.6 : 1), 2),
                   lineColour);

    // Badge: plus for adding, a magnifier for viewing.
    const QPointF c(r.right() - 1, r.bottom() - 1);
    const double br = 9;
    softShadow(g, circle(c, br), QPointF(0, 1), 1, alpha(kBlack, 80));
    QLinearGradient badge(0, c.y() - br, 0, c.y() + br);
    badge.setStops({{0, mix(p.ink, kWhite, 0.25)}, {1, mix(p.ink, kBlack, 0.15)}});
    g.fillPath(circle(c, br), badge);
    g.setPen(QPen(kWhite, 1.3));
    // The radius is reduced by half the pen width of 1.3, so the white ring ends flush with the
    // disc.
    g.drawEllipse(c, br - 0.65, br - 0.65);
    if (viewing) {
        g.setPen(QPen(kWhite, 1.8, Qt::SolidLine, Qt::RoundCap));
        g.drawEllipse(c + QPointF(-1.3, -1.3), 3.3, 3.3);
        // The handle starts about 3.5 from the lens centre, just outside its radius of 3.3, so the
        // two join without the handle running into the lens.
        g.drawLine(c + QPointF(1.2, 1.2), c + QPointF(4.0, 4.0));
    } else {
        g.setPen(Qt::NoPen);
        g.fillRect(QRectF(c.x() - 4.5, c.y() - 1, 9, 2), kWhite);
        g.fillRect(QRectF(c.x() - 1, c.y() - 4.5, 2, 9), kWhite);
    }
}

// The icon drawn into a 48-unit box; the banner and the No iPod picture use the scheme's
// colours, the program's own icon the default Green.
void drawIconInto(QPainter& g, const QRectF& box, const Palette& p) {
    // The shift and scale below apply to everything in the icon, so they are saved here and undone
    // at the end, leaving the caller's coordinates intact.
    g.save();
    g.translate(box.topLeft());
    g.scale(box.width() / 48.0, box.height() / 48.0);
    // Edges sit on whole pixels of the 48-pixel grid so the icon is sharp at its own size.
    const QRectF r(11, 1, 26, 46);
    const QPainterPath body = rounded(r, 6);
    softShadow(g, body, QPointF(0.5, 0.5), 1, alpha(kBlack, 60));
    QLinearGradient side(r.left(), 0, r.right(), 0);
    side.setStops({{0, mix(p.base, p.dark, 0.5)},
                   {0.15, p.base},
                   {0.4, mix(p.base, p.light, 0.6)},
                   {0.72, p.base},
                   {1, mix(p.base, p.dark, 0.6)}});
    g.fillPath(body, side);
    QLinearGradient top(0, r.top(), 0, r.bottom());
    top.setStops({{0, alpha(kWhite, 80)}, {0.2, alpha(kWhite, 0)}, {1, alpha(kBlack, 30)}});
    g.fillPath(body, top);
    g.setPen(QPen(mix(p.dark, kBlack, 0.3), 1));
    g.setBrush(Qt::NoBrush);
    // The body begins at 11, so this line is centred on 11.5 and fills exactly the pixel from 11
    // to 12 at size 48. On the edge itself it would blur over two pixels.
    g.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 5.5));

    // Screen showing a contact: a person and three lines of text.
    const QRectF bezel(14, 5, 20, 17);
    QLinearGradient glass(0, bezel.top(), 0, bezel.bottom());
    glass.setStops({{0, QColor(74, 78, 86)}, {1, QColor(26, 28, 32)}});
    g.fillPath(rounded(bezel, 2), glass);
    const QRectF lcd(16, 7, 16, 13);
    QLinearGradient lcdFill(0, lcd.top(), 0, lcd.bottom());
    lcdFill.setStops({{0, mix(kListColour, kWhite, 0.6)}, {1, kListColour}});
    g.fillRect(lcd, lcdFill);
    const QColor ink = mix(p.dark, kBlack, 0.2);
    g.save();
    // The shoulder ellipse is centred on the display's lower edge at 20, and the clip removes the
    // half that would spill over the bezel.
    g.setClipRect(lcd);
    g.fillPath(circle(QPointF(20.5, 11.5), 2.5), ink);
    QPainterPath shoulders;
    shoulders.addEllipse(QPointF(20.5, 20), 4.5, 4);
    g.fillPath(shoulders, ink);
    g.restore();
    g.fillRect(QRectF(25, 9, 5, 2), ink);
    g.fillRect(QRectF(25, 13, 5, 1), alpha(ink, 170));
    g.fillRect(QRectF(25, 16, 4, 1), alpha(ink, 170));

    // Click wheel with its centre button.
    const QPointF c(24, 34);
    QLinearGradient groove(0, c.y() - 10, 0, c.y() + 10);
    groove.setStops({{0, mix(p.base, p.dark, 0.8)}, {1, mix(p.base, kWhite, 0.55)}});
    g.fillPath(circle(c, 9.5), groove);
    QLinearGradient face(0, c.y() - 9, 0, c.y() + 9);
    face.setStops({{0, mix(p.base, kWhite, 0.5)}, {1, mix(p.base, kWhite, 0.1)}});
    g.fillPath(circle(c, 8.5), face);
    QLinearGradient disc(0, c.y() - 3, 0, c.y() + 3);
    disc.setStops({{0, mix(p.base, p.dark, 0.45)}, {1, mix(p.base, kWhite, 0.2)}});
    g.fillPath(circle(c, 3.5), disc);
    g.restore();
}

} // namespace

// Takes effect for text drawn from now on; finished pictures keep the old font. If the family is
// not installed, Qt silently substitutes another one, and text widths may differ.
void setArtFamily(const QString& family) {
    g_family = family;
}

// The name is compared exactly, including case, so "blue" is rejected like any other unknown name,
// with an exception rather than a default. drawIcon() asks for "Green" by name, so that entry has
// to remain.
Palette palette(const QString& scheme) {
    Palette p;
    p.name = scheme;
    if (scheme == QLatin1String("Blue")) {
        p.base = QColor(70, 136, 222);
        p.light = QColor(168, 205, 248);
        p.dark = QColor(24, 72, 148);
        p.ink = QColor(28, 92, 188);
    } else if (scheme == QLatin1String("Pink")) {
        p.base = QColor(232, 110, 168);
        p.light = QColor(250, 196, 222);
        p.dark = QColor(160, 40, 100);
        p.ink = QColor(200, 52, 124);
    } else if (scheme == QLatin1String("Green")) {
        p.base = QColor(112, 188, 66);
        p.light = QColor(196, 236, 160);
        p.dark = QColor(52, 118, 26);
        p.ink = QColor(58, 138, 30);
    } else if (scheme == QLatin1String("Silver")) {
        p.base = QColor(186, 191, 198);
        p.light = QColor(244, 246, 248);
        p.dark = QColor(106, 114, 124);
        p.ink = QColor(88, 96, 108);
    } else {
        throw std::invalid_argument("unknown scheme " + scheme.toStdString());
    }
    // Derived after the branches, so a new scheme needs just its four base colours.
    p.tint = mix(p.base, kWhite, 0.55);
    return p;
}

// Works in three stages: the bare body is painted and its painter closed, grain() roughens the
// pixels, and a second painter adds the parts on top. The order keeps the grain on the metal;
// applied later it would also speckle the glass, the list area and the lettering.
QImage drawMain(const Palette& p, double scale) {
    QImage image = canvas(210, 422, scale);
    // Half-pixel coordinates centre the one-pixel outline on whole pixels at scale 1: a line at
    // 3.5 covers the pixel from 3 to 4.
    const QRectF outline(3.5, 4.5, 203, 415);
    const QPainterPath body = rounded(outline, 21);
    {
        QPainter g(&image);
        begin(g);
        softShadow(g, body, QPointF(0, 1.5), 2, alpha(kBlack, 80));
        // Rounded sides: darker at the edges, a broad highlight left of the middle.
        QLinearGradient side(outline.left(), 0, outline.right(), 0);
        side.setStops({{0, mix(p.base, p.dark, 0.75)},
                       {0.04, mix(p.base, p.dark, 0.2)},
                       {0.1, p.base},
                       {0.33, mix(p.base, p.light, 0.45)},
                       {0.6, p.base},
                       {0.9, mix(p.base, p.dark, 0.18)},
                       {0.965, mix(p.base, p.dark, 0.45)},
                       {1, mix(p.base, p.dark, 0.85)}});
        g.fillPath(body, side);
        QLinearGradient light(0, outline.top(), 0, outline.bottom());
        light.setStops({{0, alpha(kWhite, 90)},
                        {0.1, alpha(kWhite, 0)},
                        {0.8, alpha(kBlack, 0)},
                        {1, alpha(kBlack, 40)}});
        g.fillPath(body, light);
    }
    grain(image, body, 0.012, 7);

    QPainter g(&image);
    begin(g);
    g.setPen(QPen(alpha(mix(p.dark, kBlack, 0.4), 230), 1));
    g.setBrush(Qt::NoBrush);
    g.drawPath(body);
    g.setPen(QPen(alpha(kWhite, 80), 1));
    g.drawPath(rounded(outline.adjusted(1, 1, -1, -1), 20));

    // Screen: dark glass set into the body, the display itself exactly behind the list.
    const QRectF bezel = QRectF(kScreen).adjusted(-8, -8, 8, 8);
    const QPainterPath bezelPath = rounded(bezel, 8);
    // The light copy is shifted down and the dark one up, and the glass then covers both except
    // for a sliver at each end. Those slivers are the lit lower lip and the shaded upper lip of a
    // recess. The settings plate further down is built the same way.
    g.fillPath(bezelPath.translated(0, 1), alpha(kWhite, 120));
    g.fillPath(bezelPath.translated(0, -0.7), alpha(mix(p.dark, kBlack, 0.5), 130));
    QLinearGradient glass(0, bezel.top(), 0, bezel.bottom());
    glass.setStops({{0, QColor(66, 70, 77)}, {0.5, QColor(34, 36, 40)}, {1, QColor(28, 30, 34)}});
    g.fillPath(bezelPath, glass);
    {
        g.save();
        g.setClipPath(bezelPath);
        QPainterPath gloss;
        // The reflection fills the top of the glass down to a curve that falls from 16 below the
        // top on the right to 62 on the left. The clip keeps it inside the rounded corners.
        gloss.moveTo(bezel.topLeft());
        gloss.lineTo(bezel.right(), bezel.top());
        gloss.lineTo(bezel.right(), bezel.top() + 16);
        gloss.cubicTo(bezel.center().x() + 30, bezel.top() + 30, bezel.center().x() - 30,
                      bezel.top() + 46, bezel.left(), bezel.top() + 62);
        gloss.closeSubpath();
        QLinearGradient shine(0, bezel.top(), 0, bezel.top() + 60);
        shine.setStops({{0, alpha(kWhite, 46)}, {1, alpha(kWhite, 8)}});
        g.fillPath(gloss, shine);
        g.restore();
    }
    g.setPen(QPen(QColor(12, 13, 15), 1));
    g.drawPath(rounded(bezel.adjusted(0.5, 0.5, -0.5, -0.5), 7.5));
    // A dark line one pixel wide remains around the display, because the next fill covers kScreen
    // alone. That fill must keep to kScreen exactly, or a rim would show beside the list box.
    g.fillRect(QRectF(kScreen).adjusted(-1, -1, 1, 1), QColor(10, 11, 13));
    g.fillRect(kScreen, kListColour);

    // Click wheel around the cross of buttons, pressed slightly into the body.
    const double wheel = 81;
    QLinearGradient groove(0, kWheelCentre.y() - wheel, 0, kWheelCentre.y() + wheel);
    groove.setStops({{0, mix(p.base, p.dark, 0.75)},
                     {0.5, mix(p.base, p.dark, 0.35)},
                     {1, mix(p.base, kWhite, 0.7)}});
    g.fillPath(circle(kWheelCentre, wheel + 2), groove);
    QLinearGradient face(0, kWheelCentre.y() - wheel, 0, kWheelCentre.y() + wheel);
    face.setStops({{0, mix(p.base, kWhite, 0.32)},
                   {0.55, mix(p.base, kWhite, 0.14)},
                   {1, mix(p.base, p.dark, 0.12)}});
    g.fillPath(circle(kWheelCentre, wheel), face);
    QRadialGradient sheen(kWheelCentre + QPointF(-28, -40), wheel * 1.1);
    sheen.setStops({{0, alpha(kWhite, 70)}, {1, alpha(kWhite, 0)}});
    g.fillPath(circle(kWheelCentre, wheel), sheen);

    const QColor mark = alpha(mix(p.dark, kBlack, 0.2), 210);
    const QColor markEdge = alpha(kWhite, 110);
    engrave(g, QRectF(kWheelCentre.x() - 40, 182, 80, 14), Qt::AlignCenter, QStringLiteral("MENU"),
            font(9, true, 1.2), mark, markEdge);
    // Play/pause below the Remove button.
    const QPointF pp(kWheelCentre.x(), 327.5);
    // Does for shapes what engrave() does for text: the first pass draws the light edge one pixel
    // lower, the second the mark over it.
    for (int pass = 0; pass < 2; ++pass) {
        const QPointF d = pass == 0 ? QPointF(0, 1) : QPointF(0, 0);
        const QColor c = pass == 0 ? markEdge : mark;
        QPainterPath tri;
        tri.moveTo(pp + d + QPointF(-8, -4));
        tri.lineTo(pp + d + QPointF(-1.5, 0));
        tri.lineTo(pp + d + QPointF(-8, 4));
        tri.closeSubpath();
        g.fillPath(tri, c);
        g.fillRect(QRectF(pp.x() + 1.5, pp.y() - 4, 2, 8).translated(d), c);
        g.fillRect(QRectF(pp.x() + 5, pp.y() - 4, 2, 8).translated(d), c);
    }

    // Centre button disc behind Exit.
    const double button = 25.5;
    QLinearGradient ring(0, kWheelCentre.y() - button, 0, kWheelCentre.y() + button);
    ring.setStops({{0, mix(p.base, p.dark, 0.55)}, {1, mix(p.base, kWhite, 0.75)}});
    g.fillPath(circle(kWheelCentre, button + 1.5), ring);
    QLinearGradient disc(0, kWheelCentre.y() - button, 0, kWheelCentre.y() + button);
    disc.setStops({{0, mix(p.base, p.light, 0.35)}, {1, mix(p.base, p.dark, 0.15)}});
    g.fillPath(circle(kWheelCentre, button), disc);

    // Wordmark between the wheel and the settings plate.
    engrave(g, QRectF(0, 350, 210, 18), Qt::AlignCenter, QStringLiteral("kinfolio"),
            font(12, true, 1.5), alpha(mix(p.dark, kBlack, 0.1), 150), alpha(kWhite, 120));

    // A calm light plate for "Color Scheme:" and the combo box (window 40..222, 440..461).
    const QRectF plate(9.5, 377.5, 191, 33);
    const QPainterPath platePath = rounded(plate, 7);
    g.fillPath(platePath.translated(0, 1), alpha(kWhite, 140));
    g.fillPath(platePath.translated(0, -0.8), alpha(mix(p.dark, kBlack, 0.3), 120));
    QLinearGradient plateFill(0, plate.top(), 0, plate.bottom());
    plateFill.setStops({{0, mix(p.base, kWhite, 0.72)}, {1, mix(p.base, kWhite, 0.84)}});
    g.fillPath(platePath, plateFill);
    // The painter has to be finished before dither() reads the pixels.
    g.end();
    return dither(image, 11);
}

QImage drawHeader(const Palette& p, double scale) {
    QImage image = canvas(257, 57, scale);
    QPainter g(&image);
    begin(g);
    QLinearGradient ground(0, 0, 0, 57);
    ground.setStops({{0, kWhite}, {1, mix(p.base, kWhite, 0.86)}});
    g.fillRect(QRectF(0, 0, 257, 57), ground);
    // A large faint wheel at the right edge.
    const QPointF c(236, 30);
    g.setPen(QPen(alpha(p.base, 40), 10));
    g.setBrush(Qt::NoBrush);
    g.drawEllipse(c, 36, 36);
    g.fillPath(circle(c, 12), alpha(p.base, 32));
    QRadialGradient glow(QPointF(30, 28), 34);
    glow.setStops({{0, alpha(p.light, 150)}, {1, alpha(p.light, 0)}});
    g.fillRect(QRectF(0, 0, 80, 57), glow);

    // A box of exactly 48 at whole coordinates keeps the icon at scale 1 on its own pixel grid, so
    // its edges stay sharp.
    drawIconInto(g, QRectF(7, 4, 48, 48), p);

    QLinearGradient ink(0, 10, 0, 40);
    ink.setStops({{0, mix(p.ink, kWhite, 0.15)}, {1, mix(p.ink, kBlack, 0.12)}});
    g.setFont(font(27, true));
    g.setPen(alpha(kWhite, 255));
    // A point given to drawText() is the left end of the baseline, not the top of the letters. The
    // white copy one pixel lower must come first, as in engrave(), which is not used here because
    // the ink is a gradient.
    g.drawText(QPointF(61, 36 + 1), QStringLiteral("Kinfolio"));
    g.setPen(QPen(QBrush(ink), 1));
    g.drawText(QPointF(61, 36), QStringLiteral("Kinfolio"));
    g.setFont(font(11, true, 0.6));
    g.setPen(mix(p.ink, kBlack, 0.1));
    g.drawText(QPointF(63, 50), QStringLiteral("Version 0.1"));

    fadingRule(g, 4, 253, 54, alpha(p.base, 200));
    frame(g, QSize(257, 57), kBlack, false); // top, left and right edge of the window frame
    g.end();
    return dither(image, 21);
}

// Serves both contact windows: viewing selects the card's badge and the dither noise, and heading
// is drawn as given. It is neither wrapped nor shortened, so it has to fit between 80 and the
// right edge at 504.
QImage drawContact(const Palette& p, const QString& heading, bool viewing, double scale) {
    QImage image = canvas(504, 280, scale);
    QPainter g(&image);
    begin(g);
    // Band of colour behind the four rows of fields, fading to white above and below.
    QLinearGradient band(0, 48, 0, 272);
    band.setStops({{0, kWhite},
                   {0.17, mix(p.tint, kWhite, 0.25)},
                   {0.35, p.tint},
                   {0.65, p.tint},
                   {0.83, mix(p.tint, kWhite, 0.35)},
                   {1, kWhite}});
    g.fillRect(QRectF(0, 48, 504, 224), band);
    // Soft diagonal sheen across the band.
    QLinearGradient sheen(0, 0, 504, 280);
    sheen.setStops({{0, alpha(kWhite, 0)}, {0.5, alpha(kWhite, 55)}, {1, alpha(kWhite, 0)}});
    g.fillRect(QRectF(0, 48, 504, 224), sheen);

    // With its badge the card reaches to 76.5 across and 58.5 down, which just clears the heading
    // at 80 and the rule at 60.
    drawCard(g, QRectF(16.5, 12.5, 52, 38), p, viewing);
    QLinearGradient ink(0, 16, 0, 46);
    ink.setStops({{0, mix(p.ink, kWhite, 0.12)}, {1, mix(p.ink, kBlack, 0.15)}});
    g.setFont(font(25, true));
    g.setPen(kWhite);
    g.drawText(QPointF(80, 42 + 1), heading);
    g.setPen(QPen(QBrush(ink), 1));
    g.drawText(QPointF(80, 42), heading);
    fadingRule(g, 12, 492, 60, alpha(p.base, 190));
    fadingRule(g, 12, 492, 61, alpha(kWhite, 200));

    // Quiet wordmark in the empty corner right of the buttons.
    engrave(g, QRectF(340, 244, 150, 18), Qt::AlignRight | Qt::AlignVCenter,
            QStringLiteral("kinfolio"), font(12, true, 1.5), alpha(p.ink, 110), alpha(kWhite, 160));
    frame(g, QSize(504, 280), QColor(52, 56, 62));
    g.end();
    return dither(image, viewing ? 41 : 31);
}

QImage drawNoIpod(const Palette& p, double scale) {
    QImage image = canvas(313, 211, scale);
    QPainter g(&image);
    begin(g);
    // Centred near the player, so the colour is strongest behind it and has faded almost to white
    // under the message on the right.
    QRadialGradient wash(QPointF(40, 122), 190);
    wash.setStops({{0, mix(p.base, kWhite, 0.4)},
                   {0.3, mix(p.base, kWhite, 0.72)},
                   {0.62, mix(p.base, kWhite, 0.93)},
                   {1, kWhite}});
    g.fillRect(QRectF(0, 0, 313, 211), wash);
    // A faint band behind the message, as on the contact windows, kept light for the text.
    QLinearGradient band(0, 50, 0, 211);
    band.setStops({{0, alpha(p.tint, 0)},
                   {0.3, alpha(p.tint, 120)},
                   {0.7, alpha(p.tint, 120)},
                   {1, alpha(p.tint, 0)}});
    g.fillRect(QRectF(0, 50, 313, 161), band);
    QLinearGradient top(0, 0, 0, 58);
    // Opaque white at the top, gone at 58, so the heading stands on a light ground while the wash
    // shows through further down.
    top.setStops({{0, alpha(kWhite, 255)}, {1, alpha(kWhite, 0)}});
    g.fillRect(QRectF(0, 0, 313, 58), top);

    drawIconInto(g, QRectF(8, 3, 48, 48), p);
    QLinearGradient ink(0, 14, 0, 40);
    ink.setStops({{0, mix(p.ink, kWhite, 0.12)}, {1, mix(p.ink, kBlack, 0.15)}});
    g.setFont(font(21, true));
    g.setPen(kWhite);
    g.drawText(QPointF(64, 36 + 1), QStringLiteral("No iPod Found"));
    g.setPen(QPen(QBrush(ink), 1));
    g.drawText(QPointF(64, 36), QStringLiteral("No iPod Found"));
    fadingRule(g, 8, 305, 52, alpha(p.base, 190));
    fadingRule(g, 8, 305, 53, alpha(kWhite, 200));

    // The crossed-out player, left of the message (x < 88).
    const QPointF c(45, 118);
    const QRectF player(c.x() - 17, c.y() - 30, 34, 60);
    softShadow(g, rounded(player, 6), QPointF(0.8, 1.5), 2, alpha(kBlack, 90));
    drawPlayer(g, player, p);
    // Half the pen widens the ring to 37.75, so it ends at 82.75 and stays left of the message.
    // The bar's ends lie 33 / sqrt(2), about 23.3, from the centre both ways and so fall exactly
    // on the ring.
    const double r = 33;
    const QColor red(214, 40, 40);
    const QPointF a = c + QPointF(-r / std::sqrt(2.0), -r / std::sqrt(2.0));
    const QPointF b = c + QPointF(r / std::sqrt(2.0), r / std::sqrt(2.0));
    g.setBrush(Qt::NoBrush);
    // Ring and bar are both drawn in white before either is drawn in red. The wider pen leaves a
    // white rim of (9.5 - 6.5) / 2 = 1.5 on each side, and no white line cuts through the red
    // where they meet.
    g.setPen(QPen(alpha(kWhite, 200), 9.5));
    g.drawEllipse(c, r, r);
    g.drawLine(a, b);
    QLinearGradient redShade(0, c.y() - r, 0, c.y() + r);
    redShade.setStops({{0, QColor(236, 72, 64)}, {1, QColor(184, 24, 28)}});
    g.setPen(QPen(QBrush(redShade), 6.5, Qt::SolidLine, Qt::FlatCap));
    g.drawEllipse(c, r, r);
    g.drawLine(a, b);

    frame(g, QSize(313, 211), QColor(52, 56, 62));
    g.end();
    return dither(image, 51);
}

// At 16 pixels the detailed icon turns to mush: a simpler drawing on whole pixels instead,
// keeping the body, the screen with its contact and the wheel.
void drawSmallIcon(QPainter& g, const Palette& p) {
    // Coordinates assume a 16-unit square, which drawIcon() sets up by scaling the painter.
    const QRectF r(3, 0, 10, 16);
    QLinearGradient side(r.left(), 0, r.right(), 0);
    side.setStops({{0, mix(p.base, p.dark, 0.4)},
                   {0.4, mix(p.base, p.light, 0.5)},
                   {1, mix(p.base, p.dark, 0.5)}});
    g.fillPath(rounded(r, 2.5), side);
    g.setPen(QPen(mix(p.dark, kBlack, 0.3), 1));
    g.setBrush(Qt::NoBrush);
    g.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 2));
    g.fillRect(QRectF(4, 2, 8, 6), QColor(36, 38, 44));
    g.fillRect(QRectF(5, 3, 6, 4), mix(kListColour, kWhite, 0.3));
    const QColor ink = mix(p.dark, kBlack, 0.2);
    g.fillRect(QRectF(6, 4, 1, 1), ink);
    g.fillRect(QRectF(5.5, 5.5, 2, 1.5), ink);
    g.fillRect(QRectF(8, 4, 2, 1), alpha(ink, 200));
    g.fillRect(QRectF(8, 6, 2, 1), alpha(ink, 140));
    // The wheel spans 8.5 to 14.5 in height, half a pixel below the screen's end at 8.
    g.fillPath(circle(QPointF(8, 11.5), 3), mix(p.base, kWhite, 0.45));
    g.setPen(QPen(mix(p.base, p.dark, 0.6), 0.8));
    g.drawEllipse(QPointF(8, 11.5), 3, 3);
    g.fillPath(circle(QPointF(8, 11.5), 1), mix(p.base, p.dark, 0.3));
}

// The size is in real pixels and must be positive. The background stays transparent, so the image
// is not made by canvas() or passed to dither(), which would return it without alpha.
QImage drawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter g(&image);
    begin(g);
    const Palette green = palette(QStringLiteral("Green"));
    // Sizes below 16 shrink the simple drawing, so 12 gives a scale of 0.75. Anything larger uses
    // the detailed one, where 24 gives 0.5.
    if (size <= 16) {
        g.scale(size / 16.0, size / 16.0);
        drawSmallIcon(g, green);
    } else {
        drawIconInto(g, QRectF(0, 0, size, size), green);
    }
    g.end();
    // Painting is done with premultiplied alpha, and the caller receives ordinary ARGB with the
    // colours divided out again.
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace artgen
