// Files the host and the plug-in write, on a disk that fills: the temporary web folder and the
// settings folder each a small file system of the test's own (a tmpfs in a mount namespace of
// its own). A text page or a copied sound not written whole is never sent to the appliance, the
// call answers "" and the log says which file and why; a device change the disk refused is
// written at the next save once there is room, or said lost at the stop.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "HostEndToEnd.h"
#include "OwnMounts.h"

namespace host_e2e {
namespace {

using simkit::testing::ChildProcess;

// The value that the host prints for "? expression".
std::string valueOf(ChildProcess& host, const std::string& expression) {
    host.writeLine("? \"<\" & (" + expression + ") & \">\"");
    std::optional<std::string> line = host.waitForLine("= <");
    if (!line) return "(no answer)";
    return line->substr(3, line->size() - 4);
}

// The files of a folder and their bytes, the disk's filler left out.
std::map<std::string, std::string> FilesOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == "fill.bin") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in),
                                                   std::istreambuf_iterator<char>()};
    }
    return files;
}

// Leaves `bytes` free on a filled disk.
void Free(const std::filesystem::path& filler, std::uintmax_t bytes) {
    std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - bytes);
}

// A sound made by sox: 1.5 s of 22 050 Hz 16-bit mono, 66 194 bytes.
bool MakeDoorbell(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    const std::string command = "sox -n -r 22050 -b 16 -c 1 '" + file.string() + "' synth 1.5 sine 660 2>/dev/null";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(file);
}

class FullDisk : public ::testing::Test {
protected:
    std::filesystem::path simLog_ =
        std::filesystem::temp_directory_path() / ("host-e2e-fulldisk-" + std::to_string(getpid()) + ".log");
    Appliances appliances_{simLog_};
    simkit::testing::ReservedPort reserved_;
    int serverPort_ = reserved_.port();

    ~FullDisk() override { std::filesystem::remove(simLog_); }
};

TEST_F(FullDisk, ATextPageOrASoundNotWrittenWholeIsNotSent) {
    HostFolder folder(appliances_, {"Kitchen"}, {"ServerPort=" + std::to_string(serverPort_), "PushDelay=1"});
    const std::filesystem::path temp = folder.path() / "HTML" / "ZephraTemp";
    const testkit::SmallDisk disk(temp.string(), "256k");
    if (!disk.mounted()) GTEST_SKIP() << "no mount namespace of the test's own";
    ASSERT_TRUE(MakeDoorbell(folder.path() / "sounds" / "doorbell.wav"));
    const std::string web = "http://127.0.0.1:" + std::to_string(serverPort_);

    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    const std::string text = R"(ZephraText("kitchen", "Dinner is ready in the kitchen"))";
    EXPECT_NE(valueOf(host, text), "");
    ASSERT_TRUE(appliances_.waitFor("kitchen", "/ZephraTemp/ZephraTempFilekitchen1.html\" ok status=200 bytes="));

    // A full disk: no page, no push, and the log names the appliance and the page.
    disk.Fill();
    EXPECT_EQ(valueOf(host, text), "");
    EXPECT_TRUE(holds(folder.log(), "| dkvZephra | kitchen Zephra refused gotoURL.shtml?M=GOTO_URL&S=" + web +
                                        "/ZephraTemp/ZephraTempFilekitchen2.html (the page could not be written "
                                        "whole)"))
        << folder.log();
    EXPECT_TRUE(holds(folder.log(), "| dkvZephra | WrapHTML " + folder.path().string() +
                                        "/html/ZephraTemp/ZephraTempFilekitchen2.html  Line 0 Path/File access "
                                        "error: the disk is full (No space left on device)\n"))
        << folder.log();

    // 16 KiB free for a sound of 66 KB: no cut copy is left or played, and the log says why.
    Free(temp / "fill.bin", 16384);
    EXPECT_EQ(valueOf(host, R"(ZephraWav("kitchen", "C:\sounds\doorbell.wav"))"), "");
    EXPECT_TRUE(holds(folder.log(),
                      "| dkvZephra kitchen | Zephra SendWav 75  Line 0 Path/File access error: the disk "
                      "is full (No space left on device)\n"))
        << folder.log();

    EXPECT_EQ(FilesOf(temp), (std::map<std::string, std::string>{
                                 {"ZephraTempFilekitchen1.html", FilesOf(temp)["ZephraTempFilekitchen1.html"]}}));

    // A speech an earlier run left under the next name, and a sound that is missing: the speech is
    // not played in its place, and goes.
    disk.Empty();
    std::ifstream sound(folder.path() / "sounds" / "doorbell.wav", std::ios::binary);
    const std::string doorbell{std::istreambuf_iterator<char>(sound), std::istreambuf_iterator<char>()};
    std::ofstream(temp / "ZephraTempFilekitchen4.wav", std::ios::binary) << doorbell;
    EXPECT_EQ(valueOf(host, R"(ZephraWav("kitchen", "C:\sounds\missing.wav"))"), "");
    EXPECT_FALSE(std::filesystem::exists(temp / "ZephraTempFilekitchen4.wav"));
    EXPECT_TRUE(holds(folder.log(), "| dkvZephra kitchen | Zephra SendWav 53  Line 0 File not found\n"))
        << folder.log();

    // Room again: the same text is shown. Only the two pages that were written reached the kitchen.
    EXPECT_NE(valueOf(host, text), "");
    ASSERT_TRUE(appliances_.waitFor("kitchen", "status=200 bytes=", 2));
    EXPECT_EQ(appliances_.matching("kitchen", "status=200 bytes=").size(), 2u);
    EXPECT_TRUE(appliances_.matching("kitchen", "loadWav").empty())
        << ::testing::PrintToString(appliances_.lines("kitchen"));
    EXPECT_TRUE(appliances_.matching("kitchen", "bytes=0").empty());
    EXPECT_EQ(host.terminate(), 0);
}

// The settings folder fills while an X10 switch changes: the refusal is told once, the change
// is written at the next save once there is room, and a restart finds it. A change the stop
// still cannot write is said lost.
TEST_F(FullDisk, ADeviceChangeTheDiskRefusedIsSavedOnceThereIsRoom) {
    HostFolder folder(appliances_, {"Kitchen"});
    const std::filesystem::path config = folder.path() / "Config";
    const std::map<std::string, std::string> written = FilesOf(config);
    const testkit::SmallDisk disk(config.string(), "1m");
    if (!disk.mounted()) GTEST_SKIP() << "no mount namespace of the test's own";
    for (const auto& [name, text] : written) std::ofstream(config / name, std::ios::binary) << text;
    const std::string refused = "| zephra-host | The devices cannot be saved: ";
    {
        ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
        ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
        disk.Fill();
        host.writeLine(R"(hs.ExecX10 "B4", "on")");
        EXPECT_EQ(valueOf(host, R"(hs.IsOn("B4"))"), "True");
        EXPECT_TRUE(holds(folder.log(), refused)) << folder.log();
        disk.Empty();
        // The save timer's next tick writes it.
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!holds(folder.log(), "| zephra-host | The devices are saved again\n") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(holds(folder.log(), "| zephra-host | The devices are saved again\n")) << folder.log();
        EXPECT_EQ(folder.log().find(refused), folder.log().rfind(refused));  // told once
        EXPECT_EQ(host.terminate(), 0);
    }
    {
        ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
        ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
        EXPECT_EQ(valueOf(host, R"(hs.IsOn("B4"))"), "True");
        // Full at the stop: the change is said lost.
        disk.Fill();
        host.writeLine(R"(hs.ExecX10 "B5", "on")");
        EXPECT_EQ(valueOf(host, R"(hs.IsOn("B5"))"), "True");
        EXPECT_EQ(host.terminate(), 0);
        EXPECT_TRUE(holds(folder.log(),
                          "| zephra-host | The devices could not be saved at the stop; their last "
                          "changes are lost: "))
            << folder.log();
    }
}

}  // namespace
}  // namespace host_e2e
