#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace artgen {

// The colours of one scheme: `base` is the anodised body colour, the others are derived
// shades picked by eye so that black text stays readable on the tints.
struct Palette {
    QString name;
    QColor base;  // body colour
    QColor light; // highlight on the body
    QColor dark;  // shaded edges
    QColor ink;   // headings and wordmarks on white
    QColor tint;  // band behind labels; black bold text must read on it
};

Palette palette(const QString& scheme);

// Each function returns an opaque picture of exactly the size its window expects, drawn for a
// screen of `scale` device pixels to the window's pixel: that size times the scale, rounded
// up, with the scale as its device pixel ratio.
QImage drawMain(const Palette& p, double scale = 1);   // 210 x 422, the player's front
QImage drawHeader(const Palette& p, double scale = 1); // 257 x 57, the banner
QImage drawContact(const Palette& p, const QString& heading, bool viewing,
                   double scale = 1);                  // 504 x 280
QImage drawNoIpod(const Palette& p, double scale = 1); // 313 x 211

// The program's icon at any square size, with alpha.
QImage drawIcon(int size);

// Font family used for headings and wordmarks.
void setArtFamily(const QString& family);

} // namespace artgen
