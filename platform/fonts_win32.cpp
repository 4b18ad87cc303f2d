// Fonts on Windows: the program's faces lie in "fonts" beside the executable.
#include "platform/fonts.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

#include <vector>

namespace platform {

std::string ProgramFontFolder() {
    // Wide, then UTF-8: the folder's name may hold letters the ANSI code page lacks.
    std::vector<wchar_t> self(MAX_PATH);
    DWORD length = 0;
    while ((length = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()))) ==
               self.size() &&
           self.size() < 32768)
        self.resize(self.size() * 2);
    if (length == 0 || length == self.size())
        return "fonts/";
    std::wstring folder(self.data(), length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    folder += L"fonts/";
    std::string utf8 = Utf8FromWide(folder);
    // Qt's file names take "/" on every system; Windows takes it too.
    for (char& c : utf8)
        if (c == '\\')
            c = '/';
    return utf8;
}

// Qt registers the faces file by file (QFontDatabase::addApplicationFont) on Windows.
bool AddFontFolder(const std::string&) { return false; }

} // namespace platform
