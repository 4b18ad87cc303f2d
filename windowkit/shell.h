#pragma once
// What opens the windows' links (a web page, a new e-mail) in the desktop's own programs. The
// program's entry makes the desktop's shell and hands it to the windows; tests hand their own.

#include <string>

namespace windowkit {

class Shell {
public:
    virtual ~Shell() = default;
    // Opens a document or address ("https://...", "mailto:..."); the result is not reported.
    virtual void Open(const std::string& target) = 0;
};

// The desktop's shell (desktop::ShellOpen).
class DesktopShell final : public Shell {
public:
    void Open(const std::string& target) override;
};

} // namespace windowkit
