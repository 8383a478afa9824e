#include "x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace xtest
{
namespace
{
// The tests drive the editor from the main thread and, while a menu or a
// dialog holds it, from a second one; each thread has its own connection.
const bool kXlibThreads = XInitThreads() != 0;

Display* dpy(void* connection)
{
  return static_cast<Display*>(connection);
}
} // namespace

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done())
  {
    if (std::chrono::steady_clock::now() >= end)
      return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

XSession::XSession()
{
  (void)kXlibThreads;
  if (const char* current = std::getenv("DISPLAY"))
  {
    hadDisplay = true;
    previousDisplay = current;
  }
  int fds[2];
  if (pipe(fds) != 0)
    return;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string writeEnd = std::to_string(fds[1]);
  std::vector<std::string> args{"Xvfb", "-displayfd", writeEnd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int error = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (error != 0)
  {
    server = -1;
    close(fds[0]);
    return;
  }
  // The server writes its display number once it accepts connections.
  std::string number;
  pollfd fd{fds[0], POLLIN, 0};
  while (poll(&fd, 1, 10000) > 0)
  {
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n')
      break;
    number += c;
  }
  close(fds[0]);
  if (number.empty())
    return;
  displayName = ":" + number;
  setenv("DISPLAY", displayName.c_str(), 1);
}

XSession::~XSession()
{
  if (server > 0)
  {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  }
  if (hadDisplay)
    setenv("DISPLAY", previousDisplay.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

XInput::XInput() : connection(XOpenDisplay(nullptr)) {}

XInput::~XInput()
{
  if (connection)
    XCloseDisplay(dpy(connection));
}

void XInput::sync()
{
  XSync(dpy(connection), False);
}

void XInput::move(int x, int y)
{
  XTestFakeMotionEvent(dpy(connection), -1, x, y, CurrentTime);
  sync();
}

void XInput::moveBy(int dx, int dy)
{
  XTestFakeRelativeMotionEvent(dpy(connection), dx, dy, CurrentTime);
  sync();
}

void XInput::press(int button)
{
  XTestFakeButtonEvent(dpy(connection), static_cast<unsigned>(button), True, CurrentTime);
  sync();
}

void XInput::release(int button)
{
  XTestFakeButtonEvent(dpy(connection), static_cast<unsigned>(button), False, CurrentTime);
  sync();
}

void XInput::click(int x, int y, int button)
{
  move(x, y);
  press(button);
  release(button);
}

void XInput::drag(int x0, int y0, int x1, int y1, int steps)
{
  move(x0, y0);
  press(1);
  for (int i = 1; i <= steps; ++i)
  {
    move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  release(1);
}

void XInput::keyDown(const char* name)
{
  const KeyCode code = XKeysymToKeycode(dpy(connection), XStringToKeysym(name));
  XTestFakeKeyEvent(dpy(connection), code, True, CurrentTime);
  sync();
}

void XInput::keyUp(const char* name)
{
  const KeyCode code = XKeysymToKeycode(dpy(connection), XStringToKeysym(name));
  XTestFakeKeyEvent(dpy(connection), code, False, CurrentTime);
  sync();
}

void XInput::key(const char* name)
{
  keyDown(name);
  keyUp(name);
}

void XInput::type(const std::string& text)
{
  Display* d = dpy(connection);
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  for (char c : text)
  {
    const KeySym keysym = static_cast<unsigned char>(c);
    const KeyCode code = XKeysymToKeycode(d, keysym);
    const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != keysym;
    if (shifted)
      XTestFakeKeyEvent(d, shift, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    if (shifted)
      XTestFakeKeyEvent(d, shift, False, CurrentTime);
    sync();
  }
}

bool XInput::noPopup()
{
  int x = 0, y = 0, w = 0, h = 0;
  return !waitForPopup(x, y, w, h, 0);
}

bool XInput::waitForPopup(int& x, int& y, int& width, int& height, int timeoutMs)
{
  Display* d = dpy(connection);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;)
  {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
    {
      for (unsigned i = 0; i < count && !found; ++i)
      {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(d, children[i], &attributes) && attributes.override_redirect &&
            attributes.map_state == IsViewable)
        {
          x = attributes.x;
          y = attributes.y;
          width = attributes.width;
          height = attributes.height;
          found = true;
        }
      }
      if (children)
        XFree(children);
    }
    if (found)
    {
      // It takes the pointer and the keyboard right after it shows.
      std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs > 0 ? 50 : 0));
      return true;
    }
    if (std::chrono::steady_clock::now() >= end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

uint32_t XInput::pixel(int x, int y)
{
  Display* d = dpy(connection);
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image)
    return 0;
  const uint32_t value = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
  XDestroyImage(image);
  return value;
}

bool XInput::saveScreen(const std::string& path, int x, int y, int width, int height)
{
  Display* d = dpy(connection);
  // Reading outside the screen is an X error: keep to it.
  const int screenW = DisplayWidth(d, DefaultScreen(d));
  const int screenH = DisplayHeight(d, DefaultScreen(d));
  x = std::clamp(x, 0, screenW - 1);
  y = std::clamp(y, 0, screenH - 1);
  width = std::min(width, screenW - x);
  height = std::min(height, screenH - y);
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image)
    return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      reinterpret_cast<uint32_t*>(data + row * stride)[col] =
        static_cast<uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFFu;
  cairo_surface_mark_dirty(surface);
  XDestroyImage(image);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

unsigned long XInput::makeWindow(int width, int height)
{
  Display* d = dpy(connection);
  const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                            static_cast<unsigned>(height), 0, 0, 0);
  XMapWindow(d, window);
  sync();
  return window;
}
} // namespace xtest
