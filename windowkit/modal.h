#pragma once
// Running a window modally. Without a window manager nobody hands the keyboard back to the
// window beneath a closed one, so the one runner every window goes through does.

class QDialog;
class QWidget;

namespace windowkit {

// How a modal window or an alert was closed. The values are the platform's modal results, the
// numbers the windows return.
enum class ModalResult : int {
    None = 0, // closed some other way (rejected)
    Ok = 1,
    Cancel = 2,
    Yes = 6,
    No = 7,
};

// Runs the window modally and then hands the keyboard back to handBackTo (by default the
// window's owner, or the window active when it opened). Returns the window's result.
int RunModal(QDialog& window, QWidget* handBackTo = nullptr);

// Ends the modal run of the window with the result.
void EndModal(QDialog& window, ModalResult result);

// The window new alerts and dialogs belong to: the modal window on top, or the active one.
QWidget* ActiveOwner();

} // namespace windowkit
