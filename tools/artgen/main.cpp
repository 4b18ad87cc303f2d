// artgen: draws the four colour schemes' pictures and the program's icon.
//
//   artgen <resources-folder> [--preview <folder>]
//
// Writes <resources>/pictures/<Scheme><Role>.jpg, pictures/Icon.png, icons/kinfolio.png and
// icons/kinfolio.ico; the pictures and Icon.png also at each scale of kPictureScales, drawn at
// that scale (<Scheme><Role>@2x.jpg, Icon@1.5x.png). With --preview it also writes PNG mock-ups of each window with the
// controls' rectangles outlined, to check the art against the layouts.

#include "appearance/appearance.h"
#include "tools/artgen/art.h"
#include "tools/artgen/icon_file.h"
#include "tools/artgen/jpeg_writer.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// Each name is used as the key for the palette, the prefix of the output files and the text in the
// mock-up's scheme box, so renaming one also renames its pictures.
const char* const kSchemes[] = {"Blue", "Pink", "Green", "Silver"};
constexpr int kQuality = 95;

// Turns the false that QImage::save returns into an exception, so a failed picture ends the run
// instead of being passed over.
void savePng(const QImage& image, const QString& path) {
    if (!image.save(path, "PNG"))
        throw std::runtime_error(path.toStdString() + ": could not write the PNG file");
}

// Stand-ins for the controls that lie over each picture, drawn roughly as the widgets look,
// to judge placement and the contrast of the labels.
QFont uiFont(bool bold) {
    // The size is in pixels, not points, so the text keeps the same size whatever resolution the
    // platform reports.
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    f.setBold(bold);
    return f;
}

void label(QPainter& g, int x, int y, const QString& text, bool bold = true) {
    g.setFont(uiFont(bold));
    g.setPen(Qt::black);
    g.drawText(QRect(x, y, 260, 13), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Draws the fill, then the frame, then the text, so neither of the first two covers the caption.
void box(QPainter& g, const QRect& r, const QColor& fill, const QString& text = {},
         bool centred = false) {
    g.fillRect(r, fill);
    g.setPen(QColor(122, 122, 122));
    // An outline one pixel wide reaches one pixel past the rectangle's width and height; shrinking
    // by one keeps the frame inside the area just filled.
    g.drawRect(r.adjusted(0, 0, -1, -1));
    g.setFont(uiFont(false));
    g.setPen(Qt::black);
    g.drawText(r.adjusted(4, 0, -4, 0),
               (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, text);
}

void button(QPainter& g, const QRect& r, const QString& text) {
    box(g, r, QColor(225, 225, 225), text, true);
}

// All coordinates are window pixels, so both pictures must be drawn at scale 1.
QImage mainWindowMock(const QImage& body, const QImage& header, const QString& scheme) {
    QImage window(257, 497, QImage::Format_RGB32);
    window.fill(Qt::white);
    QPainter g(&window);
    g.setPen(Qt::black);
    g.drawRect(0, 0, 256, 496);
    g.drawImage(24, 56, body);
    // Drawn after the body because they share a row: the header is 57 rows high and covers rows 0
    // to 56, while the body starts at row 56. The header wins there.
    g.drawImage(0, 0, header);
    label(g, 40, 443, QStringLiteral("Color Scheme:"));
    box(g, {128, 440, 94, 21}, Qt::white, scheme);
    g.fillRect(67, 90, 125, 95, QColor(209, 218, 233));
    g.setFont(uiFont(true));
    g.setPen(Qt::black);
    const QStringList names = {QStringLiteral("Adam Brown"), QStringLiteral("Ada Lovelace"),
                               QStringLiteral("Zed Brown")};
    // Rows are 13 pixels apart, so the three names start at 90, 103 and 116, inside the list area
    // filled above.
    for (int i = 0; i < names.size(); ++i)
        g.drawText(QRect(69, 90 + 13 * i, 120, 13), Qt::AlignVCenter, names[i]);
    button(g, {91, 258, 75, 25}, QStringLiteral("Add"));
    button(g, {55, 302, 45, 25}, QStringLiteral("View"));
    button(g, {112, 302, 33, 25}, QStringLiteral("Exit"));
    button(g, {157, 302, 45, 25}, QStringLiteral("Export"));
    button(g, {91, 346, 75, 25}, QStringLiteral("Remove"));
    return window;
}

QImage contactMock(const QImage& picture, bool viewing) {
    // Painting goes to this copy, so the caller's picture stays without controls.
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QPainter g(&image);
    // Rows and columns follow the grid on screen; the null marks a cell without a label or field,
    // which the loop skips.
    const char* const labels[4][3] = {{"First Name:", "Last Name:", "Address:"},
                                      {"City:", "Province/State:", "Country:"},
                                      {"Phone:", "Fax:", "Note:"},
                                      {"E-mail Address:", "Website:", nullptr}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) {
            if (!labels[row][col])
                continue;
            // Columns are 160 pixels apart and rows 40: "Fax:" at row 2, column 1 lands at x =
            // 176, y = 152.
            const int x = 16 + col * 160;
            const int y = 72 + row * 40;
            label(g, x, y, QString::fromLatin1(labels[row][col]));
            // The field starts 16 pixels below its label's top, clear of the label's 13-pixel
            // height. Only the first name gets sample text.
            if (row == 3 || !(row == 2 && col == 2))
                box(g, {x, y + 16, 153, 21}, Qt::white, row == 0 && col == 0 ? "Ada" : "");
            // The note field is 61 high, one 40-pixel row more than the usual 21. It runs from y =
            // 168 down through the empty cell below and ends level with the last row's fields,
            // which start at 208.
            if (row == 2 && col == 2)
                box(g, {x, y + 16, 153, 61}, Qt::white);
        }
    // When viewing there is a single Close button; otherwise Add is joined by Cancel.
    button(g, {16, 240, 73, 25}, viewing ? QStringLiteral("Close") : QStringLiteral("Add"));
    if (!viewing)
        button(g, {96, 240, 73, 25}, QStringLiteral("Cancel"));
    return image;
}

// The first three lines are bold and the numbered steps regular, so both weights can be judged
// against the picture.
QImage noIpodMock(const QImage& picture) {
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QPainter g(&image);
    label(g, 88, 62, QStringLiteral("No \u00ae iPod connected or Disk Mode not"));
    label(g, 88, 78, QStringLiteral("enabled. To fix this please do one of"));
    label(g, 88, 94, QStringLiteral("the following:"));
    label(g, 88, 118, QStringLiteral("1. Connect \u00ae iPod to computer + click OK."), false);
    label(g, 88, 134, QStringLiteral("2. Click on Exit and refer to your iPod manual"), false);
    label(g, 88, 150, QStringLiteral("for instructions on enabling Disk Mode."), false);
    button(g, {88, 176, 73, 25}, QStringLiteral("OK"));
    button(g, {176, 176, 73, 25}, QStringLiteral("Exit"));
    return image;
}

// Creates the folders, then writes the scaled pictures, the optional previews and the icons. An
// empty `preview` turns the mock-ups off. The first failure throws and ends the run, leaving the
// files already written in place.
void run(const QString& resources, const QString& preview) {
    const QString pictures = resources + QStringLiteral("/pictures");
    const QString icons = resources + QStringLiteral("/icons");
    for (const QString& dir : {pictures, icons, preview})
        if (!dir.isEmpty() && !QDir().mkpath(dir))
            throw std::runtime_error(dir.toStdString() + ": could not create the folder");

    // Ratio and file suffix come from the same table entry, so a file's name always matches the
    // scale it was drawn at.
    for (const appearance::PictureScale& scale : appearance::kPictureScales) {
        // The length is passed along with the pointer, so the conversion does not depend on a
        // terminating null.
        const QString suffix = QString::fromUtf8(scale.suffix.data(),
                                                 static_cast<qsizetype>(scale.suffix.size()));
        for (const char* name : kSchemes) {
            const QString scheme = QString::fromLatin1(name);
            const artgen::Palette p = artgen::palette(scheme);
            const double r = scale.ratio;
            const QList<std::pair<QString, QImage>> outputs = {
                {QStringLiteral("Main"), artgen::drawMain(p, r)},
                {QStringLiteral("Header"), artgen::drawHeader(p, r)},
                {QStringLiteral("Add"), artgen::drawContact(p, QStringLiteral("Add Contact"), false, r)},
                {QStringLiteral("View"), artgen::drawContact(p, QStringLiteral("View Contact"), true, r)},
                {QStringLiteral("NoIpod"), artgen::drawNoIpod(p, r)}};
            for (const auto& [role, image] : outputs)
                artgen::writeJpeg444(image, pictures + '/' + scheme + role + suffix + ".jpg",
                                     kQuality);
        }
        // The icon is 48 pixels at ratio 1, so 1.5 gives 72. Ratio 1 is left out because the
        // unsuffixed Icon.png is written further down.
        if (scale.ratio != 1)
            savePng(artgen::drawIcon(static_cast<int>(std::lround(48 * scale.ratio))),
                    pictures + QStringLiteral("/Icon") + suffix + QStringLiteral(".png"));
    }

    for (const char* name : kSchemes) {
        if (preview.isEmpty())
            break;
        const QString scheme = QString::fromLatin1(name);
        const artgen::Palette p = artgen::palette(scheme);
        // Drawn again at the default scale, since the mock-ups place their controls in unscaled
        // window pixels.
        const QImage body = artgen::drawMain(p);
        const QImage header = artgen::drawHeader(p);
        const QImage add = artgen::drawContact(p, QStringLiteral("Add Contact"), false);
        const QImage view = artgen::drawContact(p, QStringLiteral("View Contact"), true);
        const QImage noIpod = artgen::drawNoIpod(p);
        savePng(mainWindowMock(body, header, scheme), preview + '/' + scheme + "MainWindow.png");
        savePng(contactMock(add, false), preview + '/' + scheme + "Add.png");
        savePng(contactMock(view, true), preview + '/' + scheme + "View.png");
        savePng(noIpodMock(noIpod), preview + '/' + scheme + "NoIpod.png");
    }

    // One 48-pixel drawing serves Icon.png, kinfolio.png and the 48-pixel entry of the icon file.
    const QImage icon = artgen::drawIcon(48);
    savePng(icon, pictures + QStringLiteral("/Icon.png"));
    savePng(icon, icons + QStringLiteral("/kinfolio.png"));
    // Each size is drawn separately rather than scaled from a larger one. writeIco stores the
    // 256-pixel image as PNG and the others as bitmaps.
    artgen::writeIco({artgen::drawIcon(16), artgen::drawIcon(24), artgen::drawIcon(32), icon,
                      artgen::drawIcon(256)},
                     icons + QStringLiteral("/kinfolio.ico"));
    // Four times 48, and scaled() does not smooth by default, so each icon pixel shows as a 4 x 4
    // block.
    if (!preview.isEmpty())
        savePng(icon.scaled(192, 192), preview + QStringLiteral("/IconZoom.png"));
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the tool run without a display. It has to be set before the
    // application object, which picks its platform when constructed, and a value already in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's font database and text drawing need this object, so it comes before the fonts are
    // registered and anything is drawn.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Accepts the folder alone, or the folder, --preview and a second folder: two or four entries,
    // counting the program name. Wrong usage returns 2, a failed run 1.
    if (args.size() != 2 && !(args.size() == 4 && args[2] == QLatin1String("--preview"))) {
        std::fprintf(stderr, "usage: artgen <resources-folder> [--preview <folder>]\n");
        return 2;
    }
    // Only the previews use Tahoma, the windows' own font.
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf"})
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/") +
                                          QLatin1String(file));
    // DejaVu Sans ships with every Debian desktop and has a true bold for the headings.
    artgen::setArtFamily(QStringLiteral("DejaVu Sans"));
    try {
        // Without --preview an empty string is passed, which run() takes as no previews.
        run(args[1], args.size() == 4 ? args[3] : QString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
