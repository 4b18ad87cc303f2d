#pragma once
// The contact list's menu item "Sync with Address Book…".

#include <functional>

#include "store/contacts_folder.h"
#include "sync/sync_session.h"

class QMenu;
class QWidget;
namespace alerts {
class Prompter;
}

// Adds the item to menu; it runs the Sync with Address Book window over window on the
// contacts folder that folder gives at the time, through services, then calls refresh; errors
// go to prompter.
void AddSyncItem(QMenu& menu, QWidget& window, alerts::Prompter& prompter,
                 const contactsync::SyncServices& services,
                 std::function<const store::ContactsFolder&()> folder,
                 std::function<void()> refresh);
