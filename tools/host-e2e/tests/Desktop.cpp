#include "Desktop.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#if defined(__SANITIZE_ADDRESS__)
// The font library's caches, built on the first text layout here, live as long as the process:
// no leak of ours (as the display tests' suppression file, which the programs started here get,
// says for them).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace host_e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The display number Xvfb writes once it takes clients; a screen large enough for any dialog.
simkit::testing::ChildProcess StartServer() {
    return simkit::testing::ChildProcess(
        "/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset"});
}

// A window's title: its _NET_WM_NAME, else its WM_NAME.
std::string TitleOf(Display* display, Window window) {
    std::string title;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 8) title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

}  // namespace

Desktop::Desktop() : server_(StartServer()) {
    const std::optional<std::string> number = server_.readLine(std::chrono::seconds(60));
    if (!number || number->empty()) return;
    // In the sanitizer build the programs started here lay text out on the display too.
    const char* leakOptions = std::getenv("LSAN_OPTIONS");
    const std::string suppressions = "suppressions=" ZEPHRA_DISPLAY_LSAN_SUPPRESSIONS;
    const std::vector<std::pair<std::string, std::string>> environment{
        {"DISPLAY", ":" + *number},
        {"GDK_BACKEND", "x11"},
        {"NO_AT_BRIDGE", "1"},
        {"GSETTINGS_BACKEND", "memory"},
        {"LSAN_OPTIONS", leakOptions && *leakOptions ? std::string(leakOptions) + ":" + suppressions : suppressions}};
    for (const auto& [name, value] : environment) {
        const char* old = std::getenv(name.c_str());
        previous_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    Display* display = XOpenDisplay((":" + *number).c_str());
    int event = 0, error = 0, major = 0, minor = 0;
    if (display && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        display = nullptr;
    }
    display_ = display;
}

Desktop::~Desktop() {
    if (display_) XCloseDisplay(display_);
    for (const auto& [name, value] : previous_) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
}

std::optional<FromCorner> Desktop::middleOf(const std::string& layout, const std::string& id) {
    // GTK opens one display for the process and keeps it to the process's end (closing it leaks
    // inside GTK; nothing reads from it once its server is gone): layouts are laid out on the
    // first desktop's display only.
    if (!display_ || !gtk_init_check(nullptr, nullptr)) return std::nullopt;
    GdkDisplay* opened = gdk_display_get_default();
    if (!opened || std::string(gdk_display_get_name(opened)) != DisplayString(display_)) return std::nullopt;
    GtkBuilder* builder = gtk_builder_new();
    GError* error = nullptr;
    if (!gtk_builder_add_from_file(builder, layout.c_str(), &error)) {
        g_clear_error(&error);
        g_object_unref(builder);
        return std::nullopt;
    }
    GObject* found = gtk_builder_get_object(builder, id.c_str());
    if (!found || !GTK_IS_WIDGET(found)) {
        g_object_unref(builder);
        return std::nullopt;
    }
    GtkWidget* widget = GTK_WIDGET(found);
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    // Another title, so that this copy is never taken for the program's window.
    gtk_window_set_title(GTK_WINDOW(top), "layout");
    gtk_widget_show_all(top);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!gtk_widget_get_mapped(widget) && Clock::now() < deadline) {
        while (gtk_events_pending()) gtk_main_iteration();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::optional<FromCorner> place;
    if (gtk_widget_get_mapped(widget)) {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
        GtkAllocation size, whole;
        gtk_widget_get_allocation(widget, &size);
        gtk_widget_get_allocation(top, &whole);
        place = FromCorner{whole.width - (x + size.width / 2), whole.height - (y + size.height / 2)};
    }
    gtk_widget_destroy(top);
    g_object_unref(builder);
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending()) gtk_main_iteration();
    return place;
}

Window Desktop::windowTitled(const std::string& title) {
    Window found = 0, root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable &&
            TitleOf(display_, children[i]) == title)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

bool Desktop::waitShown(const std::string& title, bool shown, std::chrono::milliseconds timeout) {
    if (!display_) return false;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if ((windowTitled(title) != 0) == shown) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool Desktop::click(const std::string& title, FromCorner place) {
    if (!display_) return false;
    const Window window = windowTitled(title);
    if (!window) return false;
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child = 0;
    if (!XGetWindowAttributes(display_, window, &attributes) ||
        !XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child))
        return false;
    XTestFakeMotionEvent(display_, -1, x + attributes.width - place.left, y + attributes.height - place.up, 0);
    XTestFakeButtonEvent(display_, 1, True, 0);
    XTestFakeButtonEvent(display_, 1, False, 0);
    XSync(display_, False);
    return true;
}

}  // namespace host_e2e
