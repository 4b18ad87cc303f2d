#pragma once
// The volume of the iPod the program works on, as noticing it come and go and ejecting it need
// it: the one place where these reach discovery.

#include <string>

namespace app {

// Searches once, without asking anybody; true when an iPod with a contacts folder is mounted,
// which then becomes the one worked on.
bool FindMountedIpod();

// True while the iPod worked on is still mounted where it was found, with its contacts folder.
bool IpodStillMounted();

// The root folder of the iPod worked on, as a path of the system ("/media/IPOD/", "E:\").
std::string IpodRootPath();

} // namespace app
