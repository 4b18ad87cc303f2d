#pragma once
// A layout's object found by its name, for windows that go through a table of their fields
// rather than naming each object in code.

#include <QString>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <string_view>

namespace windowkit {

// The window's object of that name and type; a layout without it is a fault of the program.
template <class T> T& LayoutObject(const QWidget& window, std::string_view name) {
    T* object =
        window.findChild<T*>(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    if (object == nullptr)
        throw std::logic_error("The window's layout has no object " + std::string(name) + ".");
    return *object;
}

} // namespace windowkit
