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

// Each function returns an opaque picture of exactly the size its window expects.
QImage drawMain(const Palette& p);   // 210 x 422, the player's front
QImage drawHeader(const Palette& p); // 257 x 57, the banner
QImage drawContact(const Palette& p, const QString& heading, bool viewing); // 504 x 280
QImage drawNoIpod(const Palette& p);                                        // 313 x 211

// The program's icon at any square size, with alpha.
QImage drawIcon(int size);

// Font family used for headings and wordmarks.
void setArtFamily(const QString& family);

} // namespace artgen
