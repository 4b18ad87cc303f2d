// The program's settings on Windows: the registry key of the current user, which QSettings in
// its native format is. Two things are asked of the registry itself: whether the key is there
// (QSettings creates it as soon as it looks), and a value's type (QSettings reads a binary or
// expandable value as text too, and only a plain string value is a setting of this program).

#include "desktop/settings.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <windows.h>

#include <stdexcept>
#include <string>

namespace desktop {
namespace {

const wchar_t* const kKeyPath = L"Software\\Quillmere Software\\Kinfolio";

QSettings ProgramSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromLatin1(kSettingsOrganisation),
                     QString::fromLatin1(kSettingsApplication));
}

QString FromText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string KeyName() {
    return "HKEY_CURRENT_USER\\Software\\" + std::string(kSettingsOrganisation) + "\\" +
           kSettingsApplication;
}

[[noreturn]] void Fail(const std::string& what, const std::string& name, const QString& why) {
    throw std::runtime_error(what + " \"" + name + "\" of the registry key \"" + KeyName() +
                             "\": " + why.toStdString());
}

// The value's registry type; REG_NONE when it is missing.
DWORD StoredType(const std::string& name) {
    DWORD type = REG_NONE;
    const LONG status = RegGetValueW(HKEY_CURRENT_USER, kKeyPath,
                                     reinterpret_cast<const wchar_t*>(FromText(name).utf16()),
                                     RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, nullptr);
    if (status == ERROR_FILE_NOT_FOUND)
        return REG_NONE;
    if (status != ERROR_SUCCESS)
        Fail("Can't read the value", name, qt_error_string(static_cast<int>(status)));
    return type;
}

} // namespace

std::string SettingsPlace() {
    return "the registry key \"" + KeyName() + "\"";
}

bool SettingsExist() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::string ReadSetting(const std::string& name) {
    const DWORD type = StoredType(name);
    if (type == REG_NONE)
        return {};
    const QVariant value = ProgramSettings().value(FromText(name));
    if (type != REG_SZ || value.typeId() != QMetaType::QString)
        throw std::runtime_error("The value \"" + name + "\" of the registry key \"" + KeyName() +
                                 "\" is not text");
    return value.toString().toUtf8().toStdString();
}

void WriteSetting(const std::string& name, const std::string& value) {
    QSettings settings = ProgramSettings();
    settings.setValue(FromText(name), FromText(value));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        Fail("Can't write the value", name, QStringLiteral("access denied"));
}

} // namespace desktop
