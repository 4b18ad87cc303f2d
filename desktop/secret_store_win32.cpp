// The secret store on Windows: generic credentials of the Credential Manager, one per key,
// named "Kinfolio:<key>" and kept for the user on this computer.

#include "desktop/secret_store.h"

#include <windows.h>
#include <wincred.h>

#include <QString>

#include <stdexcept>

#include "platform/win32_error.h"

namespace desktop {
namespace {

// Stores each secret as a generic credential whose target name is derived from the key, so
// reading, writing and removing meet at the same entry. Names are converted from UTF-8 to UTF-16
// for the wide calls, while the secret's bytes go in and out unconverted. A missing entry is an
// ordinary result for reading and removing; other failures throw with the system's text.
std::wstring Wide(const std::string& text) {
    return QString::fromStdString(text).toStdWString();
}

std::wstring Target(const std::string& key) {
    return Wide("Kinfolio:" + key);
}

// Fetches the thread's last error itself, so it must be called before another Windows call
// replaces that value.
[[noreturn]] void Fail(const char* what, const std::string& key) {
    throw std::runtime_error("The Credential Manager can't " + std::string(what) +
                             " the password of " + key + ": " +
                             platform::win32::SystemText(GetLastError()) + ".");
}

class CredentialManagerStore final : public SecretStore {
public:
    std::optional<std::string> Read(const std::string& key) override {
        PCREDENTIALW credential = nullptr;
        if (!CredReadW(Target(key).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
            if (GetLastError() == ERROR_NOT_FOUND)
                return std::nullopt;
            Fail("read", key);
        }
        // The blob is counted bytes without a terminator, so the length has to be passed along.
        std::string secret(reinterpret_cast<const char*>(credential->CredentialBlob),
                           credential->CredentialBlobSize);
        // CredFree only releases the buffer; the secret is wiped first so that it doesn't linger
        // in freed memory.
        SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
        CredFree(credential);
        return secret;
    }

    void Write(const std::string& key, const std::string& secret) override {
        // CREDENTIALW takes pointers to writable memory, so these copies are made, and they must
        // live until CredWriteW returns.
        std::wstring target = Target(key);
        std::wstring user = Wide(key);
        std::string blob = secret;
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = target.data();
        credential.UserName = user.data();
        credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
        credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        // An entry with the same target and type is replaced.
        const BOOL written = CredWriteW(&credential, 0);
        // Wiped before the result is checked, so the copy is cleared on failure too.
        SecureZeroMemory(blob.data(), blob.size());
        if (!written)
            Fail("keep", key);
    }

    void Remove(const std::string& key) override {
        if (!CredDeleteW(Target(key).c_str(), CRED_TYPE_GENERIC, 0) &&
            GetLastError() != ERROR_NOT_FOUND)
            Fail("forget", key);
    }
};

} // namespace

std::unique_ptr<SecretStore> CreateSecretStore() {
    return std::make_unique<CredentialManagerStore>();
}

} // namespace desktop
