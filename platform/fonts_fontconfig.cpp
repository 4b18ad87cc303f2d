// Fonts through fontconfig.
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include <sys/stat.h>

namespace platform {

namespace {

std::string EscapedForXml(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string ProgramFontFolder() { return "/usr/share/wine/fonts/"; }

bool AddFontFolder(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // A configuration of our own, made current before the first font lookup, is used in place
    // of the one fontconfig would load by itself; that one also parses every template of
    // fontconfig's conf.avail folder, which costs as much again as the system's rules. The
    // folder is a plain <dir> of it, so its faces come from the cache like every other.
    FcConfig* config = FcConfigCreate();
    if (config == nullptr)
        return false;
    const std::string extra =
        "<?xml version=\"1.0\"?><fontconfig><dir>" + EscapedForXml(folder) + "</dir></fontconfig>";
    const bool loaded =
        FcConfigParseAndLoad(config, nullptr, FcTrue) &&
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(extra.c_str()),
                                       FcTrue) &&
        FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
    // The current configuration holds its own reference.
    FcConfigDestroy(config);
    return loaded;
}

} // namespace platform
