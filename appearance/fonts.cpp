// The layouts are drawn for Tahoma 8 pt and MS Sans Serif. Where the system lacks them,
// the metric-compatible faces of Wine's font package serve (fontconfig doesn't scan their
// folder; on Windows the program brings them in a folder of its own): through the font configuration where that can be done, else registered file by
// file; failing those, the system's sans-serif serves.

#include "appearance/appearance.h"
#include "platform/fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <future>

namespace appearance {
namespace {


bool HasFamily(const QString& family) {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// Where the program's faces are.
const QString& FontFolder() {
    static const QString folder = QString::fromStdString(platform::ProgramFontFolder());
    return folder;
}

void AddFontFiles(const QStringList& files) {
    for (const QString& name : files) {
        const QString path = FontFolder() + name;
        if (QFile::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
}

// Before any font is looked up: Wine's folder joins the system's font configuration, where
// its faces come from the font cache instead of being parsed on every start.
void ConfigureFonts() {
    if (QFile::exists(FontFolder() + QStringLiteral("tahoma.ttf")))
        platform::AddFontFolder(FontFolder().toStdString());
}

// The configuration begun early, if it was; a future's destructor waits for its thread.
std::future<void>& EarlyConfiguration() {
    static std::future<void> configuring;
    return configuring;
}

} // namespace

void BeginRegisteringFonts() {
    std::future<void>& configuring = EarlyConfiguration();
    if (!configuring.valid())
        configuring = std::async(std::launch::async, ConfigureFonts);
}

void RegisterFonts() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;

    if (std::future<void>& configuring = EarlyConfiguration(); configuring.valid())
        configuring.get();
    else
        ConfigureFonts();
    const QString tahoma = QStringLiteral("Tahoma");
    const QString msSansSerif = QStringLiteral("MS Sans Serif");
    if (!HasFamily(tahoma))
        AddFontFiles({QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")});
    if (!HasFamily(msSansSerif))
        AddFontFiles({QStringLiteral("ms_sans_serif.ttf")});

    // Whatever is still missing is drawn in the nearest face there is.
    const QString sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    const bool haveTahoma = HasFamily(tahoma);
    if (!haveTahoma)
        QFont::insertSubstitution(tahoma, sans);
    if (!HasFamily(msSansSerif))
        QFont::insertSubstitution(msSansSerif, haveTahoma ? tahoma : sans);
}

void UseLayoutFont(QWidget& window) {
    QFont font = window.font();
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    window.setFont(font);
    FollowScale(window);
}

} // namespace appearance
