#pragma once
// What the program's modal windows share: no frame, a fixed client area, the font size every
// layout is drawn for, the desktop's centre at every showing and no Esc.

#include <QColor>
#include <QDialog>

class QKeyEvent;
class QShowEvent;
class QWidget;

namespace windowkit {

// The base of the modal windows: centred on the desktop (not on the owner) each time it is
// shown, and Esc is swallowed, as no window of the program has a cancel key.
class ModalWindow : public QDialog {
    Q_OBJECT

public:
    explicit ModalWindow(QWidget* owner = nullptr) : QDialog(owner) {}

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Frameless, application-modal, fixed at the layout's size; the background colour fills
// wherever no picture covers the window. The form gets the layouts' 11-pixel font: every
// control of the layouts names its own face and inherits that size. Screen readers see a
// dialog without the layout's hidden pictures (the schemes not shown).
void SetUpModalWindow(QDialog& window, const QColor& background);

// Widens every text label whose text doesn't fit its designed width, so that no caption is
// cut where this system draws the face a little wider than the layout was designed with.
void FitLabelsToText(QWidget& window);

// The system's button-face colour.
QColor ButtonFace();

// True for a key that no window of the program lets reach QDialog's own handling:
// Esc (which would close it as a cancel).
bool IsEscape(const QKeyEvent& event);

} // namespace windowkit
