// Schemes on a small skinned window, the layouts' fonts and shell requests, under Qt's
// offscreen platform.

#include "appearance/appearance.h"
#include "desktop/desktop.h"

#include <QApplication>
#include <QColor>
#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace {

// Checks picture schemes, font resolution and shell requests as three QTest objects that main runs
// in turn within one QApplication. The scheme cases build small widget trees in which each holder
// label carries one solid colour, apply a scheme to a target label and read a pixel back, so the
// colour tells which holder was used. The font cases ask Qt which face it really chose for a
// request. The shell case registers itself as URL handler and records what arrives.
QPixmap Filled(const QColor& colour, int width = 20, int height = 10) {
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return pixmap;
}

// The colour a label shows, or an invalid colour when it shows no picture.
QColor Shown(const QLabel& label) {
    const QPixmap pixmap = label.pixmap();
    if (pixmap.isNull())
        return {};
    // Pictures compared this way are solid fills, so the top-left pixel stands for the whole
    // picture.
    return pixmap.toImage().pixelColor(0, 0);
}

// Both arrays follow the order Blue, Pink, Green, Silver, so one index serves a scheme's body and
// banner: index 3 is gray for Silver's body and darkGray for its banner. The eight colours all
// differ, so a picture taken from the wrong holder shows up in the comparison.
const QColor kBody[] = {Qt::blue, Qt::magenta, Qt::green, Qt::gray};
const QColor kBanner[] = {Qt::darkBlue, Qt::darkMagenta, Qt::darkGreen, Qt::darkGray};

// A window laid out as the skinned windows are: hidden, disabled holders named after the
// schemes (and their banner holders) beside the visible targets.
struct SkinnedWindow {
    // Parent of all the labels made here, so destroying it frees them; target and banner are plain
    // pointers into that tree.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLabel* target = nullptr;
    QLabel* banner = nullptr;

    SkinnedWindow() {
        const char* names[] = {"Blue", "Pink", "Green", "Silver"};
        for (int i = 0; i < 4; ++i) {
            // For i = 1 this pass makes the holders "Pink" (magenta) and "PinkHeader"
            // (darkMagenta).
            AddHolder(QString::fromLatin1(names[i]), kBody[i]);
            AddHolder(QString::fromLatin1(names[i]) + QStringLiteral("Header"), kBanner[i]);
        }
        target = new QLabel(window.get());
        target->setObjectName(QStringLiteral("Image1"));
        target->setGeometry(0, 0, 20, 10);
        banner = new QLabel(window.get());
        // This name equals the banner suffix on its own, so an empty scheme name joined to the
        // suffix would spell the banner itself. The empty row of matching still expects the banner
        // to stay as it was.
        banner->setObjectName(QStringLiteral("Header"));
        banner->setGeometry(0, 10, 20, 10);
        window->resize(40, 40);
    }

    void AddHolder(const QString& name, const QColor& colour) {
        auto* holder = new QLabel(window.get());
        holder->setObjectName(name);
        holder->setPixmap(Filled(colour));
        // An explicit hide is needed: showing the window also shows its children, except those
        // hidden explicitly.
        holder->setVisible(false);
        holder->setEnabled(false);
    }
};

} // namespace

class Schemes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and each data row, so a name set by one case
    // never reaches the next.
    void init() { scheme_ = appearance::SchemeChoice(); }

    void startsWithGreenAndListsTheComboOrder() {
        QCOMPARE(appearance::SchemeChoice().name, std::string("Green"));
        const std::array<std::string_view, 4> expected{"Blue", "Pink", "Green", "Silver"};
        QVERIFY(appearance::kSchemeNames == expected);
    }

    // QtTest pairs this table with matching() by name and runs that function once per row. The
    // last four rows pin an exact match: another case, an unknown name, empty text and a leading
    // space each give an empty result and index -1.
    void matching_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("index"); // into kBody/kBanner; -1 when nothing matches
        QTest::newRow("Blue") << "Blue"
                              << "Blue" << 0;
        QTest::newRow("Pink") << "Pink"
                              << "Pink" << 1;
        QTest::newRow("Green") << "Green"
                               << "Green" << 2;
        QTest::newRow("Silver") << "Silver"
                                << "Silver" << 3;
        QTest::newRow("lower case") << "green"
                                    << "" << -1;
        QTest::newRow("no scheme") << "Purple"
                                   << "" << -1;
        QTest::newRow("empty") << ""
                               << "" << -1;
        QTest::newRow("padded") << " Blue"
                                << "" << -1;
    }

    // Applies each name to an empty window and then to one that already shows Silver, because an
    // unmatched name must leave the target untouched in both. "Pink" (index 1) turns both bodies
    // magenta; "green" (index -1) leaves the first without a picture and the second at kBody[3].
    void matching() {
        QFETCH(QString, name);
        QFETCH(QString, scheme);
        QFETCH(int, index);
        QCOMPARE(QString::fromStdString(appearance::MatchScheme(name.toStdString())), scheme);

        // A window just created: its targets show the scheme, or stay empty.
        scheme_.name = name.toStdString();
        SkinnedWindow fresh;
        appearance::ApplyScheme(scheme_, *fresh.window, *fresh.target);
        appearance::ApplyScheme(scheme_, *fresh.window, *fresh.banner, QStringLiteral("Header"));
        QCOMPARE(Shown(*fresh.target), index < 0 ? QColor() : kBody[index]);
        QCOMPARE(Shown(*fresh.banner), index < 0 ? QColor() : kBanner[index]);
        // The choice keeps its text even when nothing matches: "Purple" is still "Purple" after
        // both calls, not replaced by a default.
        QCOMPARE(CurrentSchemeAfter(), name);

        // A window already showing Silver: the new scheme, or Silver still.
        SkinnedWindow showing;
        scheme_.name = "Silver";
        appearance::ApplyScheme(scheme_, *showing.window, *showing.target);
        appearance::ApplyScheme(scheme_, *showing.window, *showing.banner,
                                QStringLiteral("Header"));
        showing.window->show();
        // The second apply has to work on a window that is on screen, unlike the fresh one above,
        // which is never shown.
        QVERIFY(QTest::qWaitForWindowExposed(showing.window.get()));
        scheme_.name = name.toStdString();
        appearance::ApplyScheme(scheme_, *showing.window, *showing.target);
        appearance::ApplyScheme(scheme_, *showing.window, *showing.banner,
                                QStringLiteral("Header"));
        QCOMPARE(Shown(*showing.target), index < 0 ? kBody[3] : kBody[index]);
        QCOMPARE(Shown(*showing.banner), index < 0 ? kBanner[3] : kBanner[index]);
    }

    void targetTakesACopyAndHoldersStayHidden() {
        SkinnedWindow skinned;
        skinned.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(skinned.window.get()));
        scheme_.name = "Pink";
        appearance::ApplyScheme(scheme_, *skinned.window, *skinned.target);
        auto* holder = skinned.window->findChild<QLabel*>(QStringLiteral("Pink"));
        QVERIFY(holder);
        QCOMPARE(skinned.target->pixmap().size(), holder->pixmap().size());

        // Drawing into the target's picture leaves the holder's alone.
        QPixmap changed = skinned.target->pixmap();
        // QPixmap shares its data until it is written to, so this fill first detaches the local
        // copy; the holder must still read magenta afterwards.
        changed.fill(Qt::yellow);
        skinned.target->setPixmap(changed);
        QCOMPARE(Shown(*holder), kBody[1]);
        QVERIFY(!holder->isVisible());
        QVERIFY(!holder->isEnabled());

        // Applying again restores the scheme's picture.
        appearance::ApplyScheme(scheme_, *skinned.window, *skinned.target);
        QCOMPARE(Shown(*skinned.target), kBody[1]);
    }

    void holderOfTheRightRoleOnly() {
        // A window with body holders only: the banner suffix finds nothing to take.
        SkinnedWindow skinned;
        // Deleting a child also removes it from its parent, so a search no longer finds it. The
        // other three banner holders and the plain "Blue" holder remain, and the banner must take
        // none of them.
        delete skinned.window->findChild<QLabel*>(QStringLiteral("BlueHeader"));
        scheme_.name = "Blue";
        appearance::ApplyScheme(scheme_, *skinned.window, *skinned.banner,
                                QStringLiteral("Header"));
        QCOMPARE(Shown(*skinned.banner), QColor());
        appearance::ApplyScheme(scheme_, *skinned.window, *skinned.target);
        QCOMPARE(Shown(*skinned.target), kBody[0]);
    }

    void holdersNamingAFileDecodeItWhenFirstShown() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QWidget window;
        const char* names[] = {"Blue", "Pink", "Green", "Silver"};
        QLabel* holders[4] = {};
        for (int i = 0; i < 4; ++i) {
            const QString file = folder.filePath(QString::fromLatin1(names[i]) + ".png");
            // PNG is lossless, so the decoded pixel can be compared with kBody exactly.
            QVERIFY(Filled(kBody[i]).save(file));
            holders[i] = new QLabel(&window);
            holders[i]->setObjectName(QString::fromLatin1(names[i]));
            holders[i]->setProperty(appearance::kPictureProperty, file);
            holders[i]->setVisible(false);
        }
        auto* target = new QLabel(&window);
        // Setting the property only names a file; no holder has a picture until a scheme asks for
        // it.
        for (QLabel* holder : holders)
            QVERIFY(holder->pixmap().isNull());

        scheme_.name = "Pink";
        appearance::ApplyScheme(scheme_, window, *target);
        QCOMPARE(Shown(*target), kBody[1]);
        QCOMPARE(Shown(*holders[1]), kBody[1]); // kept: the file is not read again
        // Only the chosen holder was decoded; the other three still carry just their file names.
        for (int i : {0, 2, 3})
            QVERIFY(holders[i]->pixmap().isNull());

        scheme_.name = "Silver";
        appearance::ApplyScheme(scheme_, window, *target);
        QCOMPARE(Shown(*target), kBody[3]);
        QVERIFY(holders[0]->pixmap().isNull());
        // Blue was never applied, so this call is what decodes its file, and the size is that of
        // Filled's default, 20 by 10.
        QCOMPARE(appearance::HolderPicture(*holders[0]).size(), QSize(20, 10));

        // A holder naming no picture, or one that can't be read, carries none.
        QLabel bare;
        QVERIFY(appearance::HolderPicture(bare).isNull());
        bare.setProperty(appearance::kPictureProperty, folder.filePath("missing.png"));
        QVERIFY(appearance::HolderPicture(bare).isNull());
    }

    void startUpPicturesAreTheirFilesDecoded() {
        // The main window's pictures come compiled in decoded; each must be exactly what
        // decoding its file gives, and a picture compiled in only as a file still decodes.
        for (const char* scheme : {"Blue", "Pink", "Green", "Silver"}) {
            for (const char* part : {"Main", "Header", "Add"}) {
                const QString file = QStringLiteral(":/pictures/%1%2.jpg")
                                         .arg(QLatin1String(scheme), QLatin1String(part));
                const bool decodedAtBuild = QLatin1String(part) != QLatin1String("Add");
                // mid(2) drops the leading ":/", so ":/pictures/BlueMain.jpg" is looked for at
                // ":/decoded/pictures/BlueMain.jpg". That entry must exist for Main and Header and
                // must be absent for Add, which proves that both ways of loading are exercised.
                QCOMPARE(QFile::exists(QStringLiteral(":/decoded/") + file.mid(2)), decodedAtBuild);
                QLabel holder;
                holder.setProperty(appearance::kPictureProperty, file);
                const QImage shown = appearance::HolderPicture(holder).toImage();
                // QImage treats images of different formats as unequal, so the decoded file is
                // first converted to the format of the picture shown.
                const QImage expected = QImage(file).convertToFormat(shown.format());
                // Without this check a missing file would pass, since two null images compare
                // equal.
                QVERIFY2(!expected.isNull(), qPrintable(file));
                QVERIFY2(shown == expected, qPrintable(file));
            }
        }
    }

private:
    QString CurrentSchemeAfter() const { return QString::fromStdString(scheme_.name); }

    appearance::SchemeChoice scheme_;
};

class Fonts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutFacesResolve() {
        appearance::RegisterFonts();
        appearance::RegisterFonts(); // a second call changes nothing
        // Tahoma may come from Wine's font file or from the system; the case is skipped only when
        // neither has it.
        const bool wine = QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        if (!wine && !QFontDatabase::families().contains(QStringLiteral("Tahoma")))
            QSKIP("neither the system nor Wine's fonts provide Tahoma");

        // 8 pt at 96 dots per inch is 8 * 96 / 72 = 10.67 pixels, hence the 11 in the size check
        // below. That check only warns, because the result depends on the screen's resolution.
        QFont tahoma(QStringLiteral("Tahoma"), 8);
        // QFontInfo reports the face Qt really picked, not the one requested, so an equal family
        // means no substitute was used.
        QCOMPARE(QFontInfo(tahoma).family(), QStringLiteral("Tahoma"));
        QVERIFY(!QFontInfo(tahoma).bold());
        tahoma.setBold(true);
        QCOMPARE(QFontInfo(tahoma).family(), QStringLiteral("Tahoma"));
        QVERIFY(QFontInfo(tahoma).bold());
        QCOMPARE(QFontDatabase::styles(QStringLiteral("Tahoma")).size() >= 2, true);

        // 8 pt at the layouts' 96 dots per inch is the 11-pixel face they are drawn for.
        if (QFontInfo(QFont(QStringLiteral("Tahoma"), 8)).pixelSize() != 11)
            qWarning("Tahoma 8 pt is not 11 pixels high here (another resolution?)");

        const QFont msSans(QStringLiteral("MS Sans Serif"), 8);
        const bool wineMsSans =
            QFile::exists(QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf"));
        // Without Wine's own file, a request for MS Sans Serif has to end up at Tahoma.
        QCOMPARE(QFontInfo(msSans).family(),
                 wineMsSans ? QStringLiteral("MS Sans Serif") : QStringLiteral("Tahoma"));
    }
};

class Shell : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // QDesktopServices calls this by its name, so it must stay a slot taking one QUrl. It is
    // public because QtTest runs private slots as test functions.
    void Opened(const QUrl& url) { opened.append(url); }

private Q_SLOTS:
    void passesTheAddressUnchanged() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Opened");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "Opened");
        desktop::ShellOpen("https://example.org/kinfolio/?from=about");
        desktop::ShellOpen("mailto:support@example.org");
        // Handlers are removed before the checks, because a failing QCOMPARE returns at once and
        // would leave this object registered.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].toString(), QStringLiteral("https://example.org/kinfolio/?from=about"));
        QCOMPARE(opened[1].scheme(), QStringLiteral("mailto"));
        // A mailto URL has no host part, so the whole recipient is found in path().
        QCOMPARE(opened[1].path(), QStringLiteral("support@example.org"));
    }

private:
    QList<QUrl> opened;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // qExec returns 0 when all went well. The results are combined with OR, so any failure makes
    // the exit code non-zero, but the code is not a count: 1 and 2 give 3.
    int failed = 0;
    {
        Fonts fonts; // first, before any window has resolved a face
        failed |= QTest::qExec(&fonts, argc, argv);
    }
    {
        Schemes schemes;
        failed |= QTest::qExec(&schemes, argc, argv);
    }
    {
        Shell shell;
        failed |= QTest::qExec(&shell, argc, argv);
    }
    return failed;
}

#include "schemes_fonts_shell_test.moc"
