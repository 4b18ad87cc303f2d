#pragma once
// A .vcf file, or a folder of .vcf files (its subfolders left alone), as a sync source.

#include <memory>
#include <string>

#include "platform/filesystem.h"
#include "sync/source.h"

namespace contactsync {

// path is absolute: a file or a folder of fs, which must outlive the source. Throws
// SourceError naming it when it is neither.
std::unique_ptr<Source> OpenLocalSource(platform::FileSystem& fs, const std::string& path);

} // namespace contactsync
