// A plug-in's editor in a top-level X11 window of the host's own: the view
// is created, given a frame (with the host's run loop) and attached to the
// window, which follows the view's size requests. The window's X connection
// is watched by the run loop. Main thread.
#pragma once

#include "plugin.h"
#include "runloop.h"

#include <memory>
#include <string>

namespace vst3host {

class EditorWindow {
public:
    // The platform type of the views this host embeds.
    static constexpr const char* kPlatformType = "X11EmbedWindowID";

    // Creates the plug-in's "editor" view and attaches it to a new window
    // titled `title`. Null with `error` set when there is no display, no
    // view, or the view does not embed in X11 windows.
    static std::unique_ptr<EditorWindow> open(Plugin& plugin, RunLoop& loop, const std::string& title,
                                              std::string& error);
    // Removes the view, clears its frame, releases it and closes the window.
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    v3_plugin_view_cpp** view() const { return viewPtr; }
    PlugFrame& frame() { return plugFrame; }
    // The window the view is attached to (an X11 window ID).
    unsigned long window() const { return windowId; }
    int width() const { return currentWidth; }
    int height() const { return currentHeight; }
    // Where the window's top-left corner is on the screen.
    void origin(int& x, int& y) const;

    // The view's removed() and attached() again, as a host that hides and
    // shows the editor does; false when the view refused.
    bool detach();
    bool attach();
    bool attached() const { return isAttached; }

    // True once the user closed the window.
    bool closeRequested() const { return closing; }
    // Writes what the window shows to a PNG file.
    bool screenshot(const std::string& path, std::string& error);

private:
    EditorWindow(RunLoop& loop);
    void onEvents();
    void resize(int width, int height);

    RunLoop& runLoop;
    PlugFrame plugFrame;
    void* display = nullptr;
    unsigned long windowId = 0;
    unsigned long deleteAtom = 0;
    v3_plugin_view_cpp** viewPtr = nullptr;
    int currentWidth = 0;
    int currentHeight = 0;
    bool isAttached = false;
    bool closing = false;
};

} // namespace vst3host
