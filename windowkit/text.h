#pragma once
// Conversion between the widgets' text and the program's text, which is UTF-8 on every
// system: the store converts card contents to and from the card encoding itself.

#include <QString>
#include <string>

inline std::string ToText(const QString& s) {
    return s.toUtf8().toStdString();
}

inline QString FromText(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
