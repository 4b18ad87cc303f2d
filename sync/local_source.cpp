/*
 * Serves contact files on disk as a Source. OpenLocalSource picks the class by what the path is;
 * LocalSource lists and fetches for both and asks the derived class only which refs there are and
 * where each lies. List reads each file in full for its hash and drops the text, so Fetch reads
 * the requested ones again.
 */
#include "sync/local_source.h"

#include <algorithm>

#include "platform/filesystem.h"
#include "platform/folder_path.h"
#include "platform/utf8.h"
#include "sync/sync_state.h"

namespace contactsync {

namespace {

std::string Quoted(platform::FileSystem& fs, const std::string& path) {
    return "\"" + fs.NativePath(path) + "\"";
}

std::string ReadFile(platform::FileSystem& fs, const std::string& path) {
    std::string text;
    std::error_code ec;
    if (!fs.ReadWholeFile(path, text, ec))
        throw SourceError("Cannot read file " + Quoted(fs, path) + ". " + ec.message() + ".");
    return text;
}

// Both read whole files through the system's layer: a file's version is a hash of its bytes.
class LocalSource : public Source {
public:
    LocalSource(platform::FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}

    std::string Id() const override { return path_; }

    // The previous listing goes unused: there is no token to ask for changes with, so each file is
    // read and hashed every time.
    Listing List(const Listing&) override {
        Listing listing;
        for (const std::string& ref : Refs())
            listing.entries.push_back({ref, HashOf(ReadFile(fs_, PathOf(ref)))});
        return listing;
    }

    void Fetch(const std::vector<std::string>& refs, const ReceiveEntry& receive,
               const FetchProgress& progress) override {
        std::size_t done = 0;
        for (const std::string& ref : refs) {
            // Asked before each file, so a stop takes effect before the next read; entries already
            // received stay with the receiver.
            if (progress && !progress(done, refs.size()))
                throw SourceCancelled();
            ++done;
            // A skipped ref has already been counted in done, so progress still reaches the total.
            if (fs_.KindOf(PathOf(ref)) != platform::PathKind::File)
                continue; // gone since the listing
            const std::string text = ReadFile(fs_, PathOf(ref));
            // The version is hashed from the text just read, not taken from the listing, so the
            // two match even if the file changed in between.
            receive({ref, HashOf(text)}, text);
        }
        // Everything has been delivered by now, so the answer is ignored.
        if (progress)
            progress(done, refs.size());
    }

protected:
    virtual std::vector<std::string> Refs() const = 0;
    virtual std::string PathOf(const std::string& ref) const = 0;

    platform::FileSystem& fs_;
    const std::string path_;
};

// Its single ref is the path itself, the same string as Id().
class FileSource : public LocalSource {
public:
    using LocalSource::LocalSource;

private:
    std::vector<std::string> Refs() const override { return {path_}; }
    std::string PathOf(const std::string&) const override { return path_; }
    std::string FolderRead() const override {
        // The separator is kept: "/home/jo/a.vcf" gives "/home/jo/", and "/a.vcf" gives "/" rather
        // than an empty string, which would mean no folder.
        const std::size_t end = path_.find_last_of("/\\");
        return end == std::string::npos ? std::string() : path_.substr(0, end + 1);
    }
};



// One folder, one source: "/home/jo/book/" is "/home/jo/book" (a root keeps its separator).
std::string WithoutSeparator(std::string path) {
    // The length test spares "/", the colon test "C:\", which without its separator would no
    // longer name the drive's root.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') &&
           path[path.size() - 2] != ':')
        path.pop_back();
    return path;
}

class FolderSource : public LocalSource {
public:
    // path_ stays without the separator and serves as the Id; folder_ has one, so PathOf can
    // simply append a name.
    FolderSource(platform::FileSystem& fs, const std::string& path)
        : LocalSource(fs, path), folder_(platform::WithSeparator(path)) {}

private:
    // The folder's .vcf files by name, in one order whatever the file system's.
    std::vector<std::string> Refs() const override {
        platform::FileSystem& fs = fs_;
        platform::FileNames names;
        std::error_code ec;
        if (!fs.ListFolder(path_, names, ec))
            throw SourceError("Cannot open folder " + Quoted(fs, path_) + ". " + ec.message() +
                              ".");
        std::vector<std::string> refs;
        for (std::string_view name : names)
            if (platform::MatchesFilePattern(name, "*.vcf") &&
                fs.KindOf(PathOf(std::string(name))) == platform::PathKind::File)
                refs.emplace_back(name);
        std::sort(refs.begin(), refs.end(), [](const std::string& a, const std::string& b) {
            // Compared in lower case, "anna.vcf" comes before "Bob.vcf"; by plain bytes the
            // capital would go first.
            return platform::LowerAscii(a) < platform::LowerAscii(b);
        });
        return refs;
    }
    std::string PathOf(const std::string& ref) const override { return folder_ + ref; }
    std::string FolderRead() const override { return folder_; }

    const std::string folder_; // with a separator at its end
};

} // namespace

std::unique_ptr<Source> OpenLocalSource(platform::FileSystem& fs, const std::string& path) {
    switch (fs.KindOf(path)) {
    case platform::PathKind::File:
        return std::make_unique<FileSource>(fs, path);
    case platform::PathKind::Folder:
        return std::make_unique<FolderSource>(fs, WithoutSeparator(path));
    case platform::PathKind::Missing:
        throw SourceError("Cannot open " + Quoted(fs, path) + ". There is no such file or folder.");
    case platform::PathKind::Other:
        break;
    }
    throw SourceError("Cannot open " + Quoted(fs, path) + ". It is a device, pipe or socket.");
}

} // namespace contactsync
