#include "windowkit/accessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFocusFrame>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>

#include "windowkit/clickable_label.h"

namespace windowkit {

namespace {

// Dynamic properties that mark a widget for the interfaces below.
const char* const kRoleProperty = "kinfolio_accessibleRole";
const char* const kLeftOutProperty = "kinfolio_accessibleLeftOut";

// The children screen readers see: Qt's own rule (child widgets that are neither windows nor
// menus) without the ones left out.
QList<QWidget*> ReadChildren(const QWidget& parent) {
    QList<QWidget*> children;
    for (QObject* object : parent.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child != nullptr && !child->isWindow() && qobject_cast<QMenu*>(child) == nullptr &&
            qobject_cast<QFocusFrame*>(child) == nullptr &&
            !child->property(kLeftOutProperty).toBool())
            children.append(child);
    }
    return children;
}

// A widget with the role it was given.
class RoleInterface : public QAccessibleWidget {
public:
    explicit RoleInterface(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override {
        return static_cast<QAccessible::Role>(widget()->property(kRoleProperty).toInt());
    }
    int childCount() const override { return static_cast<int>(ReadChildren(*widget()).size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = ReadChildren(*widget());
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr)
            return -1;
        return static_cast<int>(
            ReadChildren(*widget()).indexOf(qobject_cast<QWidget*>(child->object())));
    }
};

// A combo box named by its accessible name; its value is the item shown, its child the list
// it drops down, as in Qt's own.
class NamedComboBox : public RoleInterface {
public:
    explicit NamedComboBox(QComboBox* box) : RoleInterface(box) {}

    int childCount() const override { return Box().view() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && Box().view() != nullptr
                   ? QAccessible::queryAccessibleInterface(Box().view())
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && Box().view() != nullptr && child->object() == Box().view()
                   ? 0
                   : -1;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return Box().currentText();
        return RoleInterface::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = RoleInterface::state();
        state.expandable = true;
        state.expanded = Box().view() != nullptr && Box().view()->isVisible();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + RoleInterface::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) {
            RoleInterface::doAction(action);
            return;
        }
        // After the reader's call has returned: the popup runs the box's events.
        QComboBox* box = &Box();
        QMetaObject::invokeMethod(box, [box] { box->showPopup(); }, Qt::QueuedConnection);
    }

private:
    QComboBox& Box() const { return *static_cast<QComboBox*>(widget()); }
};

// A label that acts as a button or a link.
class ClickableInterface : public RoleInterface {
public:
    ClickableInterface(QWidget* label, ClickableLabel* clickable)
        : RoleInterface(label), clickable_(clickable) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::State state() const override {
        QAccessible::State state = RoleInterface::state();
        state.focusable = true;
        state.linked = role() == QAccessible::Link;
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Accelerator && clickable_ && !clickable_->Shortcut().isEmpty())
            return clickable_->Shortcut().toString(QKeySequence::NativeText);
        return RoleInterface::text(kind);
    }
    QStringList actionNames() const override {
        return QStringList{pressAction(), setFocusAction()};
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction() && clickable_ && !clickable_->Shortcut().isEmpty())
            return {clickable_->Shortcut().toString(QKeySequence::NativeText)};
        return RoleInterface::keyBindingsForAction(action);
    }
    void doAction(const QString& action) override {
        // A reader may focus it even though neither Tab nor a click does: the layouts' tab
        // order stays as it is.
        if (action == setFocusAction())
            widget()->setFocus(Qt::OtherFocusReason);
        if (action != pressAction())
            return;
        // After the reader's call has returned: a click may open a modal window.
        if (clickable_)
            QMetaObject::invokeMethod(clickable_.data(), &ClickableLabel::Click,
                                      Qt::QueuedConnection);
    }

private:
    QPointer<ClickableLabel> clickable_;
};

QAccessibleInterface* MakeInterface(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType() || !object->property(kRoleProperty).isValid())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* clickable =
            widget->findChild<ClickableLabel*>(QString(), Qt::FindDirectChildrenOnly))
        return new ClickableInterface(widget, clickable);
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return new NamedComboBox(box);
    return new RoleInterface(widget);
}

// Marks the widget and drops the interface Qt may have made for it already (events sent
// while the layout was built make them), so that the next one asked for is made here.
void UseOwnInterface(QWidget& widget, QAccessible::Role role) {
    static const bool installed = [] {
        QAccessible::installFactory(&MakeInterface);
        return true;
    }();
    (void)installed;
    widget.setProperty(kRoleProperty, static_cast<int>(role));
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void ExposeWithRole(QWidget& widget, QAccessible::Role role) {
    UseOwnInterface(widget, role);
}

void LeaveOut(QWidget& widget) {
    widget.setProperty(kLeftOutProperty, true);
}

void LeaveHiddenChildrenOut(QWidget& window) {
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            LeaveOut(*child);
}

void TieLabelToField(QLabel& label, QWidget& field) {
    label.setBuddy(&field);
    QString name = label.text();
    name.remove(QLatin1Char('&'));
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    field.setAccessibleName(name.trimmed());
}

void NameComboBox(QComboBox& box, const QString& name) {
    box.setAccessibleName(name);
    // Its list, dropped down, is the list of the same things.
    if (box.view() != nullptr)
        box.view()->setAccessibleName(name);
    UseOwnInterface(box, QAccessible::ComboBox);
}

void ReadAsOne(const QList<QLabel*>& lines) {
    if (lines.isEmpty())
        return;
    QStringList words;
    for (QLabel* line : lines)
        words << line->text();
    lines.front()->setAccessibleName(words.join(QLatin1Char(' ')));
    for (QLabel* line : lines.mid(1))
        LeaveOut(*line);
}

void AnnounceAlert(QWidget& window) {
    QAccessibleEvent event(&window, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace windowkit
