// Files written whole: the text read back, a link written through, the old file's permissions
// kept; a full disk and a read-only folder leave the old file byte for byte and nothing beside it.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "files/WholeFile.h"

namespace {

namespace fs = std::filesystem;
using files::WholeFileStep;
using files::WriteWholeFile;

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// This process with mounts of its own (the test runs single-threaded); false where the system
// allows none.
bool OwnMounts()
{
    static const bool own = [] {
        const uid_t uid = ::getuid();
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        }
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return own;
}

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("whole-file-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        ::umount2(folder.c_str(), MNT_DETACH);
        fs::remove_all(folder);
    }
    fs::path folder;
};

TEST_F(WholeFile, WritesTheTextAndReplacesTheOldFileKeepingItsPermissions)
{
    const fs::path file = folder / "list.qpl";
    ASSERT_EQ(WriteWholeFile(file, "first\n"), 0);
    EXPECT_EQ(ReadFile(file), "first\n");
    ::chmod(file.c_str(), 0640);
    const std::string big(300000, 'x');
    ASSERT_EQ(WriteWholeFile(file, big), 0);
    EXPECT_EQ(ReadFile(file), big);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(WriteWholeFile(file, ""), 0);
    EXPECT_EQ(ReadFile(file), "");
    EXPECT_EQ(Names(folder), (std::set<std::string>{"list.qpl"}));
}

// A link keeps pointing at the file it names, which holds the new text.
TEST_F(WholeFile, WritesThroughALink)
{
    fs::create_directories(folder / "real");
    std::ofstream(folder / "real" / "prefs") << "old\n";
    fs::create_symlink("real/prefs", folder / "prefs");
    ASSERT_EQ(WriteWholeFile(folder / "prefs", "new\n"), 0);
    EXPECT_TRUE(fs::is_symlink(folder / "prefs"));
    EXPECT_EQ(ReadFile(folder / "real" / "prefs"), "new\n");
    EXPECT_EQ(Names(folder / "real"), (std::set<std::string>{"prefs"}));
}

// A 64 KiB disk that has room for the old file but not the new one: the old file stays whole,
// the reason is the disk's, and no new file is left beside it.
TEST_F(WholeFile, AFullDiskKeepsTheOldFile)
{
    if (!OwnMounts()) GTEST_SKIP() << "no mount namespace of the test's own";
    ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    const fs::path file = folder / "list.qpl";
    const std::string old(4061, 'o');
    ASSERT_EQ(WriteWholeFile(file, old), 0);
    {
        std::ofstream fill(folder / "fill.bin", std::ios::binary);
        const std::string block(1024, 'f');
        while (fill.write(block.data(), block.size())) {}
    }
    WholeFileStep step = WholeFileStep::kCreate;
    EXPECT_EQ(WriteWholeFile(file, std::string(20000, 'n'), &step), ENOSPC);
    EXPECT_EQ(step, WholeFileStep::kFinish);
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_EQ(Names(folder), (std::set<std::string>{"list.qpl", "fill.bin"}));
}

TEST_F(WholeFile, AReadOnlyFolderKeepsTheOldFile)
{
    if (!OwnMounts()) GTEST_SKIP() << "no mount namespace of the test's own";
    const fs::path file = folder / "list.qpl";
    ASSERT_EQ(WriteWholeFile(file, "old\n"), 0);
    ASSERT_EQ(::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    WholeFileStep step = WholeFileStep::kFinish;
    EXPECT_EQ(WriteWholeFile(file, "new\n", &step), EROFS);
    EXPECT_EQ(step, WholeFileStep::kCreate);
    EXPECT_EQ(ReadFile(file), "old\n");
    EXPECT_EQ(Names(folder), (std::set<std::string>{"list.qpl"}));
}

// A folder that does not exist: nothing is made, and the reason says so.
TEST_F(WholeFile, AMissingFolderIsSaid)
{
    EXPECT_EQ(WriteWholeFile(folder / "none" / "list.qpl", "x"), ENOENT);
    EXPECT_FALSE(fs::exists(folder / "none"));
}

}  // namespace
