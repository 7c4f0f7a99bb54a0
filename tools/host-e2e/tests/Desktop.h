#pragma once
// A desktop of the test's own for the programs it starts: a virtual X display (Xvfb) that this
// process and the programs it starts from then on open, and its user's pointer, which finds a
// window by its title and clicks in it through the display server's test extension, as a user
// would. The place of a widget comes from the window's own GtkBuilder layout, laid out here.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simkit/testing/ChildProcess.h"

struct _XDisplay;

namespace host_e2e {

// A place in a window, as its distance left of and above the window's lower right corner.
struct FromCorner {
    int left = 0;
    int up = 0;
};

class Desktop {
public:
    // Starts the display; DISPLAY (and a plain GTK setup) name it for this process and the
    // programs started while the desktop stands.
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // True when the display is up and takes input through its test extension.
    bool ready() const { return display_ != nullptr; }

    // The middle of widget `id` of the GtkBuilder file `layout`, laid out on this display as its
    // window would be; none when the layout or the widget cannot be had.
    std::optional<FromCorner> middleOf(const std::string& layout, const std::string& id);

    // Waits until a window titled `title` is shown (or, with `shown` false, is no longer);
    // false at time-out.
    bool waitShown(const std::string& title, bool shown, std::chrono::milliseconds timeout);

    // A press and release of the first pointer button at `place` in the window titled `title`;
    // false when no such window is shown.
    bool click(const std::string& title, FromCorner place);

private:
    unsigned long windowTitled(const std::string& title);

    simkit::testing::ChildProcess server_;
    std::vector<std::pair<std::string, std::optional<std::string>>> previous_;
    _XDisplay* display_ = nullptr;
};

}  // namespace host_e2e
