#pragma once
// What screen readers are told of the windows where Qt's own account falls short: the role
// of a window drawn without a frame, alerts announced as alerts, the pictures of schemes not
// shown left out, a combo box named by its caption, words of several labels read as one.

#include <QAccessible>
#include <QString>

class QComboBox;
class QLabel;
class QWidget;

namespace windowkit {

// Screen readers are given role for widget (Window for the main window, Dialog, AlertMessage)
// instead of the one Qt derives from its class. Its children left out (LeaveOut) are not
// among its accessible children.
void ExposeWithRole(QWidget& widget, QAccessible::Role role);

// Leaves widget out of the tree screen readers walk; its parent must be exposed with
// ExposeWithRole.
void LeaveOut(QWidget& widget);

// Leaves out every child of window hidden now: the layouts' pictures of the schemes not
// shown, which only hold them for the one shown.
void LeaveHiddenChildrenOut(QWidget& window);

// Ties a layout's label to the field it captions: the field is named by the label's words
// without the colon, and screen readers also find the label through its relation.
void TieLabelToField(QLabel& label, QWidget& field);

// Names a combo box by its caption. Qt names one by its current item on Linux and counts on
// the label's relation, which a reader that asks for the name never sees.
void NameComboBox(QComboBox& box, const QString& name);

// The labels' words read as one text, by the first label; the others are left out. The
// labels are lines of one message.
void ReadAsOne(const QList<QLabel*>& lines);

// Tells screen readers that window, just shown, is an alert.
void AnnounceAlert(QWidget& window);

} // namespace windowkit
