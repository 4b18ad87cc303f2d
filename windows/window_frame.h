#pragma once
// What the program's modal windows share: no frame, a fixed client area and the font size
// every layout is drawn for. They open centred on the desktop (app/desktop_centre.h).

#include <QColor>

class QDialog;
class QKeyEvent;
class QWidget;

namespace windows {

// Frameless, application-modal, fixed at the layout's size; the background colour fills
// wherever no picture covers the window. The form's font is set to 11 pixels: every
// control of the layouts names its own face and inherits that size.
void SetUpModalWindow(QDialog& window, const QColor& background);

// Widens every text label whose text doesn't fit its designed width, so that no caption is
// cut where this system draws the face a little wider than the layout was designed with.
void FitLabelsToText(QWidget& window);

// The system's button-face colour.
QColor ButtonFace();

// True for a key that no window of the program lets reach QDialog's own handling:
// Esc (which would close it as a cancel).
bool IsEscape(const QKeyEvent& event);

} // namespace windows
