// Every scheme picture and the icon are embedded, decode, have the size their window
// expects, and are stored in the JPEG form the program relies on. Also writes a contact sheet
// of the whole set into the build folder for looking at.

#include "appearance/appearance.h"
#include "tests/artwork/jpeg_markers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

// The name is the middle of the file name, after the scheme and before the scale's suffix, as in
// BlueMain.jpg. The size is the one at scale 1.
struct Role {
    const char* name;
    QSize size;
};

const char* const kSchemes[] = {"Blue", "Pink", "Green", "Silver"};
// ScaledSize derives the sizes at the other scales from these, so a window that changes its size
// needs its number changed here and nowhere else in the table.
const Role kRoles[] = {{"Main", {210, 422}},
                       {"Header", {257, 57}},
                       {"Add", {504, 280}},
                       {"View", {504, 280}},
                       {"NoIpod", {313, 211}}};

// One test parameter: a resource path and the size the picture at that path must have.
struct Picture {
    QString path;
    QSize size;
};

// The length goes along with the pointer, so the suffix needs no null at its end.
QString Suffix(const appearance::PictureScale& scale) {
    return QString::fromLatin1(scale.suffix.data(), static_cast<qsizetype>(scale.suffix.size()));
}

// A picture drawn at a scale has its window's size times the scale, rounded up.
QSize ScaledSize(const QSize& size, double ratio) {
    // Header at 1.25 is 257 * 1.25 = 321.25 by 57 * 1.25 = 71.25, so 322 x 72 is expected;
    // rounding to the nearest would give 321 x 71.
    return QSize(static_cast<int>(std::ceil(size.width() * ratio)),
                 static_cast<int>(std::ceil(size.height() * ratio)));
}

// Every scheme with every role at every scale: 4 * 5 = 20 pictures for each entry of
// kPictureScales. A new scale, scheme or role is tested as soon as it is in its table.
std::vector<Picture> allPictures() {
    std::vector<Picture> pictures;
    for (const appearance::PictureScale& scale : appearance::kPictureScales)
        for (const char* scheme : kSchemes)
            for (const Role& role : kRoles)
                pictures.push_back({QStringLiteral(":/pictures/%1%2%3.jpg")
                                        .arg(QLatin1String(scheme), QLatin1String(role.name),
                                             Suffix(scale)),
                                    ScaledSize(role.size, scale.ratio)});
    return pictures;
}

// A file that can't be opened gives the same empty array as an empty file, so callers check the
// size before they read any byte.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// GoogleTest finds this by the parameter's type and names the path in a failure; without it the
// raw bytes of the struct would be printed.
void PrintTo(const Picture& p, std::ostream* os) {
    *os << p.path.toStdString();
}

class SchemePicture : public ::testing::TestWithParam<Picture> {};

TEST_P(SchemePicture, IsEmbeddedAndDecodesAtItsSize) {
    const Picture& p = GetParam();
    // Asked before decoding, so that a picture left out of the resources is told apart from one
    // that is there but broken.
    ASSERT_TRUE(QFile::exists(p.path)) << p.path.toStdString() << " is not embedded";
    const QPixmap pixmap(p.path);
    ASSERT_FALSE(pixmap.isNull()) << p.path.toStdString() << " does not decode";
    EXPECT_EQ(pixmap.size(), p.size);
    // Decoded again as a QImage, because a QPixmap holds the picture in the platform's own form
    // while the QImage shows what the decoder made of the file.
    const QImage image(p.path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), p.size);
    EXPECT_FALSE(image.hasAlphaChannel());
}

// A decoder takes progressive and subsampled files too and gives an image of the same size, so
// this test reads the header segments from the raw bytes instead.
TEST_P(SchemePicture, IsBaselineJfifWithFullResolutionColour) {
    const Picture& p = GetParam();
    const QByteArray data = readAll(p.path);
    ASSERT_FALSE(data.isEmpty()) << p.path.toStdString();
    const JpegMarkers m = readJpegMarkers(data);
    // After an error the other fields hold only what was read up to that point, so there is no use
    // in comparing them.
    ASSERT_TRUE(m.error.isEmpty()) << p.path.toStdString() << ": " << m.error.toStdString();
    EXPECT_TRUE(m.jfifFirst) << "no JFIF APP0 header right after SOI";
    // The whole list is compared: a second frame fails as well as a frame of another kind.
    ASSERT_EQ(m.frameMarkers, QList<int>{0xC0}) << "not a single baseline (SOF0) frame";
    EXPECT_EQ(m.precision, 8);
    EXPECT_EQ(QSize(m.width, m.height), p.size);
    ASSERT_EQ(m.components.size(), 3);
    // With 1 x 1 for all three components, colour is stored at the same resolution as brightness.
    for (const JpegComponent& c : m.components) {
        EXPECT_EQ(c.horizontalSampling, 1) << "component " << c.id << " is subsampled";
        EXPECT_EQ(c.verticalSampling, 1) << "component " << c.id << " is subsampled";
    }
}

std::string pictureName(const ::testing::TestParamInfo<Picture>& tested) {
    // "BlueMain@1.25x" is named BlueMain_1_25x.
    QString name = QFileInfo(tested.param.path).completeBaseName();
    // GoogleTest wants letters, digits and underscores in a test's name, so the @ and the dot have
    // to go.
    name.replace(QLatin1Char('@'), QLatin1Char('_')).replace(QLatin1Char('.'), QLatin1Char('_'));
    return name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllSchemes, SchemePicture, ::testing::ValuesIn(allPictures()),
                         pictureName);

// The marker reader itself must reject what the pictures must not be.
TEST(JpegMarkerReader, ToldApartFromOtherForms) {
    // Width and height differ so that a reader that swaps them is caught.
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray qtJpeg;
    {
        // The buffer lives only in this block and is closed at its end, before qtJpeg is read.
        QBuffer buffer(&qtJpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "JPEG", 95));
    }
    const JpegMarkers m = readJpegMarkers(qtJpeg);
    ASSERT_TRUE(m.error.isEmpty()) << m.error.toStdString();
    EXPECT_EQ(QSize(m.width, m.height), QSize(16, 8));
    ASSERT_EQ(m.components.size(), 3);
    // Qt's own writer subsamples the luma's partners: the reader must see that.
    EXPECT_EQ(m.components[0].horizontalSampling, 2);

    EXPECT_FALSE(readJpegMarkers(QByteArray("\x89PNG\r\n", 6)).error.isEmpty());
    // The first 40 bytes still begin with a proper SOI but end before the scan, so the walk has to
    // stop with an error and not read past the end.
    EXPECT_FALSE(readJpegMarkers(qtJpeg.left(40)).error.isEmpty());
    QByteArray progressive = qtJpeg;
    const qsizetype sof = progressive.indexOf("\xFF\xC0");
    // A marker not found would be -1, and the write below would then hit byte 0 and spoil the SOI
    // instead.
    ASSERT_GT(sof, 0);
    // Only the marker changes, from SOF0 to SOF2; the data behind it stays baseline, which is
    // enough for a reader that looks at headers alone.
    progressive[sof + 1] = static_cast<char>(0xC2);
    EXPECT_EQ(readJpegMarkers(progressive).frameMarkers, QList<int>{0xC2});
}

TEST(ProgramIcon, IsEmbeddedAt48With32BitAlpha) {
    const QImage icon(QStringLiteral(":/pictures/Icon.png"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(48, 48));
    EXPECT_TRUE(icon.hasAlphaChannel());
    EXPECT_EQ(icon.depth(), 32);
    // Transparent around the player, opaque on it.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(24, 24)), 255);
}

// The icon at every scale: drawn at that size, not the 48-pixel one stretched.
TEST(ProgramIcon, IsEmbeddedDrawnAtEveryScale) {
    const QImage one(QStringLiteral(":/pictures/Icon.png"));
    ASSERT_FALSE(one.isNull());
    for (const appearance::PictureScale& scale : appearance::kPictureScales) {
        // At ratio 1 the icon would be compared with itself, no pixel would differ, and the check
        // for stretching would fail.
        if (scale.ratio == 1)
            continue;
        const QString path = QStringLiteral(":/pictures/Icon%1.png").arg(Suffix(scale));
        // Converting a null image gives a null image, so a missing file is still caught by the
        // assertion below.
        const QImage icon = QImage(path).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(icon.isNull()) << path.toStdString();
        // Rounded to the nearest, unlike ScaledSize: 48 * 1.25 gives a side of 60.
        const int side = static_cast<int>(std::lround(48 * scale.ratio));
        EXPECT_EQ(icon.size(), QSize(side, side)) << path.toStdString();
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << path.toStdString();
        EXPECT_EQ(qAlpha(icon.pixel(side / 2, side / 2)), 255) << path.toStdString();
        const QImage stretched = one.convertToFormat(QImage::Format_ARGB32).scaled(
            side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Counts the pixels whose grey value is more than 24 levels away from the stretched
        // icon's; alpha plays no part in qGray. At a side of 60 more than 3600 / 50 = 72 of them
        // must differ.
        int different = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (std::abs(qGray(icon.pixel(x, y)) - qGray(stretched.pixel(x, y))) > 24)
                    ++different;
        EXPECT_GT(different, side * side / 50) << path.toStdString() << " looks stretched";
    }
}

TEST(ProgramIcon, DesktopFilesMatchTheEmbeddedIcon) {
    const QImage embedded =
        QImage(QStringLiteral(":/pictures/Icon.png")).convertToFormat(QImage::Format_ARGB32);
    // Both images are brought to one format first, because images of different formats compare as
    // unequal even where they look the same.
    const QImage hicolor = QImage(QStringLiteral(KINFOLIO_ICON_DIR "/kinfolio.png"))
                               .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(hicolor.isNull());
    EXPECT_EQ(hicolor, embedded);

    // The Windows icon: a directory of images, one of them 48 x 48 at 32 bits.
    const QByteArray ico = readAll(QStringLiteral(KINFOLIO_ICON_DIR "/kinfolio.ico"));
    // The two lambdas check no bounds; these 6 bytes cover the three header fields read below.
    ASSERT_GE(ico.size(), 6);
    // Little-endian, through unsigned char so that bytes from 0x80 up don't turn negative: 30 00
    // reads as 48.
    auto u16 = [&](qsizetype i) {
        return static_cast<unsigned char>(ico[i]) | static_cast<unsigned char>(ico[i + 1]) << 8;
    };
    auto u32 = [&](qsizetype i) { return static_cast<qsizetype>(u16(i) | u16(i + 2) << 16); };
    EXPECT_EQ(u16(0), 0);
    EXPECT_EQ(u16(2), 1);
    const int count = u16(4);
    // The directory has 16 bytes for each image after the 6 of the header, and all of it must be
    // there before the loop reads it.
    ASSERT_GE(ico.size(), 6 + 16 * count);
    bool has48 = false;
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 6 + 16 * i;
        // An entry keeps its image's length at byte 8 and its offset at byte 12; together they may
        // not reach past the end of the file.
        EXPECT_LE(u32(entry + 12) + u32(entry + 8), ico.size()) << "entry " << i << " overruns";
        if (static_cast<unsigned char>(ico[entry]) == 48 && u16(entry + 6) == 32) {
            has48 = true;
            // The DIB header of that entry: 48 wide, colour and mask rows, 32 bits.
            const qsizetype dib = u32(entry + 12);
            // The size of the header itself. An image stored as PNG would fail here, since its
            // first bytes are a signature and not 40.
            EXPECT_EQ(u32(dib), 40);
            EXPECT_EQ(u32(dib + 4), 48);
            // Twice the height: 48 colour rows and 48 mask rows.
            EXPECT_EQ(u32(dib + 8), 96);
            EXPECT_EQ(u16(dib + 14), 32);
        }
    }
    EXPECT_TRUE(has48);
}

// One view of the whole family: each scheme's main window as it is put together, its Add and
// View pictures one above the other, and its No iPod picture; the icon at the top.
TEST(ContactSheet, IsWrittenToTheBuildFolder) {
    // A row is 24 + 280 + 16 + 280 = 600 high, which makes the sheet 1138 x 2536. The 4 below
    // stands for the schemes and has to follow kSchemes.
    const int gap = 16;
    const int rowHeight = 24 + 280 + gap + 280;
    const QSize sheetSize(gap + 257 + gap + 504 + gap + 313 + gap, 72 + 4 * (rowHeight + gap));
    QImage sheet(sheetSize, QImage::Format_RGB32);
    sheet.fill(QColor(226, 228, 232));
    QPainter g(&sheet);
    g.setRenderHint(QPainter::TextAntialiasing);
    const QImage icon(QStringLiteral(":/pictures/Icon.png"));
    ASSERT_FALSE(icon.isNull());
    g.drawImage(gap, 12, icon);
    QFont title;
    title.setPixelSize(20);
    title.setBold(true);
    g.setFont(title);
    g.setPen(Qt::black);
    g.drawText(gap + 60, 44, QStringLiteral("Kinfolio scheme pictures"));
    QFont caption;
    caption.setPixelSize(13);
    g.setFont(caption);

    int y = 72;
    for (const char* scheme : kSchemes) {
        // A missing picture fails the test but comes back as a null image, which draws nothing, so
        // the sheet still shows the others.
        auto load = [&](const char* role) {
            const QImage image(QStringLiteral(":/pictures/%1%2.jpg")
                                   .arg(QLatin1String(scheme), QLatin1String(role)));
            EXPECT_FALSE(image.isNull()) << scheme << role;
            return image;
        };
        g.drawText(gap, y + 14, QLatin1String(scheme));
        const int top = y + 24;
        // The main window: white, a black frame, the body at 24,56 under the banner.
        g.fillRect(gap, top, 257, 497, Qt::white);
        g.setPen(Qt::black);
        // A one-pixel outline covers one pixel more than the width and height given, so 256 x 496
        // runs just inside the 257 x 497 area.
        g.drawRect(gap, top, 256, 496);
        g.drawImage(gap + 24, top + 56, load("Main"));
        // Drawn after the body: the banner is 57 high and the body begins at 56, so the shared row
        // shows the banner.
        g.drawImage(gap, top, load("Header"));
        const int x = gap + 257 + gap;
        g.drawImage(x, top, load("Add"));
        g.drawImage(x, top + 280 + gap, load("View"));
        g.drawImage(x + 504 + gap, top, load("NoIpod"));
        y += rowHeight + gap;
    }
    // Painting has to be finished before the image is saved.
    g.end();

    const QString path = QStringLiteral(KINFOLIO_SHEET_PATH);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(sheet.save(path, "PNG")) << path.toStdString();
    const QImage reread(path);
    EXPECT_EQ(reread.size(), sheetSize);
}

} // namespace

// The platform is chosen when the QGuiApplication is made, so the variable is set before that; a
// value already there is kept. The application must exist before any test uses a QPixmap or draws
// text.
int main(int argc, char** argv) {
    // Also when CTest lists the tests, with no display and no test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
