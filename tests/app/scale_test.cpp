// The main window and Add Contact on a screen of 1, 1.5 or 2 device pixels to the window's
// pixel (QT_SCALE_FACTOR, one run of this test per ratio): the pictures are the ones drawn for
// the ratio, sharper at their edges than the 1x pictures stretched, and bold text keeps its
// weight. At 2 the windows are saved beside the 1x pictures stretched, for looking at.

#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app_fixture.h"
#include "windows/add_contact_window.h"

namespace {

// The ratio this run was started with (tests/app/CMakeLists.txt).
double ExpectedRatio() {
    return qEnvironmentVariable("KINFOLIO_TEST_SCALE").toDouble();
}

QImage Grab(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The 1x picture stretched to the device size of what was grabbed, as Qt's label does with a
// picture of another ratio than its screen's.
QImage Stretched(const QString& file, const QSize& device) {
    return QImage(file).convertToFormat(QImage::Format_RGB32).scaled(
        device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// How sharp a picture's edges are: the mean of its steepest 1 % of steps in grey level
// between neighbouring pixels (across and down). Stretching spreads each edge's step over
// several pixels and flattens it; the flat gradients between edges don't count.
double EdgeSteepness(const QImage& image) {
    std::vector<int> steps;
    for (int y = 0; y + 1 < image.height(); ++y)
        for (int x = 0; x + 1 < image.width(); ++x) {
            const int here = qGray(image.pixel(x, y));
            steps.push_back(std::abs(here - qGray(image.pixel(x + 1, y))) +
                            std::abs(here - qGray(image.pixel(x, y + 1))));
        }
    if (steps.empty())
        return 0;
    const auto top = steps.size() / 100 + 1;
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(top - 1),
                     steps.end(), std::greater<int>());
    double sum = 0;
    for (std::size_t i = 0; i < top; ++i)
        sum += steps[i];
    return sum / static_cast<double>(top);
}

// The share of pixels whose grey levels differ by more than a JPEG's noise.
double DifferentShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 1;
    qint64 different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 12)
                ++different;
    return static_cast<double>(different) / (static_cast<double>(a.width()) * a.height());
}

// Dark pixels: the ink of black text on a light ground.
int Ink(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    return dark;
}

// A label's text alone, in the font it has, at the window's ratio: a copy of the label on the
// same window, white behind it.
int InkOf(QWidget& window, const QLabel& label, bool bold) {
    QLabel copy(label.text(), &window);
    QFont font = label.font();
    font.setBold(bold);
    copy.setFont(font);
    copy.setGeometry(label.geometry());
    copy.setAutoFillBackground(true);
    QPalette palette = copy.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    copy.setPalette(palette);
    return Ink(Grab(copy));
}

// The ink of the same text in the layout's own font as it is drawn at 1: 11-pixel Tahoma from
// its bitmaps.
int InkAtOne(const QLabel& label) {
    QImage image(label.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), static_cast<int>(label.alignment()), label.text());
    painter.end();
    return Ink(image);
}

// Two pictures side by side, for the closing look.
void SaveSideBySide(QImage left, QImage right, const QString& name) {
    // Pixel for pixel, not at the window's size.
    left.setDevicePixelRatio(1);
    right.setDevicePixelRatio(1);
    const QString folder = QStringLiteral(KINFOLIO_SCALE_PICTURES);
    QVERIFY(QDir().mkpath(folder));
    QImage both(left.width() + right.width() + 8, qMax(left.height(), right.height()),
                QImage::Format_RGB32);
    both.fill(Qt::gray);
    QPainter painter(&both);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width() + 8, 0, right);
    painter.end();
    QVERIFY(left.save(folder + '/' + name + QStringLiteral("-drawn.png")));
    QVERIFY(right.save(folder + '/' + name + QStringLiteral("-stretched.png")));
    QVERIFY(both.save(folder + '/' + name + QStringLiteral("-side-by-side.png")));
}

// The window grabbed as it is, and again with its pictures swapped for the 1x ones, which the
// labels then stretch as they did before the pictures were drawn at each scale.
void SaveBesideStretched(QWidget& window, const QList<std::pair<QLabel*, QString>>& pictures,
                         const QString& name) {
    const QImage drawn = Grab(window);
    QList<QPixmap> kept;
    for (const auto& [label, file] : pictures) {
        kept << label->pixmap();
        label->setPixmap(QPixmap(file));
    }
    const QImage stretched = Grab(window);
    for (qsizetype i = 0; i < pictures.size(); ++i)
        pictures[i].first->setPixmap(kept[i]);
    SaveSideBySide(drawn, stretched, name);
}

} // namespace

class ScaleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCase> case_;
    double ratio_ = 1;

    // A label shows the picture drawn for the ratio, and at a ratio other than 1 it is
    // clearly sharper than the 1x picture stretched.
    void VerifyPicture(QLabel& label, const QString& file) {
        const appearance::PictureScale& scale = appearance::PictureScaleFor(ratio_);
        QCOMPARE(scale.ratio, ratio_);
        QCOMPARE(label.pixmap().devicePixelRatio(), ratio_);
        QImage drawn(appearance::ScaledPictureFile(file, scale));
        QVERIFY(!drawn.isNull());
        // Qt reads a ratio from "@2x" in a name, but none from "@1.5x".
        drawn.setDevicePixelRatio(ratio_);
        QCOMPARE(label.pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                 drawn.convertToFormat(QImage::Format_RGB32));
        const QImage shown = Grab(label);
        QCOMPARE(shown.size(), drawn.size());
        // What the screen gets is the drawn picture itself, pixel for pixel, but for a last
        // half pixel at 1.5 where the window's edge cuts through it.
        const QRect whole(0, 0, static_cast<int>(label.width() * ratio_),
                          static_cast<int>(label.height() * ratio_));
        QCOMPARE(shown.copy(whole), drawn.convertToFormat(QImage::Format_RGB32).copy(whole));
        if (ratio_ == 1)
            return;
        const QImage stretched = Stretched(file, shown.size());
        const double sharp = EdgeSteepness(shown);
        const double blurred = EdgeSteepness(stretched);
        const double different = DifferentShare(shown, stretched);
        const QString figures = QStringLiteral("%1: steepest edges %2 drawn, %3 stretched; %4 % differ")
                                    .arg(file).arg(sharp).arg(blurred).arg(different * 100);
        qInfo("%s", qPrintable(figures));
        QVERIFY2(sharp > blurred * 1.15, qPrintable(figures));
        QVERIFY2(different > 0.005, qPrintable(figures));
    }

    // A bold label keeps its weight: about the ratio squared times its ink at 1, and clearly
    // more than the same text in the regular weight.
    void VerifyBold(QWidget& window, QLabel& label) {
        QVERIFY(label.font().bold());
        const int bold = InkOf(window, label, true);
        const int regular = InkOf(window, label, false);
        const int atOne = InkAtOne(label);
        const QString figures = QStringLiteral("%1: bold %2, regular %3, bold at 1 %4")
                                    .arg(label.objectName()).arg(bold).arg(regular).arg(atOne);
        qInfo("%s", qPrintable(figures));
        QVERIFY2(bold > regular * 1.25, qPrintable(figures));
        const double expected = atOne * ratio_ * ratio_;
        QVERIFY2(bold > expected * 0.7 && bold < expected * 1.4, qPrintable(figures));
    }

private Q_SLOTS:
    void initTestCase() {
        appearance::RegisterFonts();
        ratio_ = qApp->devicePixelRatio();
        QCOMPARE(ratio_, ExpectedRatio());
    }
    void init() { case_ = BeginCase(); }
    void cleanup() {
        EndCase(*case_);
        case_.reset();
    }

    void mainWindowPicturesAreDrawnForTheRatio() {
        StartedOnIpod started(*case_, {QStringLiteral("Jane Doe")});
        QVERIFY(started.window);
        MainWindow& window = *started.window;
        QCOMPARE(window.size(), QSize(257, 497));
        QCOMPARE(window.devicePixelRatio(), ratio_);
        VerifyPicture(*Find<QLabel>(window, "Main"), QStringLiteral(":/pictures/GreenMain.jpg"));
        VerifyPicture(*Find<QLabel>(window, "Header"),
                      QStringLiteral(":/pictures/GreenHeader.jpg"));
        if (ratio_ == 2)
            SaveBesideStretched(
                window,
                {{Find<QLabel>(window, "Main"), QStringLiteral(":/pictures/GreenMain.jpg")},
                 {Find<QLabel>(window, "Header"), QStringLiteral(":/pictures/GreenHeader.jpg")}},
                QStringLiteral("main-window@2x"));
    }

    void addContactPictureAndBoldLabels() {
        TempIpod ipod;
        const store::ContactsFolder folder = ipod.Discover();
        AddContactWindow window(case_->prompter, case_->scheme, folder);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(504, 280));
        VerifyPicture(*Find<QLabel>(window, "Image1"), QStringLiteral(":/pictures/GreenAdd.jpg"));
        for (const char* name : {"Label1", "Label4"})
            VerifyBold(window, *Find<QLabel>(window, name));
        if (ratio_ == 2)
            SaveBesideStretched(
                window, {{Find<QLabel>(window, "Image1"), QStringLiteral(":/pictures/GreenAdd.jpg")}},
                QStringLiteral("add-contact@2x"));
    }

    // The names in the main window's list are bold too.
    void listEntriesKeepTheirWeight() {
        StartedOnIpod started(*case_, {QStringLiteral("Jane Doe")});
        QVERIFY(started.window);
        auto* list = Find<QListWidget>(*started.window, "ListBox1");
        QVERIFY(list->font().bold());
        QCOMPARE(QFontInfo(list->font()).bold(), true);
        if (ratio_ == 1)
            QCOMPARE(QFontInfo(list->font()).family(), QStringLiteral("Tahoma"));
    }
};

QTEST_MAIN(ScaleTest)
#include "scale_test.moc"
