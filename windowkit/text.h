#pragma once
// Conversion between the widgets' text and the program's 8-bit text (the system's 8-bit
// encoding: UTF-8 on Linux, the ANSI code page on Windows).

#include <QString>
#include <string>

inline std::string ToText(const QString& s) {
    return s.toLocal8Bit().toStdString();
}

inline QString FromText(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}
