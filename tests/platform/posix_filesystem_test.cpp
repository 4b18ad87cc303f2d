// The system's own file system layer, in a real temporary folder.
#include "platform/filesystem.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/system_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::OpenMode;

// Only the last dot counts, so "a.b.c" loses just ".c". A name that is all extension becomes
// empty, and one without a dot is unchanged.
TEST(Names, CutExtension) {
    const std::pair<const char*, const char*> cases[] = {{"Jane Doe.vcf", "Jane Doe"},
                                                         {"J. R. Smith.vcf", "J. R. Smith"},
                                                         {".vcf", ""},
                                                         {"NoDot", "NoDot"},
                                                         {"a.b.c", "a.b"},
                                                         {"trailing.", "trailing"}};
    for (const auto& [name, cut] : cases)
        EXPECT_EQ(platform::CutExtension(name), cut) << name;
}

// A pattern must cover the whole name, which is why "a.vcf.bak" fails "*.vcf". The star may stand
// for nothing, so ".vcf" passes, but the question mark needs exactly one character, so "ac" fails
// "a?c". Letter case is ignored on both sides.
TEST(Names, Patterns) {
    const std::tuple<const char*, const char*, bool> cases[] = {{"Jane Doe.vcf", "*.vcf", true},
                                                                {"adam Smith.VCF", "*.vcf", true},
                                                                {".vcf", "*.vcf", true},
                                                                {"a.vcf.bak", "*.vcf", false},
                                                                {"vcf", "*.vcf", false},
                                                                {"b.vcfx", "*.vcf", false},
                                                                {"a.b.vcf", "*.vcf", true},
                                                                {"abc", "a?c", true},
                                                                {"ac", "a?c", false},
                                                                {"anything", "*", true},
                                                                {"", "*", true},
                                                                {"", "*.vcf", false},
                                                                {"cf", "*.vcf", false},
                                                                {"x.vCf", "*.VcF", true},
                                                                {"a.txt", "*.t?t", true},
                                                                {"a.vcf", "*.*", true},
                                                                {"a.vcf", "a*", true},
                                                                {"b.vcf", "a*", false}};
    for (const auto& [name, pattern, match] : cases)
        EXPECT_EQ(platform::MatchesFilePattern(name, pattern), match) << name << " " << pattern;
}

TEST(Names, FileNamesKeepEachNameWholeAndInOrder) {
    // Neighbours of every length, the empty one included, must not run into one another.
    const std::vector<std::string> added = {"Jane Doe.vcf", "", "a", std::string(300, 'x'),
                                            "\xC3\xA9mile.vcf", "b.VCF"};
    platform::FileNames names;
    EXPECT_TRUE(names.empty());
    for (const std::string& name : added)
        names.Add(name);
    // The sizes must agree before the loop indexes by the added names' count.
    ASSERT_EQ(names.size(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(names[i], added[i]) << i;
    // Iterating must give the same names as indexing does.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), added);
}

// A plain name must stay inside the folder it is joined to. A backslash is an ordinary character
// here and is accepted, as is "..vcf", which only begins like the parent folder. Slashes, the two
// dot names, the empty name and anything starting with a drive letter and colon are refused.
TEST(Names, PlainFileNames) {
    for (const char* name : {"Jane Doe.vcf", ".vcf", "a\\b.vcf", "..vcf"})
        EXPECT_TRUE(platform::IsPlainFileName(name)) << name;
    for (const char* name : {"", ".", "..", "a/b", "/etc/x", "C:x", "e:\\x"})
        EXPECT_FALSE(platform::IsPlainFileName(name)) << name;
}

TEST(Names, CollationIgnoresCaseAndIsConsistent) {
    EXPECT_EQ(platform::CompareNames("Jane", "jANE"), 0);
    EXPECT_LT(platform::CompareNames("adam", "Bob"), 0);
    EXPECT_GT(platform::CompareNames("Bob", "adam"), 0);
    EXPECT_LT(platform::CompareNames("Bob", "bobby"), 0);
    EXPECT_LT(platform::CompareNames("", "a"), 0);
    // Bytes that aren't text in the locale still order consistently.
    int first = platform::CompareNames("\xff", "\xfe");
    // Two different names must not compare as equal, even when neither is valid text.
    EXPECT_NE(first, 0);
    EXPECT_EQ(platform::CompareNames("\xfe", "\xff"), -first);
}

// A sort key lets names be ordered by comparing bytes instead of collating each pair, which is
// only right if both ways agree. The literal for the name starting with \xc3\xbc is split in two
// because the following "be" would otherwise be read as more hex digits of the escape.
TEST(Names, SortKeysOrderAsTheCollation) {
    // Mixed case, prefixes, digits and punctuation, Latin letters beyond ASCII in UTF-8 and in
    // Latin-1, bytes that are no text at all, and the empty name.
    const std::vector<std::string> names = {"",           "a",          "A",
                                            "ab",         "Ab ",        "abc",
                                            "Adam Smith", "adam smith", "adam-smith",
                                            "Bob",        "bobby",      "BOBBY2",
                                            "zed",        "Zoe 9",      "Zoe 10",
                                            "_x",         "~x",         "0 Zero",
                                            "\xc3\xa9mile",   "\xc3\x89MILE",   "Emile",
                                            "\xc3\xbc" "ber",    "\xc3\x9c",       "\xc5\x93uvre",
                                            "\xe9mile",     "\xff",         "\xfe",
                                            "a\x80",        "\xe2\x82\xac 5",  "\xf0\x9f\x98\x80"};
    std::vector<std::string> keys(names.size());
    std::vector<bool> keyed(names.size());
    // NameSortKey may decline a name by returning false; its key is then not to be used.
    for (std::size_t i = 0; i < names.size(); ++i)
        keyed[i] = platform::NameSortKey(names[i], keys[i]);
    // Plain ASCII names always have a key.
    for (const char* name : {"", "Adam Smith", "BOBBY2", "~x"}) {
        // Without this check the comparison below could pass with nothing compared, since pairs
        // lacking a key are skipped.
        std::string key;
        EXPECT_TRUE(platform::NameSortKey(name, key)) << name;
    }
    // Both comparisons promise only a sign, not a size, so each result is reduced to -1, 0 or 1
    // before they are matched.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    // Every ordered pair is tried, 30 by 30 names, so each name also meets itself and each pair is
    // checked in both directions.
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = 0; j < names.size(); ++j)
            if (keyed[i] && keyed[j]) {
                EXPECT_EQ(sign(keys[i].compare(keys[j])),
                          sign(platform::CompareNames(names[i], names[j])))
                    << '"' << names[i] << "\" and \"" << names[j] << '"';
            }
}

// Gives each test a temporary folder of its own and makes it the current directory for the test's
// duration. The current directory belongs to the whole process, so it has to be put back
// afterwards.
class PosixFileSystem : public ::testing::Test {
protected:
    // Relative names in these tests are the folder's: the file system takes any path the
    // system does.
    void SetUp() override { fs::current_path(dir); }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time that folder's object goes away.
    void TearDown() override { fs::current_path(previous); }
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file when this returns. An existing file of that name is overwritten.
    void Write(const std::string& name, const std::string& bytes = "x") {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // The order of these three members matters: dir is taken from folder, and previous must record
    // the current directory at construction, before SetUp changes it.
    testsupport::TemporaryFolder folder{"kinfolio-platform"};
    const fs::path dir = folder.path();
    const fs::path previous = fs::current_path();
};

// Every entry except Bob.txt matches the pattern, so what is missing from the result was left out
// for its kind. Links are judged by their target: the one to a file is listed, the one to a folder
// is not. Names starting with a dot are listed like others.
TEST_F(PosixFileSystem, ListFilesTakesFilesOnly) {
    Write("Jane Doe.vcf");
    Write("adam.VCF");
    Write(".hidden.vcf");
    Write("Bob.txt");
    fs::create_directory(dir / "Old.vcf");
    fs::create_symlink(dir / "Jane Doe.vcf", dir / "link.vcf");
    fs::create_symlink(dir / "Old.vcf", dir / "folderlink.vcf");
    ::mkfifo((dir / "pipe.vcf").c_str(), 0600);
    platform::FileNames found;
    std::error_code ec;
    ASSERT_TRUE(SystemFiles().ListFiles(dir.string(), "*.vcf", found, ec)) << ec.message();
    std::vector<std::string> names(found.begin(), found.end());
    // The system returns folder entries in no fixed order, so they are sorted by byte value for
    // the comparison; capitals come before small letters.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{".hidden.vcf", "Jane Doe.vcf", "adam.VCF", "link.vcf"}));
}

// On POSIX systems, deleting or renaming over a file needs write permission on the folder, not on
// the file. The 0444 mode alone would not stop either call, so the refusals expected here have to
// come from the file system layer itself.
TEST_F(PosixFileSystem, ReadOnlyFilesAreNeitherDeletedNorReplaced) {
    Write("locked.vcf", "old");
    Write("new.tmp", "new");
    ::chmod((dir / "locked.vcf").c_str(), 0444);
    auto& sys = SystemFiles();
    EXPECT_FALSE(sys.DeleteFile("locked.vcf"));
    std::error_code ec;
    EXPECT_FALSE(sys.ReplaceFile("new.tmp", "locked.vcf", true, ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    // CreateOrOpen must not get around the read-only mode of a file that already exists.
    EXPECT_FALSE(sys.OpenFile("locked.vcf", OpenMode::CreateOrOpen, ec));
    EXPECT_TRUE(fs::exists(dir / "locked.vcf"));
    EXPECT_TRUE(fs::exists(dir / "new.tmp"));
    // Nothing is called "Old": deleting a missing name reports false as well.
    EXPECT_FALSE(sys.DeleteFile("Old"));
    // The refused replacement must have left its source in place, so it can still be deleted here.
    EXPECT_TRUE(sys.DeleteFile("new.tmp"));
    EXPECT_FALSE(fs::exists(dir / "new.tmp"));
}

TEST_F(PosixFileSystem, EntryNamesAreEveryEntryAndANewNameIsNeverTakenAway) {
    Write("Jane Doe.vcf", "jane");
    Write("new.tmp", "new");
    fs::create_directory(dir / "Old.vcf");
    ::mkfifo((dir / "pipe").c_str(), 0600);
    auto& sys = SystemFiles();
    platform::FileNames entries;
    std::error_code ec;
    ASSERT_TRUE(sys.ListFolder(dir.string(), entries, ec)) << ec.message();
    std::vector<std::string> names(entries.begin(), entries.end());
    std::sort(names.begin(), names.end());
    // Unlike ListFiles, ListFolder takes no pattern and reports the folder and the pipe too,
    // because any entry occupies its name.
    EXPECT_EQ(names, (std::vector<std::string>{"Jane Doe.vcf", "Old.vcf", "new.tmp", "pipe"}));

    // This folder's file system refuses a taken name in the rename itself.
    EXPECT_FALSE(sys.RenameToNewName("new.tmp", "Jane Doe.vcf", ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    std::string content;
    // Refusing is not enough: the file holding the name must keep its old content.
    ASSERT_TRUE(sys.ReadWholeFile("Jane Doe.vcf", content, ec));
    EXPECT_EQ(content, "jane");
    EXPECT_TRUE(sys.RenameToNewName("new.tmp", "Rick Roe.vcf", ec)) << ec.message();
    ASSERT_TRUE(sys.ReadWholeFile("Rick Roe.vcf", content, ec));
    EXPECT_EQ(content, "new");
    EXPECT_FALSE(fs::exists(dir / "new.tmp"));
}

TEST_F(PosixFileSystem, FilesReadWriteAndKnowThemselves) {
    auto& sys = SystemFiles();
    std::error_code ec;
    auto file = sys.OpenFile("a.vcf", OpenMode::CreateNew, ec);
    ASSERT_TRUE(file) << ec.message();
    ASSERT_TRUE(file->Write("hello", 5, ec));
    ASSERT_TRUE(file->Flush(ec));
    EXPECT_EQ(file->Size(ec), 5u);
    // CreateNew fails on an existing name even though the same process made the file and still has
    // it open.
    EXPECT_FALSE(sys.OpenFile("a.vcf", OpenMode::CreateNew, ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    // A hard link is a second name for one file, so opening it must be recognised as the file
    // already open under the first.
    fs::create_hard_link(dir / "a.vcf", dir / "b.vcf");
    auto same = sys.OpenFile((dir / "b.vcf").string(), OpenMode::Read, ec);
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->SameFileAs(*file));
    // Same bytes but a separate file: SameFileAs must go by identity and not by content.
    Write("c.vcf", "hello");
    EXPECT_FALSE(sys.OpenFile("c.vcf", OpenMode::Read, ec)->SameFileAs(*file));
    EXPECT_TRUE(file->Close(ec));
    std::string content;
    ASSERT_TRUE(sys.ReadWholeFile("b.vcf", content, ec));
    EXPECT_EQ(content, "hello");
    EXPECT_FALSE(sys.ReadWholeFile("missing.vcf", content, ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_EQ(ec.message(), "No such file or directory"); // the store's messages show it
    fs::create_directory(dir / "folder");
    // On Linux a folder can be opened for reading and fails only when read, so this case needs its
    // own check.
    EXPECT_FALSE(sys.ReadWholeFile("folder", content, ec));
    EXPECT_FALSE(sys.FileExists("folder"));
    EXPECT_TRUE(sys.FileExists("b.vcf"));
    // A trailing slash on the folder's path is accepted.
    EXPECT_TRUE(sys.DirectoryExists(dir.string() + "/folder/"));
}

// Paths are the system's own: no drive letters, nothing read from the current directory.
TEST_F(PosixFileSystem, VolumesAndPathsAreTheSystems) {
    auto& sys = SystemFiles();
    const std::vector<std::string> roots = sys.VolumeRoots();
    // front() on an empty vector is undefined, hence the assertion first.
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.front(), "/");
    for (const std::string& root : roots) {
        // The closing slash lets a name be appended directly to a root.
        EXPECT_EQ(root.back(), '/') << root;
        EXPECT_TRUE(sys.DirectoryExists(root)) << root;
    }
    EXPECT_EQ(sys.SystemRoot(), "/");
    EXPECT_EQ(sys.NativePath("/tmp/x.vcf"), "/tmp/x.vcf");
    // To a POSIX system this is one relative name containing a colon and backslashes, not a path
    // on a drive.
    EXPECT_FALSE(sys.DirectoryExists("C:\\tmp\\"));
    EXPECT_EQ(sys.SiblingPath("/a/b/c.vcf", "t.tmp"), "/a/b/t.tmp");
    // A bare name has no folder part, so the sibling is a bare name too, with no "./" or "/" put
    // in front.
    EXPECT_EQ(sys.SiblingPath("c.vcf", "t.tmp"), "t.tmp");
    // None of the calls above may change the process's current directory.
    EXPECT_EQ(fs::current_path(), dir);
}

} // namespace

namespace {

using platform::PathKind;

// Links are followed, so each is reported as the kind of its target, and one whose target is
// absent counts as Missing. Pipes and devices are Other. A path that goes on below a regular file
// is Missing too, although the system reports that with a different error from a plain absent
// name.
TEST_F(PosixFileSystem, KindsOfWhatAPathNames) {
    Write("card.vcf");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // A relative link target is resolved from the folder holding the link, so these links work
    // whatever the current directory is.
    fs::create_symlink("card.vcf", dir / "to-card");
    fs::create_symlink("folder", dir / "to-folder");
    fs::create_symlink("/dev/null", dir / "to-null");
    fs::create_symlink("nothing", dir / "dangling");
    const std::pair<std::string, PathKind> cases[] = {
        {"card.vcf", PathKind::File},     {"folder", PathKind::Folder},
        {"pipe", PathKind::Other},        {"/dev/null", PathKind::Other},
        {"to-card", PathKind::File},      {"to-folder", PathKind::Folder},
        {"to-null", PathKind::Other},     {"dangling", PathKind::Missing},
        {"missing", PathKind::Missing},   {"card.vcf/below", PathKind::Missing},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(SystemFiles().KindOf(path), kind) << path;
    // The folder's clean-up makes what it holds writable, through links too.
    fs::remove(dir / "to-null");
}

TEST_F(PosixFileSystem, OpenExistingForWritingWritesInPlaceAndRefusesTheRest) {
    Write("card.vcf", "old content");
    ::chmod((dir / "card.vcf").c_str(), 0604);
    // Opening goes through this link, to show that the target is written and the link is not
    // replaced by a file.
    fs::create_symlink("card.vcf", dir / "link.vcf");
    struct stat before {};
    ASSERT_EQ(::stat((dir / "card.vcf").c_str(), &before), 0);
    std::error_code ec;
    auto file = SystemFiles().OpenExistingForWriting("link.vcf", ec);
    ASSERT_TRUE(file) << ec.message();
    // Nothing is emptied before the caller says so.
    EXPECT_EQ(file->Size(ec), 11u);
    ASSERT_TRUE(file->Write("NEW", 3, ec));
    // Closed before the file is read back through a separate stream.
    ASSERT_TRUE(file->Close(ec));
    std::ifstream in(dir / "card.vcf", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "NEW content");
    struct stat after {};
    ASSERT_EQ(::stat((dir / "card.vcf").c_str(), &after), 0);
    // The same inode shows that the bytes went into the existing file. Writing a new file and
    // renaming it into place would give another inode, and could lose the unusual 0604 mode
    // checked next.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_TRUE(fs::is_symlink(dir / "link.vcf"));

    Write("locked.vcf");
    ::chmod((dir / "locked.vcf").c_str(), 0444);
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0); // no reader: opening must not wait
    const std::pair<std::string, std::errc> refused[] = {
        {"missing.vcf", std::errc::no_such_file_or_directory},
        {"folder", std::errc::is_a_directory},
        {"pipe", std::errc::operation_not_supported},
        {"/dev/null", std::errc::operation_not_supported},
        {"locked.vcf", std::errc::permission_denied},
    };
    // Each kind must be refused with its own error, so that a caller can tell a missing file from
    // a folder, a special file or a locked one.
    for (const auto& [path, error] : refused) {
        EXPECT_FALSE(SystemFiles().OpenExistingForWriting(path, ec)) << path;
        EXPECT_EQ(ec, error) << path;
    }
    // The refused open must not have created the file it failed to find.
    EXPECT_FALSE(fs::exists(dir / "missing.vcf"));
}

TEST_F(PosixFileSystem, SyncVolumeNeedsAnExistingFolder) {
    std::error_code ec;
    EXPECT_TRUE(SystemFiles().SyncVolume(dir.string(), ec)) << ec.message();
    // A successful call leaves the error code clear.
    EXPECT_FALSE(ec);
    EXPECT_FALSE(SystemFiles().SyncVolume((dir / "Missing").string(), ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

// /dev/shm is a memory file system of its own wherever it is mounted apart from /tmp.
TEST_F(PosixFileSystem, OnSameVolumeComparesTheDevicesLinksFollowed) {
    // Needs two folders on different devices. Where /dev/shm is absent or shares a device with the
    // temporary folder, the test is skipped, since the negative cases could not be told apart.
    struct stat shm {};
    struct stat here {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no folder on another volume than " << dir << " (/dev/shm)";
    // mkdtemp replaces the X's in place, so this must be a writable array, and the path is copied
    // from it only after the call.
    char pattern[] = "/dev/shm/kinfolio-volume-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path other = pattern;
    fs::create_directory(dir / "Contacts");
    fs::create_directory(dir / "Real");
    fs::create_symlink(other, dir / "Linked");
    fs::create_symlink(dir / "Real", dir / "Local");
    auto& sys = SystemFiles();
    EXPECT_TRUE(sys.OnSameVolume(dir.string(), (dir / "Contacts").string()));
    // Local and Linked are both links inside the same folder; only where they lead differs.
    // Comparing the links themselves would call both the same volume.
    EXPECT_TRUE(sys.OnSameVolume(dir.string(), (dir / "Local").string()));
    EXPECT_FALSE(sys.OnSameVolume(dir.string(), (dir / "Linked").string()));
    // A path that doesn't exist is on no volume, so the answer is false and not an error.
    EXPECT_FALSE(sys.OnSameVolume(dir.string(), (dir / "Missing").string()));
    EXPECT_TRUE(sys.OnSameVolume(other.string(), (dir / "Linked").string()));
    // This folder lies outside the fixture's temporary one, so the test has to remove it itself.
    fs::remove_all(other);
}

// A volume mounted read-only (as Linux mounts an iPod formatted for a Mac) is told apart from
// a writable one. Root only: the tmpfs is mounted in a private mount namespace of the test's.
TEST(ReadOnlyVolume, IsToldApart) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a volume needs root";
    // unshare alone is not enough: mounts marked as shared would still pass on to the rest of the
    // system. Making the whole tree private, from the root down, keeps the tmpfs inside this
    // process's namespace.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no private mount namespace";
    testsupport::TemporaryFolder folder{"kinfolio-readonly"};
    const std::string root = folder.path().string() + "/";
    auto& sys = SystemFiles();
    // The plain folder is checked first, so that the later true can only come from the mount.
    EXPECT_FALSE(sys.ReadOnlyVolume(root));
    // The tmpfs covers the temporary folder at the same path, so the path asked about stays the
    // same while the volume below it changes.
    ASSERT_EQ(::mount("kinfolio-test", root.c_str(), "tmpfs", MS_RDONLY, "size=64k"), 0);
    EXPECT_TRUE(sys.ReadOnlyVolume(root));
    // False here doesn't mean writable: a missing folder is simply not reported as read-only.
    EXPECT_FALSE(sys.ReadOnlyVolume(root + "missing/"));
    // Remounting without MS_RDONLY makes the same volume writable, so the answer must follow the
    // volume's present state and not one remembered from the call before.
    ASSERT_EQ(::mount(nullptr, root.c_str(), nullptr, MS_REMOUNT, "size=64k"), 0);
    EXPECT_FALSE(sys.ReadOnlyVolume(root));
    ::umount2(root.c_str(), MNT_DETACH);
}

} // namespace
