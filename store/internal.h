#pragma once
// Helpers shared by the store's source files.

#include "platform/filesystem.h"
#include "store/store.h"

#include <string>
#include <system_error>

namespace store::internal {

// Makes ContactsDir the current directory unless the store already did so and nothing
// moved it since; throws StoreError naming the folder when it can't. With no ContactsDir
// (nothing discovered yet) the current directory is used as it is.
void EnterContactsDir();
// ListCardNames, FindiPodDrive and EnterDriveCRoot change the current directory.
void ForgetContactsDir();
void RememberContactsDir();
// For opening a card: refuses (StoreError naming it) a name that is not a bare file name of
// the contacts folder, then enters the folder as EnterContactsDir does.
void EnterContactsDirToOpen(const std::string& fileName);

// "<what> "<path>". <detail>", the form of every file error of the program.
std::string FileMessage(const std::string& what, const std::string& nativePath,
                        const std::string& detail);
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& nativePath,
                                 const std::string& detail);
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& nativePath,
                                 const std::error_code& ec);

// A name for a temporary file that matches no "*.vcf" pattern.
std::string TemporaryName();

// What is at a path about to be written: a file or nothing. A folder, device, pipe or
// socket there is refused with a StoreError naming it.
platform::PathKind RequireFileOrNothing(const std::string& target);

// Writes text to a new file beside target and puts it in target's place in one step. On
// failure nothing is left behind and target is as it was; throws StoreError naming target,
// also when target is something other than a file.
void ReplaceWithText(const std::string& target, const char* data, std::size_t size);

} // namespace store::internal
