#pragma once
// Where the program's windows open: the middle of the desktop, never of their owner.

class QWidget;

namespace windowkit {

// Moves the window so that its frame sits in the middle of the primary screen; does nothing
// when there is no screen. The window's size must already be final.
void CentreOnDesktop(QWidget& window);

} // namespace windowkit
