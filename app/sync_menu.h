#pragma once
// The contact list's menu item "Sync with Address Book…", where this build has the sync.

#include <functional>

class QMenu;
class QWidget;

// Adds the item to menu; it runs the Sync with Address Book window over window and calls
// refresh when the sync changed the iPod's cards. Adds nothing where there is no sync.
void AddSyncItem(QMenu& menu, QWidget& window, std::function<void()> refresh);
