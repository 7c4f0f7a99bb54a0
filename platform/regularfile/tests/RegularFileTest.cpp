// Opening only regular files: a named pipe (with or without a writer), a folder and a device are
// refused at once, without waiting for a writer; a regular file opens and reads.
#include "regularfile/RegularFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "regular-file-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(RegularFileTest, ARegularFileOpensAndReads) {
    const std::string path = folder / "song.wav";
    std::ofstream(path) << "RIFF";
    std::FILE* file = regularfile::OpenRegularStream(path, O_RDONLY, "rb");
    ASSERT_NE(file, nullptr);
    char text[5] = {};
    EXPECT_EQ(std::fread(text, 1, 4, file), 4u);
    EXPECT_STREQ(text, "RIFF");
    std::fclose(file);
    EXPECT_TRUE(regularfile::IsRegularFile(path));
}

TEST_F(RegularFileTest, PipesFoldersAndDevicesAreRefusedAtOnce) {
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A writer that opens the pipe once a reader has it and writes for as long as it stays open.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // The reader may close between this open and the write: the write then fails with EPIPE
        // rather than end the test by its signal.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        while (!done) {
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                (void)!::write(fd, "RIFF", 4);
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (const std::string& path : {pipe, folder.string(), std::string("/dev/zero")}) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            errno = 0;
            EXPECT_EQ(regularfile::OpenRegularStream(path, O_RDONLY, "rb"), nullptr) << path;
            EXPECT_EQ(errno, EINVAL) << path;
        }
        EXPECT_FALSE(regularfile::IsRegularFile(path)) << path;
    }
    done = true;
    writer.join();
    // Without a writer the open does not wait for one either.
    errno = 0;
    EXPECT_EQ(regularfile::OpenRegular(pipe, O_RDONLY), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_STREQ(regularfile::OpenFailure(errno), "not a regular file");
    EXPECT_STREQ(regularfile::OpenFailure(ENOENT), "No such file or directory");
}

}  // namespace
