/*
 * Hosts a plug-in's editor view in a fixed-size top-level X11 window on a display connection that
 * the editor opens itself. open() gets the view from the plug-in's edit controller and checks that
 * it embeds in X11. It then creates and maps the window at the view's reported size, installs a
 * frame whose resize callback reshapes the window, registers the X connection with the run loop,
 * and only then attaches the view. onEvents drains pending X events and only records a close
 * request. screenshot reads the window back through XGetImage and writes it out as a PNG with
 * cairo.
 */
#include "editorwindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>

namespace vst3host {

namespace {

// The header stores the connection as void*, and every X call goes back through this cast to
// Display*.
Display* dpy(void* display)
{
    return static_cast<Display*>(display);
}

// The window keeps the size the view asks for; the user cannot drag it.
void fixSize(Display* display, Window window, int width, int height)
{
    // Equal min and max hints leave the window manager one allowed size: a 400x300 view gets min
    // and max both 400x300. The hints block comes from Xlib and is released with XFree.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

// Bits of `pixel` under `mask`, scaled to 0–255.
unsigned channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask means the visual has no such channel; returning early also keeps the bit search
    // below from looping forever.
    if (!mask)
        return 0;
    // Shift to the mask's lowest set bit, then scale. Example: mask 0xF800 gives shift 11 and max
    // 31, so raw 31 maps to 255 and raw 16 to 16*255/31 = 131.
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

// Private, so only open() builds an editor; it fills the display, window and view fields
// afterwards.
EditorWindow::EditorWindow(RunLoop& loop) : runLoop(loop), plugFrame(loop) {}

// Each early return drops the half-built editor, and its destructor releases only what was
// acquired: the view once viewPtr is set, the window and display once display is set.
std::unique_ptr<EditorWindow> EditorWindow::open(Plugin& plugin, RunLoop& loop, const std::string& title,
                                                 std::string& error)
{
    v3_edit_controller_cpp** controller = plugin.controller();
    if (!controller) {
        error = "the plug-in has no edit controller";
        return nullptr;
    }
    std::unique_ptr<EditorWindow> editor(new EditorWindow(loop));
    // The returned pointer is used directly as the view interface; the reference is released with
    // unref in the destructor.
    editor->viewPtr = reinterpret_cast<v3_plugin_view_cpp**>((*controller)->ctrl.create_view(controller, "editor"));
    if (!editor->viewPtr) {
        error = "the plug-in has no editor";
        return nullptr;
    }
    auto** view = editor->viewPtr;
    if ((*view)->view.is_platform_type_supported(view, kPlatformType) != V3_OK) {
        error = "the plug-in's editor does not embed in X11 windows";
        return nullptr;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = "cannot open the X display (is DISPLAY set?)";
        return nullptr;
    }
    editor->display = display;

    // get_size's result is ignored, so the rect holds whatever the view wrote over 400x300.
    // std::max keeps a zero or inverted rect from giving a zero-sized window: left 10 and right 5
    // give width 1.
    v3_view_rect size{0, 0, 400, 300};
    (*view)->view.get_size(view, &size);
    editor->currentWidth = std::max(1, size.right - size.left);
    editor->currentHeight = std::max(1, size.bottom - size.top);
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                              static_cast<unsigned>(editor->currentWidth),
                                              static_cast<unsigned>(editor->currentHeight), 0,
                                              BlackPixel(display, screen), BlackPixel(display, screen));
    editor->windowId = window;
    // Only structure events are selected; the WM_DELETE_WINDOW request arrives as a ClientMessage,
    // which X delivers regardless of the mask.
    XSelectInput(display, window, StructureNotifyMask);
    Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    editor->deleteAtom = deleteAtom;
    XSetWMProtocols(display, window, &deleteAtom, 1);
    XStoreName(display, window, title.c_str());
    fixSize(display, window, editor->currentWidth, editor->currentHeight);
    XMapWindow(display, window);
    // XSync makes sure the window exists on the server before its ID reaches the plug-in in
    // attach().
    XSync(display, False);

    // The lambdas hold a raw pointer to the editor; the frame is a member, and the descriptor
    // watch is cleared in the destructor.
    EditorWindow* self = editor.get();
    editor->plugFrame.onResize = [self](v3_plugin_view**, const v3_view_rect& rect) {
        self->resize(rect.right - rect.left, rect.bottom - rect.top);
        return true;
    };
    // The run loop calls onEvents when the connection's descriptor is readable; the destructor
    // removes this by passing -1 and an empty callback.
    loop.watchHostDescriptor(ConnectionNumber(display), [self] { self->onEvents(); });
    // The frame, and with it the run loop, comes before the view is attached.
    (*view)->view.set_frame(view, editor->plugFrame.pointer());
    if (!editor->attach()) {
        error = "the plug-in's editor refused the window";
        return nullptr;
    }
    return editor;
}

// The view is detached and its frame cleared before the window is destroyed, so the plug-in is
// done with the parent ID while that window still exists.
EditorWindow::~EditorWindow()
{
    if (viewPtr) {
        detach();
        (*viewPtr)->view.set_frame(viewPtr, nullptr);
        (*viewPtr)->unref(viewPtr);
    }
    if (display) {
        runLoop.watchHostDescriptor(-1, {});
        XDestroyWindow(dpy(display), windowId);
        XCloseDisplay(dpy(display));
    }
}

// A second call while attached does nothing. The X window ID is handed over as a pointer-sized
// integer, the form the X11 embed platform type uses.
bool EditorWindow::attach()
{
    if (isAttached)
        return true;
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(windowId));
    isAttached = (*viewPtr)->view.attached(viewPtr, parent, kPlatformType) == V3_OK;
    return isAttached;
}

// The flag is cleared before removed() is called, so even a refusal counts as detached, and a
// later attach() calls attached() again.
bool EditorWindow::detach()
{
    if (!isAttached)
        return true;
    isAttached = false;
    return (*viewPtr)->view.removed(viewPtr) == V3_OK;
}

// Maps the window's (0,0) into root-window coordinates; child receives the subwindow under that
// point and is not used.
void EditorWindow::origin(int& x, int& y) const
{
    Window child = 0;
    XTranslateCoordinates(dpy(display), windowId, DefaultRootWindow(dpy(display)), 0, 0, &x, &y, &child);
}

// Reached through the frame's resize callback. The hints are rewritten before XResizeWindow
// because the old equal min/max hints would pin the old size; XFlush sends the requests without
// waiting for replies.
void EditorWindow::resize(int width, int height)
{
    currentWidth = std::max(1, width);
    currentHeight = std::max(1, height);
    fixSize(dpy(display), windowId, currentWidth, currentHeight);
    XResizeWindow(dpy(display), windowId, static_cast<unsigned>(currentWidth), static_cast<unsigned>(currentHeight));
    XFlush(dpy(display));
}

// Reads every queued event so the watched descriptor is drained. Only the delete-window message is
// acted on, and it only sets closing; the window stays open until the owner destroys the editor.
void EditorWindow::onEvents()
{
    Display* d = dpy(display);
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == ClientMessage && static_cast<unsigned long>(event.xclient.data.l[0]) == deleteAtom)
            closing = true;
    }
}

// XSync first so that drawing requests already sent have reached the server before the pixels are
// read.
bool EditorWindow::screenshot(const std::string& path, std::string& error)
{
    Display* d = dpy(display);
    XSync(d, False);
    XImage* image = XGetImage(d, windowId, 0, 0, static_cast<unsigned>(currentWidth),
                              static_cast<unsigned>(currentHeight), AllPlanes, ZPixmap);
    if (!image) {
        error = "cannot read the window's pixels";
        return false;
    }
    // RGB24 holds each pixel as a 32-bit word with red in bits 16–23, green in 8–15 and blue in
    // 0–7. Each channel is rescaled from the visual's mask, so 16-bit visuals also come out in
    // 0–255.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, currentWidth, currentHeight);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < currentHeight; ++y) {
        // Rows are addressed by cairo's stride, which can be wider than width*4 bytes.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < currentWidth; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            row[x] = channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
                     channel(pixel, image->blue_mask);
        }
    }
    // Tells cairo its buffer was written directly, before it is encoded as PNG.
    cairo_surface_mark_dirty(surface);
    XDestroyImage(image);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!written)
        error = "cannot write " + path;
    return written;
}

} // namespace vst3host
