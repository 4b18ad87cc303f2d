/*
 * Makes a QLabel pressable through an event filter, without subclassing the label. Mouse and key
 * events that count as a press go to Click, which emits clicked; others go on to the label.
 */
#include "windowkit/clickable_label.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "windowkit/accessible.h"

namespace windowkit {

// As the label's child, this object is deleted with it, so the caller need not keep or delete it.
ClickableLabel::ClickableLabel(QLabel& label, QAccessible::Role role, const QString& name)
    : QObject(&label), label_(label) {
    label.setAccessibleName(name);
    label.installEventFilter(this);
    // Made once this object is the label's child, which the interface looks for.
    ExposeWithRole(label, role);
}

void ClickableLabel::Click() {
    Q_EMIT clicked();
}

bool ClickableLabel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &label_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        // A click is a left press released over the label.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !label_.rect().contains(mouse->position().toPoint()))
            break;
        Click();
        return true;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool press = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                           key->key() == Qt::Key_Enter;
        if (!press || key->modifiers() != Qt::NoModifier)
            break;
        Click();
        // Stops the key here; passed on, Return could also press a dialog's default button.
        return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        label_.update();
        break;
    case QEvent::Paint: {
        // Calling event() directly does not go through the filters again, as sending the event
        // would, so this does not recurse.
        if (!label_.hasFocus())
            break;
        // The label draws itself, then the focus rectangle goes over it.
        static_cast<QObject&>(label_).event(event);
        QPainter painter(&label_);
        QStyleOptionFocusRect focus;
        focus.initFrom(&label_);
        label_.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, &label_);
        // Keeps the label from painting a second time, over the rectangle.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace windowkit
