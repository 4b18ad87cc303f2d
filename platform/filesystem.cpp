#include "platform/filesystem.h"

#include <cctype>
#include <limits>
#include <memory>
#include <stdexcept>

namespace platform {

namespace {
char Fold(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
} // namespace

void FileNames::Add(std::string_view name) {
    if (name.size() > std::numeric_limits<std::uint32_t>::max() - bytes_.size())
        throw std::length_error("too many file names in one folder");
    bytes_.append(name);
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
}

bool MatchesFilePattern(std::string_view name, std::string_view pattern) {
    // "*.ext", the listing's own pattern, is a comparison of the name's end: spare it the
    // general matching below, which retries from every character of every name.
    if (!pattern.empty() && pattern[0] == '*' &&
        pattern.find_first_of("*?", 1) == std::string::npos) {
        const std::size_t tail = pattern.size() - 1;
        if (name.size() < tail)
            return false;
        for (std::size_t i = 0; i < tail; ++i)
            if (Fold(name[name.size() - tail + i]) != Fold(pattern[1 + i]))
                return false;
        return true;
    }
    // Greedy matching with a single back-track point for the last "*".
    std::size_t n = 0, p = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n])) &&
            pattern[p] != '*') {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool FileSystem::ReadWholeFile(const std::string& path, std::string& content,
                               std::error_code& ec) {
    content.clear();
    const std::unique_ptr<File> file = OpenFile(path, OpenMode::ReadShared, ec);
    if (!file)
        return false;
    // The size is a hint: read on until the end, whatever it says.
    std::error_code sizeError;
    const std::uint64_t told = file->Size(sizeError);
    const std::size_t expected =
        sizeError || told >= std::numeric_limits<std::size_t>::max() / 2 ? 0 : std::size_t(told);
    content.resize(expected + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == content.size())
            content.resize(content.size() * 2);
        const std::size_t got = file->Read(content.data() + used, content.size() - used, ec);
        if (ec) {
            content.clear();
            return false;
        }
        if (got == 0)
            break;
        used += got;
        // A short read once the whole told size is in is the end: spare the extra call.
        if (!sizeError && used < content.size() && used >= expected)
            break;
    }
    content.resize(used);
    return true;
}

std::string CutExtension(const std::string& name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace platform
