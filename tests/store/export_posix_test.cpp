// Export onto what only POSIX systems have here: modes and owners, symbolic links, pipes,
// sockets and devices.
#include "export_fixture.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::EntriesOf;
using testsupport::Export;
using testsupport::Named;
using testsupport::ReadBytes;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

// An existing destination is written into: the same file, its mode and owner kept.
TEST_F(Export, IntoAnExistingFileKeepsItsModeAndOwner) {
    const fs::path target = outside / "kept.vcf";
    WriteBytes(target, std::string(5000, 'o'));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const bool superuser = ::geteuid() == 0;
    if (superuser) {
        ASSERT_EQ(::chown(target.c_str(), 4321, 8765), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    store::CardExport exporter(Folder(), "Jane Doe.vcf");
    exporter.CopyTo(target.string());

    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(ReadBytes(target), bytes);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (superuser) {
        EXPECT_EQ(after.st_uid, 4321u);
    }
    EXPECT_EQ(EntriesOf(outside), std::vector<std::string>{"kept.vcf"});
}

// Through a symbolic link the card goes into the link's target; the link stays a link.
TEST_F(Export, ThroughASymbolicLinkWritesItsTarget) {
    fs::create_directory(outside / "real");
    WriteBytes(outside / "real" / "target.vcf", "old content that is longer than nothing");
    fs::create_symlink("real/target.vcf", outside / "link.vcf");
    store::CardExport exporter(Folder(), "Jane Doe.vcf");
    exporter.CopyTo((outside / "link.vcf").string());
    EXPECT_TRUE(fs::is_symlink(outside / "link.vcf"));
    EXPECT_EQ(fs::read_symlink(outside / "link.vcf"), fs::path("real/target.vcf"));
    EXPECT_EQ(ReadBytes(outside / "real" / "target.vcf"), bytes);
    EXPECT_EQ(EntriesOf(outside / "real"), std::vector<std::string>{"target.vcf"});
}

// A writable file in a folder where nothing can be created is still exported to; a new
// file there fails naming it. Run as an ordinary user, since the superuser may create
// files anywhere.
TEST_F(Export, IntoAWritableFileOfAReadOnlyFolder) {
    WriteBytes(outside / "open.vcf", "old");
    ASSERT_EQ(::chmod((outside / "open.vcf").c_str(), 0666), 0);
    for (const fs::path& folder : {root, contacts, outside})
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Card("Jane Doe.vcf").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(outside.c_str(), 0555), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes: 0 all as expected, 1 the existing file failed, 2 a new one didn't.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        int code = 0;
        try {
            store::CardExport exporter(Folder(), "Jane Doe.vcf");
            exporter.CopyTo((outside / "open.vcf").string());
        } catch (const store::StoreError&) {
            code = 1;
        }
        try {
            store::CardExport exporter(Folder(), "Jane Doe.vcf");
            exporter.CopyTo((outside / "new.vcf").string());
            code = 2;
        } catch (const store::StoreError& error) {
            if (error.path() != (outside / "new.vcf").string())
                code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(outside / "open.vcf"), bytes);
    EXPECT_EQ(EntriesOf(outside), std::vector<std::string>{"open.vcf"});
}

// What exists and is not a file is refused by name and left as it was, whether it is
// named directly or through a link; no writer of the store replaces it.
TEST_F(Export, DevicesPipesSocketsAndFoldersAreRefused) {
    ASSERT_EQ(::mkfifo((outside / "pipe.vcf").c_str(), 0666), 0);
    fs::create_directory(outside / "folder.vcf");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (outside / "socket.vcf").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink("/dev/null", outside / "to-null.vcf");
    fs::create_symlink("pipe.vcf", outside / "to-pipe.vcf");

    struct Target {
        std::string path;
        fs::file_type type;
    };
    std::vector<Target> targets = {
        {(outside / "pipe.vcf").string(), fs::file_type::fifo},
        {(outside / "folder.vcf").string(), fs::file_type::directory},
        {socketPath, fs::file_type::socket},
        {(outside / "to-null.vcf").string(), fs::file_type::character},
        {(outside / "to-pipe.vcf").string(), fs::file_type::fifo},
    };
    // A device of the test's own (a twin of /dev/null) comes first: the system's device is
    // tried only once that one has been refused, so a fault can't replace /dev/null.
    std::vector<std::string> entries = {"folder.vcf", "pipe.vcf", "socket.vcf", "to-null.vcf",
                                        "to-pipe.vcf"};
    if (::geteuid() == 0 &&
        ::mknod((outside / "device.vcf").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        targets.insert(targets.begin(),
                       {(outside / "device.vcf").string(), fs::file_type::character});
        targets.push_back({"/dev/null", fs::file_type::character});
        entries.insert(entries.begin(), "device.vcf");
    }

    for (const auto& [path, type] : targets) {
        if (path == "/dev/null" && HasFailure())
            break;
        store::CardExport exporter(Folder(), "Jane Doe.vcf");
        try {
            exporter.CopyTo(path);
            ADD_FAILURE() << "exported onto " << path;
        } catch (const store::StoreError& error) {
            EXPECT_EQ(error.path(), path);
            EXPECT_NE(std::string(error.what()).find("\"" + path + "\""), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(fs::status(path).type(), type) << path;
    }
    ::close(listener);
    EXPECT_TRUE(fs::is_empty(outside / "folder.vcf"));
    EXPECT_EQ(EntriesOf(outside), entries);
    // The folder's clean-up makes what it holds writable, through links too.
    fs::remove(outside / "to-null.vcf");
}

TEST_F(Export, CardWriterRefusesAPipeOrFolderInTheCardsPlace) {
    ASSERT_EQ(::mkfifo(Card("Pipe Card.vcf").c_str(), 0666), 0);
    fs::create_directory(Card("Folder Card.vcf"));
    for (const char* name : {"Pipe Card.vcf", "Folder Card.vcf"}) {
        try {
            store::WriteCardFile(Folder(), name, store::BuildCardLines(Named("A", "B")));
            ADD_FAILURE() << "wrote over " << name;
        } catch (const store::StoreError& error) {
            EXPECT_EQ(error.path(), Card(name).string());
        }
    }
    EXPECT_TRUE(fs::is_fifo(Card("Pipe Card.vcf")));
    EXPECT_TRUE(fs::is_directory(Card("Folder Card.vcf")));
    EXPECT_EQ(EntriesOf(contacts),
              (std::vector<std::string>{"Folder Card.vcf", "Jane Doe.vcf", "Pipe Card.vcf"}));
}

} // namespace
