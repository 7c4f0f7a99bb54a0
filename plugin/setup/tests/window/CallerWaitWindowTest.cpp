// The setup window open beside other callers' waits, worked by real input: the window's caller
// waits for its user alone. A script's two-second wait begun while the window is open ends on
// its own time, and the window closed by a click returns its caller at once although a script's
// 24-second wait, begun while the window was open, still runs. Loop time is a manual clock.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <vector>

#include "callerid/UdpServer.h"
#include "core/SettingsReader.h"
#include "core/Zephra.h"
#include "display/Display.h"
#include "forms/FormsTest.h"
#include "setup/ZephraSetup.h"
#include "setup/tests/SetupTestBed.h"
#include "windows/Registry.h"

#include "setup/tests/window/RealInput.h"  // last: it brings Xlib's macros

namespace zephra::testing {
namespace {

namespace ft = forms::test;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(CallerWaitWindow, TheOpenWindowHoldsNoScriptsWaitAndItsCloseReturnsAtOnce) {
    ASSERT_TRUE(forms::DisplayAvailable()) << "run on a display: scripts/on-virtual-display";
    SetupBed bed(IniText({"[Zephra Utilities]", "HomeseerIP=\"127.0.0.1\"", "ResizeQuestion=1", "[Zephra Names]",
                          "127.0.0.3=\"Hall,Q2,,,0,0,\""}));
    // The UDP server of the plug-in's start takes any free port.
    windows::SaveSetting(kUdpAppName, "Options", "LocalPort", "0");
    InitZephraUtilities(bed.state);
    RealInput input;
    ASSERT_TRUE(input.Ready()) << "the display has no test extension";
    ZephraSetup& dialog = bed.Dialog();
    forms::Loop& loop = bed.loop;
    const auto start = loop.now();
    auto since = [&] { return std::chrono::duration_cast<milliseconds>(loop.now() - start).count(); };
    std::vector<std::string> ended;
    bool begun = false, advanced = false, closed = false;

    Steps steps({
                    // The window is up: two scripts begin their waits, two seconds and 24.
                    [&] {
                        if (!dialog.OnScreen()) return false;
                        loop.asCaller([&] {
                            bed.host->WaitSecs(24);
                            ended.push_back("long@" + std::to_string(since()));
                        });
                        loop.asCaller([&] {
                            bed.host->WaitSecs(2);
                            ended.push_back("short@" + std::to_string(since()));
                        });
                        begun = true;
                        return true;
                    },
                    // Once two seconds have passed with the window open, the user closes it.
                    [&] {
                        GtkWidget* cancel = static_cast<GtkWidget*>(ft::Widget(dialog, "CancelButton"));
                        if (!advanced || !cancel || !gtk_widget_get_mapped(cancel)) return false;
                        ft::Settle();
                        input.Click(cancel);
                        return true;
                    },
                },
                [&] { dialog.Unload(); });
    loop.asCaller([&] {
        ShowZephraSetup(bed.state);  // returns when the window has closed
        ended.push_back("window@" + std::to_string(since()));
        closed = true;
    });
    ASSERT_TRUE(loop.runUntil([&] { return begun; }, seconds(90)));
    loop.advance(seconds(2));
    EXPECT_EQ(ended, (std::vector<std::string>{"short@2000"}));
    advanced = true;
    EXPECT_TRUE(loop.runUntil([&] { return closed; }, seconds(90)));
    EXPECT_TRUE(steps.Done()) << "stopped before step " << steps.Reached();
    EXPECT_EQ(ended, (std::vector<std::string>{"short@2000", "window@2000"}));

    // The long wait goes on to its own end.
    loop.advance(seconds(22));
    EXPECT_EQ(ended, (std::vector<std::string>{"short@2000", "window@2000", "long@24000"}));
    for (ZephraEntry& slot : bed.state.appliances.slots)
        if (slot.Object) slot.Object->Shutdown();
}

}  // namespace
}  // namespace zephra::testing
