#include "store/internal.h"

#include <algorithm>

namespace store {

std::vector<std::string> ListCardNames() {
    platform::FileSystem& fs = platform::fileSystem();
    if (ContactsDir.empty())
        throw StoreError("No contacts folder has been found yet.", std::string());
    // Always set again: the folder is read afresh and the current directory is put back.
    internal::ForgetContactsDir();
    internal::EnterContactsDir();

    std::vector<std::string> names = fs.FindFiles("*.vcf");
    for (auto& name : names)
        name = platform::CutExtension(name);
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return platform::CompareNames(a, b) < 0;
    });
    return names;
}

void DeleteCardFile(const std::string& name) {
    const std::string fileName = name + ".vcf";
    if (!platform::IsPlainFileName(fileName))
        return;
    try {
        internal::EnterContactsDir();
    } catch (const StoreError&) {
        return; // the contacts folder is gone: delete nothing anywhere else
    }
    platform::fileSystem().DeleteFile(fileName);
}

} // namespace store
