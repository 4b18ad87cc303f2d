// The per-user settings store on Windows: the registry, through the ANSI registry calls.

#include "desktop/desktop.h"
#include "platform/win32_error.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace desktop {
namespace win32 = platform::win32;
namespace {

// Keeps text settings in the Windows registry behind the Registry interface. A caller picks a root
// (the current user's by default), opens a key, then reads or writes values by name; both throw
// while no key is open. The open key is remembered as a path as well as a handle, so a key that
// could not be opened can still be read as empty and be created by the first write. Failures to
// create, read or write become exceptions carrying the key's full name and the system's text.
std::string RootName(std::uint32_t root) {
    switch (root) {
    case 0x80000000u:
        return "HKEY_CLASSES_ROOT";
    case 0x80000001u:
        return "HKEY_CURRENT_USER";
    case 0x80000002u:
        return "HKEY_LOCAL_MACHINE";
    case 0x80000003u:
        return "HKEY_USERS";
    default: {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(root));
        return hex;
    }
    }
}

// On 64-bit Windows 0x80000001 passes through a negative LONG and becomes 0xFFFFFFFF80000001, the
// value of HKEY_CURRENT_USER. Without the signed step the upper half would be zero and would not
// match the predefined handle.
HKEY RootHandle(std::uint32_t root) {
    // The predefined keys are these numbers sign-extended to a handle.
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
}

class Win32Registry final : public Registry {
public:
    ~Win32Registry() override { CloseKey(); }

    // The open key is closed first because its path and handle belong to the old root; relative
    // keys then start from the new root again.
    void SetRootKey(std::uint32_t root) override {
        CloseKey();
        root_ = root;
    }

    // Probes with a handle of its own, so the current key stays as it is. Every failure to open
    // counts as absent, a refused access included.
    bool KeyExists(const std::string& key) override {
        HKEY handle = nullptr;
        if (RegOpenKeyExA(RootHandle(root_), Resolve(key).c_str(), 0, KEY_READ, &handle) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(handle);
        return true;
    }

    // An existing key is simply opened by RegCreateKeyExA, so calling this twice is harmless. It
    // returns true or throws, never false, and doesn't change the current key.
    bool CreateKey(const std::string& key) override {
        const std::string path = Resolve(key);
        HKEY handle = nullptr;
        const LONG status =
            RegCreateKeyExA(RootHandle(root_), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_READ | KEY_WRITE, nullptr, &handle, nullptr);
        if (status != ERROR_SUCCESS)
            throw std::runtime_error("Can't create the registry key \"" + FullName(path) +
                                     "\": " + win32::SystemText(static_cast<DWORD>(status)));
        RegCloseKey(handle);
        return true;
    }

    // A key that doesn't exist still becomes current (and the result says it doesn't
    // exist): a value written to it then creates it, so a setting is never dropped because
    // the key went away while the program ran.
    bool OpenKey(const std::string& key, bool canCreate) override {
        // Resolved before CloseKey, which clears the path a relative key builds on. If CreateKey
        // throws, the previous key is still open.
        const std::string path = Resolve(key);
        if (canCreate)
            CreateKey(key);
        CloseKey();
        path_ = path;
        open_ = true;
        // One handle serves both ReadString and WriteString, hence both access rights.
        if (RegOpenKeyExA(RootHandle(root_), path.c_str(), 0, KEY_READ | KEY_WRITE, &current_) ==
            ERROR_SUCCESS)
            return true;
        current_ = nullptr;
        return false;
    }

    std::string ReadString(const std::string& name) override {
        CheckOpen(name);
        // Open, but without a handle: the key could not be opened, so its values read as empty,
        // just like a missing value.
        if (current_ == nullptr)
            return {};
        // The size is asked for first and the data fetched second. Another process may change the
        // value between the two calls, so a grown value or a changed type starts the round again
        // with a fresh size.
        for (;;) {
            DWORD type = 0;
            DWORD size = 0;
            LONG status = RegQueryValueExA(current_, name.c_str(), nullptr, &type, nullptr, &size);
            if (status == ERROR_FILE_NOT_FOUND)
                return {};
            if (status != ERROR_SUCCESS)
                Fail("Can't read the value \"" + name + "\" of the registry key", status);
            if (type != REG_SZ)
                throw std::runtime_error("The value \"" + name + "\" of the registry key \"" +
                                         FullName(path_) + "\" is not text");
            std::string data(size, '\0');
            status = RegQueryValueExA(current_, name.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(data.data()), &size);
            if (status == ERROR_MORE_DATA)
                continue; // it grew meanwhile
            if (status != ERROR_SUCCESS)
                Fail("Can't read the value \"" + name + "\" of the registry key", status);
            if (type != REG_SZ)
                continue;
            // The second call reports the bytes it really stored, which may be fewer than were
            // allocated.
            data.resize(size);
            // The stored terminator (or terminators) are not part of the text.
            while (!data.empty() && data.back() == '\0')
                data.pop_back();
            return data;
        }
    }

    void WriteString(const std::string& name, const std::string& value) override {
        CheckOpen(name);
        // Creates the key that OpenKey could not open. The handle is kept, so later reads and
        // writes use it directly.
        if (current_ == nullptr) {
            const LONG status = RegCreateKeyExA(RootHandle(root_), path_.c_str(), 0, nullptr,
                                                REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                                nullptr, &current_, nullptr);
            if (status != ERROR_SUCCESS) {
                // Keeps null as the mark for "no handle", so CloseKey closes nothing and the next
                // write tries to create the key again.
                current_ = nullptr;
                Fail("Can't create the registry key", status);
            }
        }
        // The size of a REG_SZ value counts its terminator: "abc" is stored as 4 bytes, and
        // ReadString strips the last one again.
        const LONG status = RegSetValueExA(current_, name.c_str(), 0, REG_SZ,
                                           reinterpret_cast<const BYTE*>(value.c_str()),
                                           static_cast<DWORD>(value.size() + 1));
        if (status != ERROR_SUCCESS)
            Fail("Can't write the value \"" + name + "\" of the registry key", status);
    }

    // Resets handle, flag and path together; repeating it does nothing, so the destructor and
    // OpenKey may call it at any time.
    void CloseKey() override {
        if (current_ != nullptr)
            RegCloseKey(current_);
        current_ = nullptr;
        open_ = false;
        path_.clear();
    }

private:
    // The key's path from the root; without a leading backslash it is relative to the
    // current key.
    std::string Resolve(const std::string& key) const {
        std::string path;
        if (!key.empty() && key.front() == '\\')
            path = key.substr(1);
        else if (open_ && !path_.empty())
            path = key.empty() ? path_ : path_ + "\\" + key;
        else
            path = key;
        // "\Software\Vendor\" becomes "Software\Vendor", and "\" alone becomes empty, which stands
        // for the root itself. With "Software\Vendor" open, "Program" gives
        // "Software\Vendor\Program".
        while (!path.empty() && path.back() == '\\')
            path.pop_back();
        return path;
    }

    std::string FullName(const std::string& path) const {
        return path.empty() ? RootName(root_) : RootName(root_) + "\\" + path;
    }

    void CheckOpen(const std::string& name) const {
        if (!open_)
            throw std::runtime_error("Can't use the setting \"" + name +
                                     "\": no registry key is open");
    }

    // Takes the status the registry call returned, as these functions don't report through
    // GetLastError. It names the current key, so path_ must still be set.
    [[noreturn]] void Fail(const std::string& what, LONG status) const {
        throw std::runtime_error(what + " \"" + FullName(path_) +
                                 "\": " + win32::SystemText(static_cast<DWORD>(status)));
    }

    std::uint32_t root_ = kCurrentUserRoot;
    // Owned here and closed by CloseKey. Null while open_ is true means the key at path_ could not
    // be opened.
    HKEY current_ = nullptr;
    // Relative to root_, without leading or trailing backslashes; empty for the root.
    std::string path_;
    bool open_ = false;
};

} // namespace

std::unique_ptr<Registry> CreateRegistry() {
    return std::make_unique<Win32Registry>();
}

// Needs no open key: the path is taken from the current user's root, and "Software\Vendor" and
// "\Software\Vendor" give the same text.
std::string SettingsPlace(const std::string& key) {
    const std::string path = !key.empty() && key[0] == '\\' ? key : "\\" + key;
    return "the registry key \"" + RootName(kCurrentUserRoot) + path + "\"";
}

} // namespace desktop
