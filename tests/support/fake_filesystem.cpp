/*
 * Keeps a whole tree of drives, folders and files in memory and answers file calls from it with
 * the error codes a real system would give. Every path goes through Resolve to a Location and then
 * through Key to a map key, so spelling, letter case and relative forms meet at one entry. The
 * test's setters and the file calls work on the same State, and open files share it too, so a
 * drive taken away or a failure set midway shows in handles that are already open. Handles find
 * their entry by id, not by path, and so follow it through a rename.
 */
#include "tests/support/fake_filesystem.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <stdexcept>

namespace platform::testing {

namespace {

// Letter case as FAT's upcase table has it for ASCII and the Latin-1 letters (UTF-8 C3 A0 to
// C3 BE but the division sign, to C3 80 to C3 9E).
std::string Upper(std::string text) {
    // Works on bytes and leaves the length as it is. For example C3 A9 becomes C3 89, while C3 B7,
    // the division sign, stays.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xC3 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
                text[i + 1] = static_cast<char>(next - 0x20);
            // Steps over the second byte of the pair, so that it isn't taken for a character of
            // its own.
            ++i;
            continue;
        }
        text[i] = static_cast<char>(std::toupper(c));
    }
    return text;
}

// A path taken apart: drive 0 is A:, 2 is C:. Empty parts mean the drive's root. Paths that name
// no letter A to Z leave a drive that valid() refuses only if the current drive itself is out of
// range.
struct Location {
    int drive = -1;
    std::vector<std::string> parts; // as spelt
    bool valid() const { return drive >= 0 && drive < 26; }
};

} // namespace

// The tree and the failures the test has set. It is held by shared_ptr from the file system and
// from each open file, so a handle may outlive the FakeFileSystem that opened it.
struct FakeFileSystem::State {
    struct Drive {
        int type = kDriveFixed;
        bool enterable = true;
        // Folder that paths without a leading backslash start from on this drive; empty is the
        // root.
        std::vector<std::string> cwd;
    };
    // One file or folder. Roots have no node: they exist as long as their drive is ready.
    struct Node {
        bool folder = false;
        std::string name;
        // Key of the holding folder, "C:" for an entry in the root. It must change along with the
        // map key, since Entries finds children by it.
        std::string parentKey;
        std::string content;
        FakeAttributes attributes;
        // Place in the folder's listing. It starts equal to id, but ReplaceFile may hand on the
        // order of the file it replaced.
        std::uint64_t order = 0;
        // Identity for open handles. Taken from the growing counter, so an id isn't given out
        // twice within one State.
        std::uint64_t id = 0;
    };

    std::map<int, Drive> drives;
    // By Key(). Being a std::map, it keeps pointers to other nodes good across inserts and erases,
    // which the pointers Find returns rely on.
    std::map<std::string, Node> nodes;
    int currentDrive = 2;
    std::uint64_t counter = 0;
    // Bytes that may still be written, counted over all files together; no value means no limit.
    std::optional<std::size_t> writeBudget;
    std::errc writeError = std::errc::no_space_on_device;
    std::optional<std::errc> flushError;
    std::optional<std::errc> replaceError;
    std::set<std::string> otherVolumes; // keys of folders placed on volumes of their own
    std::set<std::string> locked;       // keys of files held by OpenLocked or HoldLock
    // Kept apart from the Drive entries, so RemoveDrive and AddDrive leave the mark as it was.
    std::set<int> readOnlyDrives;       // drives mounted read-only

    bool ReadOnly(const Location& where) const {
        return where.valid() && readOnlyDrives.count(where.drive) != 0;
    }

    // Makes a Location of an absolute, drive-relative or relative path, by text alone: whether the
    // entry exists isn't asked. With C:'s cwd at DOS, "c:x/../Bar" gives drive 2 and the parts
    // DOS, Bar.
    Location Resolve(const std::string& rawPath) const {
        std::string path = rawPath;
        std::replace(path.begin(), path.end(), '/', '\\');
        Location where;
        std::string rest;
        if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) &&
            path[1] == ':') {
            where.drive = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
            rest = path.substr(2);
        } else {
            where.drive = currentDrive;
            rest = path;
        }
        // No leading backslash: start from the cwd of the drive named, which needn't be the
        // current one. An unknown drive has no cwd and starts at its root.
        if (rest.empty() || rest[0] != '\\') {
            auto d = drives.find(where.drive);
            if (d != drives.end())
                where.parts = d->second.cwd;
        }
        std::size_t start = 0;
        // The bound includes rest.size() so that the last part is taken; start then becomes size +
        // 1 and ends the loop. Doubled and trailing backslashes give empty parts, which are
        // dropped.
        while (start <= rest.size()) {
            std::size_t end = rest.find('\\', start);
            if (end == std::string::npos)
                end = rest.size();
            std::string part = rest.substr(start, end - start);
            // At the root ".." stays at the root.
            if (part == "..") {
                if (!where.parts.empty())
                    where.parts.pop_back();
            } else if (!part.empty() && part != ".") {
                where.parts.push_back(part);
            }
            start = end + 1;
        }
        return where;
    }

    // The name an entry goes by in nodes, locked and otherVolumes: "c:\Dos\a.txt" gives
    // "C:\DOS\A.TXT", and a root gives "C:" with no backslash. The first character is the drive
    // letter, which RemoveDrive and FakeFile::Node read back.
    static std::string Key(const Location& where) {
        std::string key(1, static_cast<char>('A' + where.drive));
        key += ":";
        for (const auto& part : where.parts)
            key += "\\" + Upper(part);
        return key;
    }

    // The full path with the parts as the caller spelt them, not as the nodes store them. A folder
    // ends in a backslash, and so does a root whatever the flag says.
    static std::string Spelling(const Location& where, bool folder) {
        std::string text(1, static_cast<char>('A' + where.drive));
        text += ":\\";
        for (std::size_t i = 0; i < where.parts.size(); ++i) {
            text += where.parts[i];
            if (i + 1 < where.parts.size() || folder)
                text += "\\";
        }
        return text;
    }

    // The root is its own parent, so callers that need a real parent check for empty parts first.
    static Location Parent(Location where) {
        if (!where.parts.empty())
            where.parts.pop_back();
        return where;
    }

    bool DriveReady(int drive) const {
        auto d = drives.find(drive);
        return d != drives.end() && d->second.enterable;
    }

    // Looks at the map alone: a root gives null, and a drive that isn't ready still shows its
    // nodes. IsFolder and FindFile add those checks.
    const Node* Find(const Location& where) const {
        auto it = nodes.find(Key(where));
        return it == nodes.end() ? nullptr : &it->second;
    }
    Node* Find(const Location& where) {
        auto it = nodes.find(Key(where));
        return it == nodes.end() ? nullptr : &it->second;
    }

    bool IsFolder(const Location& where) const {
        if (!where.valid() || !DriveReady(where.drive))
            return false;
        if (where.parts.empty())
            return true;
        const Node* node = Find(where);
        return node != nullptr && node->folder;
    }

    const Node* FindFile(const Location& where) const {
        if (!where.valid() || !DriveReady(where.drive) || where.parts.empty())
            return nullptr;
        const Node* node = Find(where);
        return node != nullptr && !node->folder ? node : nullptr;
    }

    // Needs at least one part, and callers make sure first that nothing has this key, as an
    // existing node would be overwritten. The returned reference stays good until the node is
    // erased.
    Node& Create(const Location& where, bool folder) {
        Node node;
        node.folder = folder;
        node.name = where.parts.back();
        node.parentKey = Key(Parent(where));
        node.order = ++counter;
        node.id = counter;
        return nodes[Key(where)] = node;
    }

    // Creates what is missing from the root down, so a parent gets its node before its children;
    // existing entries keep their id and order.
    void MakeFolders(const Location& where) {
        Location partial;
        partial.drive = where.drive;
        for (const auto& part : where.parts) {
            partial.parts.push_back(part);
            if (Find(partial) == nullptr)
                Create(partial, true);
        }
    }
};

namespace {

// An open handle: an id and a position of its own, with the content left in the node. Two handles
// on one file see each other's writes at once.
class FakeFile : public File {
public:
    FakeFile(std::shared_ptr<FakeFileSystem::State> state, std::uint64_t id, bool writable)
        : state_(std::move(state)), id_(id), writable_(writable) {}

    std::size_t Read(char* buffer, std::size_t size, std::error_code& ec) override {
        auto* node = Node(ec);
        if (node == nullptr)
            return 0;
        // At or past the end 0 comes back with ec clear, which is how the end differs from an
        // error. With 10 bytes of content and the position at 8, a read of 4 gives 2.
        if (position_ >= node->content.size())
            return 0;
        std::size_t count = std::min(size, node->content.size() - position_);
        std::memcpy(buffer, node->content.data() + position_, count);
        position_ += count;
        return count;
    }

    bool Write(const char* data, std::size_t size, std::error_code& ec) override {
        auto* node = Node(ec);
        if (node == nullptr)
            return false;
        if (!writable_) {
            ec = std::make_error_code(std::errc::bad_file_descriptor);
            return false;
        }
        // Past the budget the write is cut short, as on a full disk: with 5 bytes left, a write of
        // 8 stores 5, leaves a budget of 0 and fails with writeError. The next write that isn't
        // empty stores nothing and fails too.
        std::size_t allowed = size;
        if (state_->writeBudget)
            allowed = std::min(size, *state_->writeBudget);
        // Grows the content first, since replace needs the range to exist. If the position lies
        // past the end after a Resize, the gap is filled with zero bytes.
        if (node->content.size() < position_ + allowed)
            node->content.resize(position_ + allowed);
        node->content.replace(position_, allowed, data, allowed);
        position_ += allowed;
        if (state_->writeBudget)
            *state_->writeBudget -= allowed;
        if (allowed < size) {
            ec = std::make_error_code(state_->writeError);
            return false;
        }
        return true;
    }

    bool Rewind(std::error_code& ec) override {
        if (Node(ec) == nullptr)
            return false;
        position_ = 0;
        return true;
    }

    bool Resize(std::uint64_t size, std::error_code& ec) override {
        auto* node = Node(ec);
        if (node == nullptr)
            return false;
        // Growing adds zero bytes. The position stays where it was, even past the new end.
        node->content.resize(static_cast<std::size_t>(size));
        return true;
    }

    std::uint64_t Size(std::error_code& ec) override {
        auto* node = Node(ec);
        return node == nullptr ? 0 : node->content.size();
    }

    bool Flush(std::error_code& ec) override {
        if (Node(ec) == nullptr)
            return false;
        // The failure is only reported: what was written is already in the node and stays there.
        if (state_->flushError) {
            ec = std::make_error_code(*state_->flushError);
            return false;
        }
        return true;
    }

    bool Close(std::error_code& ec) override {
        ec.clear();
        return true;
    }

    // The states are compared as well, because each State counts ids from the start and two fakes
    // can give out the same one.
    bool SameFileAs(const File& other) const override {
        const auto* fake = dynamic_cast<const FakeFile*>(&other);
        return fake != nullptr && fake->state_ == state_ && fake->id_ == id_;
    }

private:
    // Finds the node anew on each call, by id, since its key changes with a rename and it may be
    // gone. Sets ec either way: cleared when found, no_such_device when the file was deleted or
    // replaced or its drive isn't ready. A drive made ready again brings the handle back to life.
    FakeFileSystem::State::Node* Node(std::error_code& ec) {
        for (auto& [key, node] : state_->nodes) {
            if (node.id == id_) {
                int drive = key[0] - 'A';
                if (state_->DriveReady(drive)) {
                    ec.clear();
                    return &node;
                }
                break;
            }
        }
        ec = std::make_error_code(std::errc::no_such_device);
        return nullptr;
    }

    std::shared_ptr<FakeFileSystem::State> state_;
    std::uint64_t id_;
    bool writable_;
    std::size_t position_ = 0;
};

} // namespace

FakeFileSystem::FakeFileSystem() : state_(std::make_shared<State>()) {}
FakeFileSystem::~FakeFileSystem() = default;

// Adding a letter again resets its type, readiness and cwd but keeps the nodes already on it.
void FakeFileSystem::AddDrive(char letter, int type, bool enterable) {
    int drive = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    if (drive < 0 || drive >= 26)
        throw std::invalid_argument("drive letter");
    state_->drives[drive] = State::Drive{type, enterable, {}};
}

// The nodes stay, so the drive comes back with the same content. A letter that was never added
// throws std::out_of_range.
void FakeFileSystem::SetEnterable(char letter, bool enterable) {
    state_->drives.at(std::toupper(static_cast<unsigned char>(letter)) - 'A').enterable = enterable;
}

// Takes the drive's nodes with it, so handles on its files fail from then on. The current drive
// isn't moved off the letter.
void FakeFileSystem::RemoveDrive(char letter) {
    int drive = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    state_->drives.erase(drive);
    std::string prefix(1, static_cast<char>('A' + drive));
    for (auto it = state_->nodes.begin(); it != state_->nodes.end();)
        it = it->first[0] == prefix[0] ? state_->nodes.erase(it) : std::next(it);
}

// Doesn't ask for the drive to exist, so a test can stand on one that is gone.
void FakeFileSystem::ForceCurrentDrive(char letter) {
    state_->currentDrive = std::toupper(static_cast<unsigned char>(letter)) - 'A';
}

void FakeFileSystem::AddFolder(const std::string& path) {
    Location where = state_->Resolve(path);
    // Asks only that the drive was added, not that it is ready, so a test can fill a drive before
    // making it enterable.
    if (!where.valid() || state_->drives.count(where.drive) == 0)
        throw std::invalid_argument("no drive for " + path);
    state_->MakeFolders(where);
}

void FakeFileSystem::AddFile(const std::string& path, const std::string& content,
                             FakeAttributes attributes) {
    Location where = state_->Resolve(path);
    if (!where.valid() || where.parts.empty() || state_->drives.count(where.drive) == 0)
        throw std::invalid_argument("no drive for " + path);
    state_->MakeFolders(State::Parent(where));
    // A file already there keeps its id and order and gets the new content and attributes, so open
    // handles read the new content.
    State::Node* node = state_->Find(where);
    if (node == nullptr)
        node = &state_->Create(where, false);
    node->content = content;
    node->attributes = attributes;
}

void FakeFileSystem::SetAttributes(const std::string& path, FakeAttributes attributes) {
    State::Node* node = state_->Find(state_->Resolve(path));
    if (node == nullptr)
        throw std::invalid_argument("no such entry " + path);
    node->attributes = attributes;
}

bool FakeFileSystem::HasFile(const std::string& path) const {
    return state_->FindFile(state_->Resolve(path)) != nullptr;
}

bool FakeFileSystem::HasFolder(const std::string& path) const {
    return state_->IsFolder(state_->Resolve(path));
}

// Empty for a missing file as well as for an empty one; HasFile tells them apart.
std::string FakeFileSystem::Content(const std::string& path) const {
    const State::Node* node = state_->FindFile(state_->Resolve(path));
    return node == nullptr ? std::string() : node->content;
}

// Names of the direct children, as stored, in order of creation: B made before A is listed first,
// though the map holds A first. Drive readiness isn't checked here, so callers do that.
std::vector<std::string> FakeFileSystem::Entries(const std::string& folder) const {
    std::string key = State::Key(state_->Resolve(folder));
    std::vector<const State::Node*> found;
    for (const auto& [k, node] : state_->nodes)
        if (node.parentKey == key)
            found.push_back(&node);
    std::sort(found.begin(), found.end(),
              [](const State::Node* a, const State::Node* b) { return a->order < b->order; });
    std::vector<std::string> names;
    for (const auto* node : found)
        names.push_back(node->name);
    return names;
}

// Sets what is left from now on, not a total since the start: bytes written earlier don't count.
// No value lifts the limit.
void FakeFileSystem::FailWritesAfter(std::optional<std::size_t> bytes, std::errc error) {
    state_->writeBudget = bytes;
    state_->writeError = error;
}

void FakeFileSystem::FailFlush(std::optional<std::errc> error) {
    state_->flushError = error;
}
void FakeFileSystem::FailReplace(std::optional<std::errc> error) {
    state_->replaceError = error;
}

std::vector<std::string> FakeFileSystem::VolumeRoots() {
    // As on Windows: C: to Z: where ready, a CD-ROM drive only while it is the current one
    // and no lower letter counts.
    std::vector<std::string> roots;
    // The map runs in letter order, so an empty roots means that no lower letter was listed. With
    // C: ready, a CD-ROM at D: is left out even while current; with C: not enterable, it is
    // listed.
    for (const auto& [number, drive] : state_->drives) {
        if (number < 2 || !drive.enterable ||
            (drive.type == kDriveCdrom && (number != state_->currentDrive || !roots.empty())))
            continue;
        roots.push_back(std::string{static_cast<char>('A' + number), ':', '\\'});
    }
    return roots;
}

bool FakeFileSystem::ListFiles(const std::string& path, std::string_view pattern,
                               platform::FileNames& names, std::error_code& ec) {
    // Emptied before the checks, so a failed call leaves no names from an earlier one.
    names = platform::FileNames();
    ec.clear();
    const Location here = state_->Resolve(path);
    if (!state_->DriveReady(here.drive) || !state_->IsFolder(here)) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    // Entries gives only names, so each is looked up again for its node, to leave out folders and
    // system files.
    for (const auto& name : Entries(State::Spelling(here, true))) {
        Location entry = here;
        entry.parts.push_back(name);
        const State::Node* node = state_->Find(entry);
        if (node != nullptr && !node->folder && !node->attributes.system &&
            MatchesFilePattern(name, pattern))
            names.Add(name);
    }
    return true;
}

std::string FakeFileSystem::SystemRoot() {
    return "C:\\";
}

bool FakeFileSystem::MakeFolder(const std::string& path, std::error_code& ec) {
    ec.clear();
    const Location where = state_->Resolve(path);
    if (state_->ReadOnly(where)) {
        ec = std::make_error_code(std::errc::read_only_file_system);
        return false;
    }
    // Makes one level only: the parent must exist already, and MakeFolders below then has just the
    // last part to create.
    if (where.parts.empty() || !state_->IsFolder(State::Parent(where))) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    // A file of that name counts too, as both kinds share one map.
    if (state_->Find(where) != nullptr) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    state_->MakeFolders(where);
    return true;
}

// Takes only an empty folder: erasing one with children would leave nodes whose parentKey leads
// nowhere. The root can't be removed.
bool FakeFileSystem::RemoveFolder(const std::string& path) {
    const Location where = state_->Resolve(path);
    if (where.parts.empty() || !state_->IsFolder(where) || state_->ReadOnly(where) ||
        !Entries(State::Spelling(where, true)).empty())
        return false;
    state_->nodes.erase(State::Key(where));
    return true;
}

bool FakeFileSystem::DeleteFile(const std::string& path) {
    Location where = state_->Resolve(path);
    const State::Node* node = state_->FindFile(where);
    if (node == nullptr || node->attributes.readOnly || state_->ReadOnly(where))
        return false;
    // Handles still open on the file lose their node and fail with no_such_device.
    state_->nodes.erase(State::Key(where));
    return true;
}

// Makes the path absolute, keeping the caller's letter case apart from the drive letter. With C:'s
// cwd at the root, "c:games/" gives "C:\games\": the trailing separator is what marks a folder.
std::string FakeFileSystem::NativePath(const std::string& path) {
    bool folder = !path.empty() && (path.back() == '\\' || path.back() == '/');
    Location where = state_->Resolve(path);
    if (!where.valid())
        return path;
    return State::Spelling(where, folder || where.parts.empty());
}

std::unique_ptr<File> FakeFileSystem::OpenFile(const std::string& path, OpenMode mode,
                                               std::error_code& ec) {
    Location where = state_->Resolve(path);
    ec.clear();
    if (!where.valid() || !state_->DriveReady(where.drive)) {
        ec = std::make_error_code(std::errc::no_such_device);
        return nullptr;
    }
    if (mode != OpenMode::Read && state_->ReadOnly(where)) {
        ec = std::make_error_code(std::errc::read_only_file_system);
        return nullptr;
    }
    if (where.parts.empty()) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return nullptr;
    }
    State::Node* node = state_->Find(where);
    if (node != nullptr && node->folder) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return nullptr;
    }
    // The reading modes need an existing file and get a handle that refuses Write; the modes below
    // may create one.
    if (mode == OpenMode::Read || mode == OpenMode::ReadShared) {
        if (node == nullptr) {
            ec = std::make_error_code(std::errc::no_such_file_or_directory);
            return nullptr;
        }
        return std::make_unique<FakeFile>(state_, node->id, false);
    }
    if (node != nullptr) {
        if (mode == OpenMode::CreateNew) {
            ec = std::make_error_code(std::errc::file_exists);
            return nullptr;
        }
        if (node->attributes.readOnly) {
            ec = std::make_error_code(std::errc::permission_denied);
            return nullptr;
        }
        // The content is left as it is and the position starts at 0, so a shorter write leaves the
        // old tail until Resize cuts it.
        return std::make_unique<FakeFile>(state_, node->id, true);
    }
    if (!state_->IsFolder(State::Parent(where))) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return nullptr;
    }
    node = &state_->Create(where, false);
    return std::make_unique<FakeFile>(state_, node->id, true);
}

// Moves a file onto a name, replacing a file that is there. All checks come before the first
// change, so a failed call leaves both files as they were.
bool FakeFileSystem::ReplaceFile(const std::string& from, const std::string& to,
                                 bool /*durable: the fake's writes are never lost*/,
                                 std::error_code& ec) {
    ec.clear();
    Location source = state_->Resolve(from);
    Location target = state_->Resolve(to);
    if (state_->ReadOnly(source) || state_->ReadOnly(target)) {
        ec = std::make_error_code(std::errc::read_only_file_system);
        return false;
    }
    const State::Node* node = state_->FindFile(source);
    if (node == nullptr) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    if (target.parts.empty() || !state_->IsFolder(State::Parent(target))) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    if (const State::Node* old = state_->Find(target)) {
        if (old->folder) {
            ec = std::make_error_code(std::errc::is_a_directory);
            return false;
        }
        if (old->attributes.readOnly) {
            ec = std::make_error_code(std::errc::permission_denied);
            return false;
        }
    }
    // Comes after the real checks, so a missing source still reports its own error rather than the
    // one the test set.
    if (state_->replaceError) {
        ec = std::make_error_code(*state_->replaceError);
        return false;
    }
    // Copied before the erase, which ends the node that the pointer leads to. The id goes along:
    // handles on the source now reach the file under its new name, while those on the replaced
    // file fail.
    State::Node moved = *node;
    state_->nodes.erase(State::Key(source));
    // Looked up after the source is erased, so a move onto the same name finds nothing here and
    // keeps its own order.
    State::Node* old = state_->Find(target);
    moved.name = target.parts.back();
    moved.parentKey = State::Key(State::Parent(target));
    if (old != nullptr)
        moved.order = old->order; // keeps its place in the folder
    state_->nodes[State::Key(target)] = moved;
    return true;
}

bool FakeFileSystem::RenameToNewName(const std::string& from, const std::string& to,
                                     std::error_code& ec) {
    if (state_->ReadOnly(state_->Resolve(from)) || state_->ReadOnly(state_->Resolve(to))) {
        ec = std::make_error_code(std::errc::read_only_file_system);
        return false;
    }
    // The fake can refuse atomically, as Windows does.
    if (state_->Find(state_->Resolve(to)) != nullptr) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    // With the name free, the replace is a plain move; it also brings the remaining checks and the
    // failure set by FailReplace.
    return ReplaceFile(from, to, false, ec);
}

// Works on the text without Resolve, so a relative path stays relative: "C:\a\b.txt" with "c"
// gives "C:\a\c", "C:b.txt" gives "C:c" and "b.txt" gives "c".
std::string FakeFileSystem::SiblingPath(const std::string& path, const std::string& name) {
    std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) + name : name;
    return path.substr(0, slash + 1) + name;
}

// Only OnSameVolume asks this set; the folder needn't exist yet when it is placed.
void FakeFileSystem::PlaceOnOtherVolume(const std::string& folder) {
    state_->otherVolumes.insert(State::Key(state_->Resolve(folder)));
}

// Everything on a drive that isn't ready is Missing, its root included.
PathKind FakeFileSystem::KindOf(const std::string& path) {
    Location where = state_->Resolve(path);
    if (state_->IsFolder(where))
        return PathKind::Folder;
    return state_->FindFile(where) != nullptr ? PathKind::File : PathKind::Missing;
}

std::unique_ptr<File> FakeFileSystem::OpenExistingForWriting(const std::string& path,
                                                             std::error_code& ec) {
    ec.clear();
    Location where = state_->Resolve(path);
    if (state_->IsFolder(where)) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return nullptr;
    }
    // Checked before OpenFile, because CreateOrOpen would create the missing file. Read-only
    // drives and files are left to OpenFile to refuse.
    if (state_->FindFile(where) == nullptr) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return nullptr;
    }
    return OpenFile(path, OpenMode::CreateOrOpen, ec);
}

// Does nothing but count the call for the test, since writes are in the nodes at once.
bool FakeFileSystem::SyncVolume(const std::string&, std::error_code& ec) {
    ec.clear();
    ++syncVolumeCalls_;
    return true;
}

void FakeFileSystem::SetReadOnly(char letter, bool readOnly) {
    const int drive = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    if (readOnly)
        state_->readOnlyDrives.insert(drive);
    else
        state_->readOnlyDrives.erase(drive);
}

bool FakeFileSystem::ReadOnlyVolume(const std::string& path) {
    return state_->ReadOnly(state_->Resolve(path));
}

bool FakeFileSystem::OnSameVolume(const std::string& a, const std::string& b) {
    // A path's volume: the deepest folder placed on one of its own that holds it, else its
    // drive.
    auto volumeOf = [this](const Location& where) {
        // Starts from the drive, "C:", and takes the longest placed folder that fits. The added
        // backslash keeps to whole names: with "C:\MNT" placed, "C:\MNT\A" is on it but "C:\MNTX"
        // is on "C:".
        std::string key = State::Key(where), volume = key.substr(0, 2);
        for (const auto& other : state_->otherVolumes)
            if ((key == other || key.rfind(other + "\\", 0) == 0) && other.size() > volume.size())
                volume = other;
        return volume;
    };
    Location first = state_->Resolve(a), second = state_->Resolve(b);
    // Both must exist: a missing path is on no volume, even beside the other.
    for (const Location* where : {&first, &second})
        if (!state_->IsFolder(*where) && state_->FindFile(*where) == nullptr)
            return false;
    return volumeOf(first) == volumeOf(second);
}

} // namespace platform::testing

namespace platform::testing {

namespace {

// Lets its lock go when closed, as the system does when the holder closes or ends.
class LockedFakeFile : public FakeFile {
public:
    // The base gets a copy of the shared pointer, and the member takes the argument afterwards. A
    // second one is held because the base's is private.
    LockedFakeFile(std::shared_ptr<FakeFileSystem::State> state, std::uint64_t id, std::string key)
        : FakeFile(state, id, true), state_(std::move(state)), key_(std::move(key)) {}
    // The key was fixed at opening, so the lock is released under the path it was taken for, even
    // if the file was renamed since.
    ~LockedFakeFile() override { state_->locked.erase(key_); }

private:
    std::shared_ptr<FakeFileSystem::State> state_;
    std::string key_;
};

} // namespace

// Unlike ListFiles, gives folders and system files too, and tells a path that is a file from one
// that is missing.
bool FakeFileSystem::ListFolder(const std::string& path, platform::FileNames& names,
                                std::error_code& ec) {
    ec.clear();
    names = platform::FileNames();
    const Location where = state_->Resolve(path);
    if (!state_->IsFolder(where)) {
        ec = std::make_error_code(state_->FindFile(where) != nullptr
                                      ? std::errc::not_a_directory
                                      : std::errc::no_such_file_or_directory);
        return false;
    }
    for (const std::string& name : Entries(State::Spelling(where, true)))
        names.Add(name);
    return true;
}

// Compares keys, so "c:\a\..\B.txt" and "C:\b.TXT" are the same entry. Two missing paths aren't
// the same, even when spelt alike.
bool FakeFileSystem::SameEntry(const std::string& a, const std::string& b) {
    const Location first = state_->Resolve(a), second = state_->Resolve(b);
    for (const Location* where : {&first, &second})
        if (!state_->IsFolder(*where) && state_->FindFile(*where) == nullptr)
            return false;
    return State::Key(first) == State::Key(second);
}

// Opens first, so a missing file is created and OpenFile's errors come before the lock's. The
// first handle serves only as that check; the one returned carries the lock.
std::unique_ptr<File> FakeFileSystem::OpenLocked(const std::string& path, std::error_code& ec) {
    auto file = OpenFile(path, OpenMode::CreateOrOpen, ec);
    if (!file)
        return nullptr;
    const std::string key = State::Key(state_->Resolve(path));
    // An insert that finds the key there means another holder, and leaves that holder's lock
    // alone.
    if (!state_->locked.insert(key).second) {
        ec = std::make_error_code(std::errc::resource_unavailable_try_again);
        return nullptr;
    }
    const State::Node* node = state_->FindFile(state_->Resolve(path));
    return std::make_unique<LockedFakeFile>(state_, node->id, key);
}

// Stands in for another process holding the file. Locks aren't counted: letting go frees the key
// however often it was held. Only OpenLocked asks for it; OpenFile opens a held file as usual.
void FakeFileSystem::HoldLock(const std::string& path, bool held) {
    const std::string key = State::Key(state_->Resolve(path));
    if (held)
        state_->locked.insert(key);
    else
        state_->locked.erase(key);
}

} // namespace platform::testing
