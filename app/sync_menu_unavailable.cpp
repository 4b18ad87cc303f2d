// A build without the sync offers no sync in the menu.
#include "app/sync_menu.h"

void AddSyncItem(QMenu&, QWidget&, alerts::Prompter&,
                 std::function<const store::ContactsFolder&()>, std::function<void()>) {}
