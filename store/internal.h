#pragma once
// Helpers shared by the store's source files.

#include "platform/filesystem.h"
#include "store/ascii_utf8.h"
#include "store/lines.h"
#include "store/store.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace store::internal {

// A name the iPod's FAT file system can hold for a file of the contacts folder: one bare
// name without \ / : * ? " < > | or control characters.
bool IsCardFileName(const std::string& name);

// The path of a card file of the folder: refuses (StoreError naming it, what the message
// begins with) a name that is not one bare file name.
std::string CardPath(const ContactsFolder& folder, const std::string& fileName,
                     const std::string& what = "Cannot open file");

// Text the card encoding can't hold: the card was read, but can't be written.
class EncodingRefusal : public StoreError {
public:
    using StoreError::StoreError;
};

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
platform::PathKind RequireFileOrNothing(platform::FileSystem& fs, const std::string& target);

// Writes text to a new file beside target and puts it in target's place in one step. On
// failure nothing is left behind and target is as it was; throws StoreError naming target,
// also when target is something other than a file. Without flush the new file is not forced
// to the disk before the rename: for many files at once that the caller syncs afterwards.
void ReplaceWithText(platform::FileSystem& fs, const std::string& target, const char* data,
                     std::size_t size, bool flush = true);
// Hands each piece of a text to the writer given.
using TextPieces = std::function<void(const std::function<void(std::string_view)>& write)>;
// ReplaceWithText for a text made a piece at a time (a sync state of tens of megabytes),
// never held whole; flushed.
void ReplaceWithPieces(platform::FileSystem& fs, const std::string& target,
                       const TextPieces& pieces);
// The same for a target that was free when the caller looked: the target is not looked at
// again, the new file is not flushed (see FileSystem::RenameToNewName). The temporary file
// is made in stagingFolder when one is given (a folder of the same volume, its path ending
// in a separator), else beside target. False, nothing written, when the target was taken
// meanwhile where the system can tell.
bool WriteNewFile(platform::FileSystem& fs, const std::string& target, const char* data,
                  std::size_t size, const std::string& stagingFolder = std::string());

// True when every one of the seven lines that carry this program's fields begins a line of
// the text (letter case aside): the lines that ParseCardLines looks up.
bool HasWritersLines(std::string_view text);
// The fields of a card read from text, as UTF-8: kept when the text is valid UTF-8,
// else decoded from the card encoding.
ContactCard DecodedFields(ContactCard card, std::string_view text, const std::string& encoding);
// The first vCard of the text mapped onto the fields; throws StoreError (without a file
// name) when the text holds none.
ContactCard ReadOtherWritersCard(std::string_view text, const std::string& encoding);
// The fields of a card in this program's own format (HasWritersLines, and ParseCardLines
// accepts it), decoded as DecodedFields does; nothing for any other card.
std::optional<ContactCard> ReadWritersCard(std::string_view text, const std::string& encoding);

// Writes a whole card file into the contacts folder in one step (see WriteCardFile).
// Without flush, as ReplaceWithText without flush.
void WriteCardBytes(const ContactsFolder& folder, const std::string& fileName,
                    const std::string& bytes, bool flush = true);
// Writes a card file under a name that nothing in the contacts folder had when the caller
// looked: through a temporary file and a rename, as WriteCardBytes, but without looking at
// the name first, and without a flush. A name taken after all fails where the system can
// tell (see FileSystem::RenameToNewName): false then, and nothing is written.
bool WriteNewCardBytes(const ContactsFolder& folder, const std::string& fileName,
                       const std::string& bytes, const std::string& stagingFolder = std::string());

} // namespace store::internal
