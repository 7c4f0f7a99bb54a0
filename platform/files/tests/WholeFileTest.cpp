// Files written whole: the text read back, a link written through, the old file's permissions
// kept; a full disk and a read-only folder leave the old file byte for byte and nothing beside it.
#include <fcntl.h>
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

#include "OwnMounts.h"
#include "files/WholeFile.h"

namespace {

namespace fs = std::filesystem;
using files::WholeFileStep;
using files::WriteWholeFile;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("whole-file-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(WholeFile, WritesTheTextAndReplacesTheOldFileKeepingItsPermissions) {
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
TEST_F(WholeFile, WritesThroughALink) {
    fs::create_directories(folder / "real");
    std::ofstream(folder / "real" / "prefs") << "old\n";
    fs::create_symlink("real/prefs", folder / "prefs");
    ASSERT_EQ(WriteWholeFile(folder / "prefs", "new\n"), 0);
    EXPECT_TRUE(fs::is_symlink(folder / "prefs"));
    EXPECT_EQ(ReadFile(folder / "real" / "prefs"), "new\n");
    EXPECT_EQ(Names(folder / "real"), (std::set<std::string>{"prefs"}));
}

// Where a link must never be followed, the link itself is replaced and its file left alone.
TEST_F(WholeFile, ReplacesALinkWhereItMustNotBeFollowed) {
    std::ofstream(folder / "victim") << "precious\n";
    fs::create_symlink(folder / "victim", folder / "list.m3u");
    ASSERT_EQ(WriteWholeFile(folder / "list.m3u", "new\n", nullptr, files::LinkAtPath::kReplace), 0);
    EXPECT_FALSE(fs::is_symlink(folder / "list.m3u"));
    EXPECT_EQ(ReadFile(folder / "list.m3u"), "new\n");
    EXPECT_EQ(ReadFile(folder / "victim"), "precious\n");
}

// A 64 KiB disk that has room for the old file but not the new one: the old file stays whole,
// the reason is the disk's, and no new file is left beside it.
TEST_F(WholeFile, AFullDiskKeepsTheOldFile) {
    const testkit::SmallDisk disk(folder);
    if (!disk.mounted()) GTEST_SKIP() << "no mount namespace of the test's own";
    const fs::path file = folder / "list.qpl";
    const std::string old(4061, 'o');
    ASSERT_EQ(WriteWholeFile(file, old), 0);
    disk.Fill();
    WholeFileStep step = WholeFileStep::kCreate;
    EXPECT_EQ(WriteWholeFile(file, std::string(20000, 'n'), &step), ENOSPC);
    EXPECT_EQ(step, WholeFileStep::kFinish);
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_EQ(Names(folder), (std::set<std::string>{"list.qpl", "fill.bin"}));
}

TEST_F(WholeFile, AReadOnlyFolderKeepsTheOldFile) {
    const testkit::SmallDisk disk(folder);
    if (!disk.mounted()) GTEST_SKIP() << "no mount namespace of the test's own";
    const fs::path file = folder / "list.qpl";
    ASSERT_EQ(WriteWholeFile(file, "old\n"), 0);
    ASSERT_TRUE(disk.MakeReadOnly(true)) << std::strerror(errno);
    WholeFileStep step = WholeFileStep::kFinish;
    EXPECT_EQ(WriteWholeFile(file, "new\n", &step), EROFS);
    EXPECT_EQ(step, WholeFileStep::kCreate);
    EXPECT_EQ(ReadFile(file), "old\n");
    EXPECT_EQ(Names(folder), (std::set<std::string>{"list.qpl"}));
}

// A file whose name is as long as a name may be is written whole too.
TEST_F(WholeFile, TheLongestNameIsWritten) {
    const fs::path file = folder / (std::string(251, 'n') + ".qpl");
    ASSERT_EQ(WriteWholeFile(file, "long\n"), 0);
    EXPECT_EQ(ReadFile(file), "long\n");
    EXPECT_EQ(Names(folder).size(), 1u);
}

// A copy is whole or not there: a source that cannot be read and a disk that fills leave the old
// copy byte for byte and no part of the new one.
TEST_F(WholeFile, ACopyIsWholeOrNotMade) {
    const fs::path source = fs::temp_directory_path() / ("whole-copy-" + std::to_string(::getpid()) + ".wav");
    std::string sound(150000, '\0');
    for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<char>(i * 7);
    std::ofstream(source, std::ios::binary) << sound;
    const testkit::SmallDisk disk(folder, "128k");
    if (!disk.mounted()) {
        fs::remove(source);
        GTEST_SKIP() << "no mount namespace of the test's own";
    }
    const fs::path copy = folder / "ZephraTempFile1.wav";
    EXPECT_EQ(files::CopyWholeFile(source, copy), ENOSPC);
    EXPECT_EQ(Names(folder), (std::set<std::string>{}));
    ASSERT_EQ(WriteWholeFile(copy, "old"), 0);
    EXPECT_EQ(files::CopyWholeFile(folder / "missing.wav", copy), ENOENT);
    EXPECT_EQ(ReadFile(copy), "old");
    fs::remove(copy);
    sound.resize(40000);
    std::ofstream(source, std::ios::binary | std::ios::trunc) << sound;
    EXPECT_EQ(files::CopyWholeFile(source, copy), 0);
    EXPECT_EQ(ReadFile(copy), sound);
    fs::remove(source);
}

// A folder that does not exist: nothing is made, and the reason says so.
TEST_F(WholeFile, AMissingFolderIsSaid) {
    EXPECT_EQ(WriteWholeFile(folder / "none" / "list.qpl", "x"), ENOENT);
    EXPECT_FALSE(fs::exists(folder / "none"));
}

}  // namespace
