#pragma once
// The volume of the iPod the program works on, as noticing it come and go and ejecting it need
// it: the one place where these reach discovery.

#include <string>

#include "platform/filesystem.h"
#include "store/contacts_folder.h"

namespace app {

// Searches once, without asking anybody; true when an iPod with a contacts folder is mounted.
bool IpodMounted(platform::FileSystem& files);

// True while the iPod of folder is still mounted where it was found, with its contacts folder
// (another iPod found first is not the one the list shows).
bool IpodStillMounted(const store::ContactsFolder& folder);

// The root folder of the iPod of folder, as a path of the system ("/media/IPOD/", "E:\").
std::string IpodRootPath(const store::ContactsFolder& folder);

} // namespace app
