#pragma once
// A label that acts as a button or a link (the main window's banner, the About window's web
// and e-mail addresses): a left click released over it, Space or Enter while it has the
// focus and a screen reader's press action all emit clicked. Screen readers see it with the
// role and name given, its press action and the key that presses it from anywhere in its
// window, if any.

#include <QAccessible>
#include <QKeySequence>
#include <QObject>
#include <QString>

class QLabel;

namespace windowkit {

class ClickableLabel : public QObject {
    Q_OBJECT

public:
    // role: QAccessible::Button or QAccessible::Link. The label keeps its focus policy (the
    // layouts' tab order stays as it is); a screen reader can focus it.
    ClickableLabel(QLabel& label, QAccessible::Role role, const QString& name);

    // The key that presses it from anywhere in its window (F1 for the banner), told to screen
    // readers; the window's own shortcut does the pressing.
    void SetShortcut(const QKeySequence& key) { shortcut_ = key; }
    QKeySequence Shortcut() const { return shortcut_; }

    // What a click does: emits clicked.
    void Click();

Q_SIGNALS:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel& label_;
    QKeySequence shortcut_;
};

} // namespace windowkit
