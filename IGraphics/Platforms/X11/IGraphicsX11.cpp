#include "IGraphicsX11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "IGraphics.h"
#include "IGraphicsEditorDelegate.h"
#include "IPopupMenu.h"
#include "X11Common.h"
#include "X11Dialogs.h"
#include "X11Keys.h"
#include "X11Menu.h"
#include "X11Surface.h"
#include "X11TextField.h"

namespace
{
// The editor's window takes every pointer, key, focus and structure event.
constexpr long kWindowEvents = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | EnterWindowMask | LeaveWindowMask | KeyPressMask |
                               KeyReleaseMask | FocusChangeMask;

// Two presses within this time and distance are a double click.
constexpr Time kDoubleClickMs = 400;
constexpr int kDoubleClickPixels = 4;

// A modal loop wakes at least this often, whatever the timers say.
constexpr int kModalWakeMs = 50;

unsigned FontCursorOf(ECursor cursor)
{
  switch (cursor)
  {
    case ECursor::ARROW: return XC_left_ptr;
    case ECursor::IBEAM: return XC_xterm;
    case ECursor::WAIT: return XC_watch;
    case ECursor::CROSS: return XC_crosshair;
    case ECursor::UPARROW: return XC_sb_up_arrow;
    case ECursor::SIZENWSE: return XC_bottom_right_corner;
    case ECursor::SIZENESW: return XC_bottom_left_corner;
    case ECursor::SIZEWE: return XC_sb_h_double_arrow;
    case ECursor::SIZENS: return XC_sb_v_double_arrow;
    case ECursor::SIZEALL: return XC_fleur;
    case ECursor::INO: return XC_X_cursor;
    case ECursor::HAND: return XC_hand2;
    case ECursor::APPSTARTING: return XC_watch;
    case ECursor::HELP: return XC_question_arrow;
  }
  return XC_left_ptr;
}

// The editing keys a host passes on, as the key symbols the field knows.
KeySym KeysymOfVirtualKey(const IKeyPress& key)
{
  switch (key.VK)
  {
    case 8: return XK_BackSpace;
    case 13: return XK_Return;
    case 27: return XK_Escape;
    case 35: return XK_End;
    case 36: return XK_Home;
    case 37: return XK_Left;
    case 38: return XK_Up;
    case 39: return XK_Right;
    case 40: return XK_Down;
    case 46: return XK_Delete;
    default: break;
  }
  // Control with a letter is a command (select all), not typing.
  if (key.C && key.VK >= 'A' && key.VK <= 'Z')
    return XK_a + static_cast<KeySym>(key.VK - 'A');
  return NoSymbol;
}

// Full path into folder and file name; a chosen folder keeps no file name.
void SplitPath(const std::string& path, bool isFolder, std::string& folder, std::string& fileName)
{
  if (isFolder)
  {
    folder = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    fileName.clear();
    return;
  }
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  fileName = slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

void IGraphicsX11::Install()
{
  IGraphics::SetPlatformFactory([](IGraphics& graphics) { return std::make_unique<IGraphicsX11>(graphics); });
}

IGraphicsX11* IGraphicsX11::Of(IGraphics& graphics)
{
  return dynamic_cast<IGraphicsX11*>(&graphics.GetPlatform());
}

IGraphicsX11::IGraphicsX11(IGraphics& graphics)
  : IGraphicsPlatform(graphics), mKeys(std::make_unique<x11::KeyDeduplicator>())
{
}

IGraphicsX11::~IGraphicsX11()
{
  CloseWindow();
}

float IGraphicsX11::PixelScale() const
{
  return mGraphics.GetDrawScale() * mGraphics.GetScreenScale();
}

// --- Window ---

void* IGraphicsX11::OpenWindow(void* parent)
{
  x11::ErrorScope scope;
  if (mWindow || !parent)
    return nullptr;
  mParent = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay)
    return nullptr;
  x11::AddDisplay(mDisplay);

  const int width = std::max(1, static_cast<int>(std::ceil(mGraphics.WindowWidth() * mGraphics.GetScreenScale())));
  const int height = std::max(1, static_cast<int>(std::ceil(mGraphics.WindowHeight() * mGraphics.GetScreenScale())));
  {
    x11::ErrorTrap trap(mDisplay);
    XSetWindowAttributes attributes{};
    attributes.event_mask = kWindowEvents;
    attributes.background_pixmap = None;
    // The host's visual and depth, whatever they are: a child window shares
    // them, and the drawing surface follows.
    mWindow = XCreateWindow(mDisplay, mParent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixmap, &attributes);
    // Version 0, mapped: for hosts that speak XEMBED. Others see a plain
    // child window.
    const long info[2] = {0, 1};
    const Atom xembed = x11::InternAtom(mDisplay, "_XEMBED_INFO");
    XChangeProperty(mDisplay, mWindow, xembed, xembed, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    XMapWindow(mDisplay, mWindow);
    if (trap.Failed())
    {
      // The parent is no window we can use.
      mWindow = 0;
      x11::RemoveDisplay(mDisplay);
      XCloseDisplay(mDisplay);
      mDisplay = nullptr;
      return nullptr;
    }
  }
  XWindowAttributes attributes;
  XGetWindowAttributes(mDisplay, mWindow, &attributes);
  mVisual = attributes.visual;
  mDepth = attributes.depth;
  mWindowSurface = std::make_unique<x11::WindowSurface>(mDisplay, mWindow, attributes.visual, attributes.depth, width,
                                                        height);
  x11::LoadUIFont(mGraphics.GetBundleResourcesPath());
  mWindowGone = false;
  mNeedsFullRedraw = true;

  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  mHasXFixes = XFixesQueryExtension(mDisplay, &eventBase, &errorBase) && XFixesQueryVersion(mDisplay, &major, &minor) &&
               major >= 4;
  mCursor = ECursor::ARROW;
  XDefineCursor(mDisplay, mWindow, mCursors[mCursor] = XCreateFontCursor(mDisplay, FontCursorOf(mCursor)));
  XFlush(mDisplay);

  IGEditorDelegate* delegate = mGraphics.GetDelegate();
  if (IKitRunLoop* loop = delegate ? delegate->GetRunLoop() : nullptr)
  {
    mEventWatch = loop->WatchFD(ConnectionNumber(mDisplay), [this] {
      x11::ErrorScope scope;
      if (mModal.empty())
        DrainEvents();
    });
    const int fps = std::clamp(mGraphics.FPS(), 1, 240);
    mFrameTimer = loop->AddTimer(1000 / fps, [this] { OnFrameTimer(); });
  }
  return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow));
}

void IGraphicsX11::CloseWindow()
{
  x11::ErrorScope scope;
  if (!mDisplay)
    return;
  // The context dismissed its text field already; only the window remains.
  mField.reset();
  mFrameTimer.reset();
  mEventWatch.reset();
  if (mCursorHidden && mHasXFixes && !mWindowGone)
    XFixesShowCursor(mDisplay, mWindow);
  mCursorHidden = false;
  mPointerLocked = false;
  SetPointerLocked(false);
  // Where Cairo copies to the window it keeps a device per connection until
  // that is finished: finish it before the connection closes, or its records
  // outlive it.
  cairo_device_t* device =
    mWindowSurface && mWindowSurface->Device() ? cairo_device_reference(mWindowSurface->Device()) : nullptr;
  mWindowSurface.reset();
  {
    // The host may have destroyed its window, and ours with it, already.
    x11::ErrorTrap trap(mDisplay);
    if (mWindow && !mWindowGone)
      XDestroyWindow(mDisplay, mWindow);
    for (auto& [shape, cursor] : mCursors)
      XFreeCursor(mDisplay, cursor);
    if (mBlankCursor)
      XFreeCursor(mDisplay, mBlankCursor);
    trap.Failed();
  }
  mCursors.clear();
  mBlankCursor = 0;
  mWindow = 0;
  if (device)
  {
    // Uploads still in flight are settled first, or their records stay.
    cairo_device_flush(device);
    XSync(mDisplay, False);
    cairo_device_finish(device);
    cairo_device_destroy(device);
  }
  x11::RemoveDisplay(mDisplay);
  XCloseDisplay(mDisplay);
  mDisplay = nullptr;
}

void IGraphicsX11::PlatformResize(int windowWidth, int windowHeight, bool)
{
  x11::ErrorScope scope;
  if (!mWindow || mWindowGone)
    return;
  const int width = std::max(1, static_cast<int>(std::ceil(windowWidth * mGraphics.GetScreenScale())));
  const int height = std::max(1, static_cast<int>(std::ceil(windowHeight * mGraphics.GetScreenScale())));
  XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
  mWindowSurface->Resize(width, height);
  mNeedsFullRedraw = true;
  XFlush(mDisplay);
}

void IGraphicsX11::RootOrigin(int& x, int& y) const
{
  x = y = 0;
  Window child = None;
  XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
}

// --- Events ---

void IGraphicsX11::DrainEvents()
{
  // XPending reads what the server sent and flushes what we asked.
  while (mDisplay && XPending(mDisplay) > 0)
  {
    XEvent event;
    XNextEvent(mDisplay, &event);
    Dispatch(event);
  }
}

void IGraphicsX11::Dispatch(XEvent& event)
{
  for (auto client = mModal.rbegin(); client != mModal.rend(); ++client)
    if ((*client)->HandleEvent(event))
      return;
  if (mField && event.xany.window == mField->GetWindow())
  {
    if (event.type == KeyPress || event.type == KeyRelease)
      FieldKeyEvent(event, event.type == KeyRelease);
    else
      mField->HandleEvent(event);
    return;
  }
  if (event.xany.window == mWindow)
    HandleWindowEvent(event);
}

IMouseMod IGraphicsX11::ModsOf(unsigned state) const
{
  return IMouseMod((state & Button1Mask) != 0, (state & Button3Mask) != 0, (state & ShiftMask) != 0,
                   (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}

void IGraphicsX11::HandleWindowEvent(XEvent& event)
{
  switch (event.type)
  {
    case Expose:
    {
      if (mNeedsFullRedraw || !mDrawing.GetSurface())
        return;
      const XExposeEvent& e = event.xexpose;
      CopyToWindow({IRECT(static_cast<float>(e.x), static_cast<float>(e.y), static_cast<float>(e.x + e.width),
                          static_cast<float>(e.y + e.height))});
      return;
    }
    case DestroyNotify:
      if (event.xdestroywindow.window == mWindow)
        mWindowGone = true;
      return;
    default:
      break;
  }

  // While a menu or a dialog is up, the editor takes no input; a press on it
  // closes a menu.
  if (!mModal.empty())
  {
    if (event.type == ButtonPress)
      mModal.back()->OnClickOutside();
    else if (event.type == KeyPress)
      mModal.back()->OnKeyOutside(event);
    return;
  }

  const float scale = mGraphics.GetScreenScale();
  switch (event.type)
  {
    case ButtonPress:
    {
      const XButtonEvent& e = event.xbutton;
      if (mField)
        CloseTextField(true);
      const float x = static_cast<float>(e.x) / scale;
      const float y = static_cast<float>(e.y) / scale;
      if (e.button == Button4 || e.button == Button5)
      {
        ViewMouseWheel(x, y, ModsOf(e.state), e.button == Button4 ? 1.f : -1.f);
        return;
      }
      if (e.button != Button1 && e.button != Button3)
        return;
      IMouseMod mod = ModsOf(e.state);
      mod.L = e.button == Button1;
      mod.R = e.button == Button3;
      const bool doubleClick = e.button == mLastPressButton && e.time - mLastPressTime <= kDoubleClickMs &&
                               std::abs(e.x - mLastPressX) <= kDoubleClickPixels &&
                               std::abs(e.y - mLastPressY) <= kDoubleClickPixels;
      // A third press starts over.
      mLastPressTime = doubleClick ? 0 : e.time;
      mLastPressButton = e.button;
      mLastPressX = e.x;
      mLastPressY = e.y;
      if (doubleClick)
        ViewMouseDblClick(x, y, mod);
      else
        ViewMouseDown(x, y, mod);
      return;
    }
    case ButtonRelease:
    {
      const XButtonEvent& e = event.xbutton;
      if (e.button != Button1 && e.button != Button3)
        return;
      IMouseMod mod = ModsOf(e.state);
      mod.L = e.button == Button1;
      mod.R = e.button == Button3;
      ViewMouseUp(static_cast<float>(e.x) / scale, static_cast<float>(e.y) / scale, mod);
      return;
    }
    case MotionNotify:
    {
      // Only the latest position matters.
      XEvent later;
      while (XCheckTypedWindowEvent(mDisplay, mWindow, MotionNotify, &later))
        event = later;
      const XMotionEvent& e = event.xmotion;
      ViewMouseMove(static_cast<float>(e.x) / scale, static_cast<float>(e.y) / scale, ModsOf(e.state));
      // A locked pointer goes back where it was hidden; the movement counts
      // from there next time, and the warp's own event moves nothing.
      if (mPointerLocked && (e.x != mLockX || e.y != mLockY))
      {
        XWarpPointer(mDisplay, None, mWindow, 0, 0, 0, 0, mLockX, mLockY);
        SetPointerOrigin(static_cast<float>(mLockX) / scale, static_cast<float>(mLockY) / scale);
        XFlush(mDisplay);
      }
      return;
    }
    case EnterNotify:
      if (!(event.xcrossing.state & (Button1Mask | Button3Mask)))
        ViewMouseMove(static_cast<float>(event.xcrossing.x) / scale, static_cast<float>(event.xcrossing.y) / scale,
                      ModsOf(event.xcrossing.state));
      return;
    case LeaveNotify:
      // A drag that leaves the window still belongs to it; grabs and
      // ungrabs are no leaving either.
      if (event.xcrossing.mode == NotifyNormal && !(event.xcrossing.state & (Button1Mask | Button3Mask)))
        ViewMouseLeave();
      return;
    case KeyPress:
    case KeyRelease:
      OnKeyEvent(event, event.type == KeyRelease);
      return;
    default:
      return;
  }
}

// --- Keys ---

void IGraphicsX11::OnKeyEvent(XEvent& keyEvent, bool up)
{
  XKeyEvent& event = keyEvent.xkey;
  if (mField)
  {
    // Keys that reach the editor's window while the field is open are the
    // field's (a host that keeps the focus for itself).
    FieldKeyEvent(keyEvent, up);
    return;
  }
  // A released key that X repeats arrives as release and press at the same
  // instant; the editor sees the presses only.
  if (up && XEventsQueued(mDisplay, QueuedAfterReading) > 0)
  {
    XEvent next;
    XPeekEvent(mDisplay, &next);
    if (next.type == KeyPress && next.xkey.time == event.time && next.xkey.keycode == event.keycode)
      return;
  }
  const IKeyPress key = x11::TranslateKeyEvent(event);
  const double now = NowMs();
  bool handled = false;
  if (mKeys->IsCopy(x11::KeyDeduplicator::Source::Window, key, up, now, handled))
    return;
  handled = up ? ViewKeyUp(key) : ViewKeyDown(key);
  mKeys->Record(x11::KeyDeduplicator::Source::Window, key, up, now, handled);
  if (!handled && mParent)
  {
    // The host's shortcuts still work over the editor: a key the editor
    // does not take goes on to the host's window.
    XEvent copy;
    copy.xkey = event;
    copy.xkey.window = mParent;
    copy.xkey.subwindow = None;
    x11::ErrorTrap trap(mDisplay);
    XSendEvent(mDisplay, mParent, True, up ? KeyReleaseMask : KeyPressMask, &copy);
    trap.Failed();
  }
}

bool IGraphicsX11::HostKey(const IKeyPress& key, bool up)
{
  x11::ErrorScope scope;
  if (mField)
  {
    if (TakeFieldKey(true, key, up))
    {
      unsigned state = 0;
      if (key.S)
        state |= ShiftMask;
      if (key.C)
        state |= ControlMask;
      const KeySym keysym = KeysymOfVirtualKey(key);
      FieldKey(keysym, keysym == NoSymbol ? std::string(key.utf8) : std::string(), state);
    }
    return true;
  }
  if (!mModal.empty())
    return false;
  const double now = NowMs();
  bool handled = false;
  if (mKeys->IsCopy(x11::KeyDeduplicator::Source::Host, key, up, now, handled))
    return handled;
  handled = up ? ViewKeyUp(key) : ViewKeyDown(key);
  mKeys->Record(x11::KeyDeduplicator::Source::Host, key, up, now, handled);
  return handled;
}

// --- Drawing ---

void IGraphicsX11::OnFrameTimer()
{
  x11::ErrorScope scope;
  // A modal loop reads the connection itself; here it only redraws.
  if (mModal.empty())
    DrainEvents();
  Redraw();
}

void IGraphicsX11::Redraw()
{
  if (!mWindowSurface || mWindowGone || !mDrawing.GetSurface())
    return;
  if (mNeedsFullRedraw)
  {
    mGraphics.SetAllControlsDirty();
    mNeedsFullRedraw = false;
  }
  const IRECTList& drawn = mGraphics.RedrawCycle();
  if (drawn.empty())
    return;
  CopyToWindow(drawn);
}

void IGraphicsX11::CopyToWindow(const IRECTList& pixels)
{
  for (const IRECT& r : pixels)
  {
    const int left = static_cast<int>(std::floor(r.L));
    const int top = static_cast<int>(std::floor(r.T));
    mWindowSurface->Put(mDrawing.GetSurface(), left, top, static_cast<int>(std::ceil(r.R)) - left,
                        static_cast<int>(std::ceil(r.B)) - top);
  }
  XFlush(mDisplay);
}

// --- Modal loops ---

void IGraphicsX11::RunModal(x11::ModalClient& client, const std::function<int()>& fd,
                            const std::function<void()>& onWake)
{
  mModal.push_back(&client);
  const int frameMs = 1000 / std::clamp(mGraphics.FPS(), 1, 240);
  while (!client.Done())
  {
    if (mEndModal || !mDisplay)
    {
      client.Dismiss();
      break;
    }
    DrainEvents();
    if (onWake)
      onWake();
    if (client.Done())
      break;
    // The host's loop is held up: its timers that are ours (the redraw, the
    // UI timer) run from here.
    // The loop is asked for each time: a frame that goes away while the
    // prompt is up takes its loop with it.
    int wait = kModalWakeMs;
    IGEditorDelegate* delegate = mGraphics.GetDelegate();
    if (IKitRunLoop* loop = delegate ? delegate->GetRunLoop() : nullptr)
    {
      const int next = loop->RunDueTimers();
      if (next >= 0)
        wait = std::min(wait, next);
    }
    else
    {
      Redraw();
      wait = frameMs;
    }
    if (client.Done() || !mDisplay || XPending(mDisplay) > 0)
      continue;
    pollfd fds[2] = {{ConnectionNumber(mDisplay), POLLIN, 0}, {fd ? fd() : -1, POLLIN, 0}};
    poll(fds, fds[1].fd >= 0 ? 2 : 1, wait);
  }
  mModal.pop_back();
  if (mModal.empty())
    mEndModal = false;
  // The next press is aimed at what the prompt left, not a double click.
  mLastPressTime = 0;
}

void IGraphicsX11::EndModalLoop()
{
  if (!mModal.empty())
    mEndModal = true;
}

// --- Menus ---

IPopupMenu* IGraphicsX11::CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds)
{
  x11::ErrorScope scope;
  if (!mWindow || mWindowGone)
    return nullptr;
  int originX = 0;
  int originY = 0;
  RootOrigin(originX, originY);
  const IRECT r = bounds.GetScaled(PixelScale());
  x11::PopupMenu popup(mDisplay, menu, originX + static_cast<int>(std::floor(r.L)),
                       originY + static_cast<int>(std::floor(r.T)), static_cast<int>(std::ceil(r.H())));
  popup.Open();
  RunModal(popup);
  return popup.Result();
}

// --- Text field ---

void IGraphicsX11::CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                                           const char* str)
{
  x11::ErrorScope scope;
  if (!mWindow || mWindowGone)
  {
    mGraphics.DismissTextEntry();
    return;
  }
  mField.reset();
  mFieldParam = paramIdx;
  mFieldLength = length;
  const float scale = PixelScale();
  auto accepts = [this](const std::string& candidate) {
    return mGraphics.FilterTextEntry(mFieldParam, mFieldLength, candidate) == candidate;
  };
  mField = std::make_unique<x11::TextField>(mDisplay, mWindow, static_cast<Visual*>(mVisual), mDepth, bounds.GetScaled(scale), text,
                                            text.mSize * scale, str ? str : "", accepts);
}

bool IGraphicsX11::TakeFieldKey(bool fromHost, const IKeyPress& key, bool up)
{
  const auto source = fromHost ? x11::KeyDeduplicator::Source::Host : x11::KeyDeduplicator::Source::Window;
  // The field's keys go through the same records as the editor's: a host
  // that forwards what the X server also delivers would otherwise type every
  // character twice, and the copy of the Return or Escape that closed the
  // field would go on to the editor.
  const double now = NowMs();
  bool handled = false;
  if (mKeys->IsCopy(source, key, up, now, handled))
    return false;
  mKeys->Record(source, key, up, now, true);
  return !up;
}

void IGraphicsX11::FieldKeyEvent(XEvent& keyEvent, bool up)
{
  XKeyEvent& event = keyEvent.xkey;
  if (!TakeFieldKey(false, x11::TranslateKeyEvent(event), up))
    return;
  char buffer[16];
  KeySym keysym = NoSymbol;
  XLookupString(&event, buffer, sizeof(buffer), &keysym, nullptr);
  FieldKey(keysym, x11::TextOf(keysym), event.state);
}

void IGraphicsX11::FieldKey(XID keysym, const std::string& text, unsigned state)
{
  if (!mField)
    return;
  switch (mField->Key(keysym, text, state))
  {
    case x11::TextEdit::Action::Commit: CloseTextField(true); break;
    case x11::TextEdit::Action::Cancel: CloseTextField(false); break;
    default: break;
  }
}

void IGraphicsX11::CloseTextField(bool commit)
{
  if (!mField)
    return;
  const std::string typed = mField->Text();
  // The field goes before the control hears of it: the control may open
  // another one.
  mField.reset();
  mLastPressTime = 0;
  if (commit)
    mGraphics.SetControlValueAfterTextEdit(mGraphics.FilterTextEntry(mFieldParam, mFieldLength, typed).c_str());
  else
    mGraphics.DismissTextEntry();
}

void IGraphicsX11::EndPlatformTextEntry()
{
  x11::ErrorScope scope;
  CloseTextField(true);
}

// --- Dialogs ---

EMsgBoxResult IGraphicsX11::ShowMessageBox(const char* text, const char* caption, EMsgBoxType type)
{
  x11::ErrorScope scope;
  if (const std::optional<x11::DialogTool> tool = x11::FindDialogTool())
  {
    x11::ChildProcess child;
    if (child.Start(x11::MessageBoxCommand(*tool, text, caption, type)))
    {
      if (mDisplay)
        RunModal(child, [&] { return child.OutputFD(); }, [&] { child.OnReadable(); });
      else
        while (!child.Done())
        {
          pollfd fd{child.OutputFD(), POLLIN, 0};
          poll(&fd, fd.fd >= 0 ? 1 : 0, kModalWakeMs);
          child.OnReadable();
        }
      return x11::MessageBoxAnswer(*tool, type, child.ExitCode(), child.Output());
    }
  }
  if (!mDisplay)
    return type == kMB_OK ? kOK : (type == kMB_YESNO ? kNO : kCANCEL);

  std::vector<x11::DialogBox::Button> buttons;
  switch (type)
  {
    case kMB_OK: buttons = {{"OK", kOK}}; break;
    case kMB_OKCANCEL: buttons = {{"Cancel", kCANCEL}, {"OK", kOK}}; break;
    case kMB_YESNO: buttons = {{"No", kNO}, {"Yes", kYES}}; break;
    case kMB_YESNOCANCEL: buttons = {{"Cancel", kCANCEL}, {"No", kNO}, {"Yes", kYES}}; break;
    case kMB_RETRYCANCEL: buttons = {{"Cancel", kCANCEL}, {"Retry", kRETRY}}; break;
  }
  int x = 0;
  int y = 0;
  RootOrigin(x, y);
  const int defaultButton = static_cast<int>(buttons.size()) - 1;
  x11::DialogBox box(mDisplay, caption, text, buttons, defaultButton, 0, std::nullopt,
                     x + mGraphics.WindowWidth() / 2, y + mGraphics.WindowHeight() / 2);
  box.Open();
  RunModal(box);
  return static_cast<EMsgBoxResult>(box.Result());
}

bool IGraphicsX11::PromptForFile(std::string& fileName, std::string& folder, EFileAction action,
                                 const char* extension)
{
  x11::ErrorScope scope;
  const bool chooseFolder = action == EFileAction::Save && !*extension;
  if (const std::optional<x11::DialogTool> tool = x11::FindDialogTool())
  {
    x11::ChildProcess child;
    if (child.Start(x11::FileDialogCommand(*tool, action, folder, fileName, extension)))
    {
      if (mDisplay)
        RunModal(child, [&] { return child.OutputFD(); }, [&] { child.OnReadable(); });
      const std::optional<std::string> path = x11::FileDialogAnswer(child.ExitCode(), child.Output());
      if (!path)
        return false;
      SplitPath(*path, chooseFolder, folder, fileName);
      return true;
    }
  }
  if (!mDisplay)
    return false;

  // No dialog program: the path is typed.
  const char* caption = chooseFolder ? "Choose Folder" : (action == EFileAction::Open ? "Open File" : "Save File");
  std::string prompt = chooseFolder ? "Type the full path of the folder."
                                    : std::string("Type the full path of the file") +
                                        (*extension ? std::string(" (.") + extension + ")" : std::string()) + ".";
  std::string initial = folder.empty() ? fileName : folder + "/" + fileName;
  int x = 0;
  int y = 0;
  RootOrigin(x, y);
  x11::DialogBox box(mDisplay, caption, prompt, {{"Cancel", 0}, {"OK", 1}}, 1, 0, initial,
                     x + mGraphics.WindowWidth() / 2, y + mGraphics.WindowHeight() / 2);
  box.Open();
  RunModal(box);
  const std::string path = box.FieldText();
  if (box.Result() != 1 || path.empty())
    return false;
  SplitPath(path, chooseFolder, folder, fileName);
  return true;
}

bool IGraphicsX11::OpenURL(const char* url)
{
  return x11::LaunchDetached({"xdg-open", url});
}

// --- Pointer ---

void IGraphicsX11::HideMouseCursor(bool hide, bool lock)
{
  x11::ErrorScope scope;
  if (!mWindow || mWindowGone)
    return;
  if (hide && !mCursorHidden)
  {
    if (mHasXFixes)
      XFixesHideCursor(mDisplay, mWindow);
    else
    {
      // Without XFixes: a cursor with nothing in it.
      if (!mBlankCursor)
      {
        static const char empty[1] = {0};
        const Pixmap pixmap = XCreateBitmapFromData(mDisplay, mWindow, empty, 1, 1);
        XColor black{};
        mBlankCursor = XCreatePixmapCursor(mDisplay, pixmap, pixmap, &black, &black, 0, 0);
        XFreePixmap(mDisplay, pixmap);
      }
      XDefineCursor(mDisplay, mWindow, mBlankCursor);
    }
    mCursorHidden = true;
  }
  else if (!hide && mCursorHidden)
  {
    if (mHasXFixes)
      XFixesShowCursor(mDisplay, mWindow);
    else
      XDefineCursor(mDisplay, mWindow, mCursors[mCursor]);
    mCursorHidden = false;
  }
  mPointerLocked = hide && lock;
  if (mPointerLocked)
  {
    Window root = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    unsigned mask = 0;
    XQueryPointer(mDisplay, mWindow, &root, &child, &rootX, &rootY, &mLockX, &mLockY, &mask);
  }
  SetPointerLocked(mPointerLocked);
  XFlush(mDisplay);
}

ECursor IGraphicsX11::SetMouseCursor(ECursor cursor)
{
  x11::ErrorScope scope;
  const ECursor previous = mCursor;
  mCursor = cursor;
  if (mWindow && !mWindowGone)
  {
    XID& shape = mCursors[cursor];
    if (!shape)
      shape = XCreateFontCursor(mDisplay, FontCursorOf(cursor));
    if (!mCursorHidden || mHasXFixes)
      XDefineCursor(mDisplay, mWindow, shape);
    XFlush(mDisplay);
  }
  return previous;
}
