// artgen: draws the four colour schemes' pictures and the program's icon.
//
//   artgen <resources-folder> [--preview <folder>]
//
// Writes <resources>/pictures/<Scheme><Role>.jpg, pictures/Icon.png, icons/kinfolio.png and
// icons/kinfolio.ico. With --preview it also writes PNG mock-ups of each window with the
// controls' rectangles outlined, to check the art against the layouts.

#include "tools/artgen/art.h"
#include "tools/artgen/icon_file.h"
#include "tools/artgen/jpeg_writer.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

const char* const kSchemes[] = {"Blue", "Pink", "Green", "Silver"};
constexpr int kQuality = 95;

void savePng(const QImage& image, const QString& path) {
    if (!image.save(path, "PNG"))
        throw std::runtime_error(path.toStdString() + ": could not write the PNG file");
}

// Outlines of the controls that lie over each picture, in the picture's coordinates.
void outline(QImage& image, const QList<QRect>& rects) {
    QPainter g(&image);
    g.setPen(QColor(255, 0, 0, 160));
    for (const QRect& r : rects)
        g.drawRect(r.adjusted(0, 0, -1, -1));
}

QImage mainWindowMock(const QImage& body, const QImage& header) {
    QImage window(257, 497, QImage::Format_RGB32);
    window.fill(Qt::white);
    QPainter g(&window);
    g.setPen(Qt::black);
    g.drawRect(0, 0, 256, 496);
    g.drawImage(24, 56, body);
    g.drawImage(0, 0, header);
    g.end();
    outline(window, {{67, 90, 125, 95},
                     {91, 258, 75, 25},
                     {55, 302, 45, 25},
                     {112, 302, 33, 25},
                     {157, 302, 45, 25},
                     {91, 346, 75, 25},
                     {40, 443, 80, 13},
                     {128, 440, 94, 21}});
    return window;
}

QList<QRect> contactControls() {
    QList<QRect> rects;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row == 3 && col == 2)
                continue;
            rects.append({16 + col * 160, 72 + row * 40, 90, 13});
            rects.append({16 + col * 160, 88 + row * 40, 153, (row == 2 && col == 2) ? 61 : 21});
        }
    rects.append({16, 240, 73, 25});
    rects.append({96, 240, 73, 25});
    return rects;
}

void run(const QString& resources, const QString& preview) {
    const QString pictures = resources + QStringLiteral("/pictures");
    const QString icons = resources + QStringLiteral("/icons");
    for (const QString& dir : {pictures, icons, preview})
        if (!dir.isEmpty() && !QDir().mkpath(dir))
            throw std::runtime_error(dir.toStdString() + ": could not create the folder");

    for (const char* name : kSchemes) {
        const QString scheme = QString::fromLatin1(name);
        const artgen::Palette p = artgen::palette(scheme);
        const QImage body = artgen::drawMain(p);
        const QImage header = artgen::drawHeader(p);
        const QImage add = artgen::drawContact(p, QStringLiteral("Add Contact"), false);
        const QImage view = artgen::drawContact(p, QStringLiteral("View Contact"), true);
        const QImage noIpod = artgen::drawNoIpod(p);
        const QList<std::pair<QString, QImage>> outputs = {{QStringLiteral("Main"), body},
                                                           {QStringLiteral("Header"), header},
                                                           {QStringLiteral("Add"), add},
                                                           {QStringLiteral("View"), view},
                                                           {QStringLiteral("NoIpod"), noIpod}};
        for (const auto& [role, image] : outputs)
            artgen::writeJpeg444(image, pictures + '/' + scheme + role + ".jpg", kQuality);

        if (!preview.isEmpty()) {
            savePng(mainWindowMock(body, header), preview + '/' + scheme + "MainWindow.png");
            QImage a = add;
            outline(a, contactControls());
            savePng(a, preview + '/' + scheme + "Add.png");
            savePng(view, preview + '/' + scheme + "View.png");
            QImage n = noIpod;
            outline(n, {{88, 62, 214, 13},
                        {88, 78, 201, 13},
                        {88, 94, 75, 13},
                        {88, 118, 204, 13},
                        {88, 134, 216, 13},
                        {88, 150, 185, 13},
                        {88, 176, 73, 25},
                        {176, 176, 73, 25}});
            savePng(n, preview + '/' + scheme + "NoIpod.png");
        }
    }

    const QImage icon = artgen::drawIcon(48);
    savePng(icon, pictures + QStringLiteral("/Icon.png"));
    savePng(icon, icons + QStringLiteral("/kinfolio.png"));
    artgen::writeIco({artgen::drawIcon(16), artgen::drawIcon(24), artgen::drawIcon(32), icon,
                      artgen::drawIcon(256)},
                     icons + QStringLiteral("/kinfolio.ico"));
    if (!preview.isEmpty())
        savePng(icon.scaled(192, 192), preview + QStringLiteral("/IconZoom.png"));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && !(args.size() == 4 && args[2] == QLatin1String("--preview"))) {
        std::fprintf(stderr, "usage: artgen <resources-folder> [--preview <folder>]\n");
        return 2;
    }
    // The windows are laid out for Tahoma; use it for the art too when it is installed.
    const QString wine = QStringLiteral("/usr/share/wine/fonts/");
    bool tahoma = false;
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf"})
        tahoma = QFontDatabase::addApplicationFont(wine + QLatin1String(file)) >= 0 || tahoma;
    artgen::setArtFamily(tahoma ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans"));
    try {
        run(args[1], args.size() == 4 ? args[3] : QString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
