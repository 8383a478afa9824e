/*
 * Stands in for a windowed platform. Window calls only record state, and drawing goes to the
 * IGraphicsCairo member. Each prompt is logged, then answered from the front of its Script queue,
 * one answer per prompt. A text field stays in mTextField until TypeText, CancelText or
 * EndPlatformTextEntry ends it; TypeText passes the filtered text back to the graphics context.
 * Pointer calls go straight to the platform's View handlers, and RunFrame runs one redraw cycle
 * whose pixels PixelAt then reads from the surface.
 */
#include "IGraphicsHeadless.h"

#include <cairo.h>
#include <cstring>

#include "IGraphics.h"
#include "IPopupMenu.h"

void IGraphicsHeadless::Install()
{
  IGraphics::SetPlatformFactory([](IGraphics& graphics) { return std::make_unique<IGraphicsHeadless>(graphics); });
}

IGraphicsHeadless* IGraphicsHeadless::Of(IGraphics& graphics)
{
  // dynamic_cast yields null for another kind of platform, so callers can test whether the
  // graphics context is headless.
  return dynamic_cast<IGraphicsHeadless*>(&graphics.GetPlatform());
}

IGraphicsHeadless::IGraphicsHeadless(IGraphics& graphics) : IGraphicsPlatform(graphics) {}

// --- Window ---

void* IGraphicsHeadless::OpenWindow(void*)
{
  mOpen = true;
  return this;
}

void IGraphicsHeadless::CloseWindow()
{
  mOpen = false;
  // Closing drops an open text field without telling the graphics context.
  mTextField.reset();
}

void IGraphicsHeadless::PlatformResize(int windowWidth, int windowHeight, bool)
{
  mWindowWidth = windowWidth;
  mWindowHeight = windowHeight;
}

// --- Prompts ---

IPopupMenu* IGraphicsHeadless::CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT&)
{
  // Logged first, so a menu is recorded even when the script has no answer for it.
  mLog.push_back(std::string("menu ") + menu.GetRootTitle());
  if (mScript.menus.empty())
    return nullptr;
  const std::vector<int> path = mScript.menus.front();
  // The path is popped before it is walked, so a path that is refused is still used up.
  mScript.menus.pop_front();
  IPopupMenu* holder = &menu;
  // Every index but the last must lead to a submenu, and the last must be an enabled item that is
  // neither a separator nor a submenu. For example, {2, 0} chooses item 0 of item 2's submenu,
  // while {2} alone is refused when item 2 has a submenu.
  for (size_t i = 0; i < path.size(); ++i)
  {
    const IPopupMenu::Item* item = holder->GetItem(path[i]);
    if (!item)
      return nullptr;
    if (i + 1 < path.size())
    {
      holder = item->GetSubmenu();
      if (!holder)
        return nullptr;
    }
    else if (!item->GetEnabled() || item->GetIsSeparator() || item->GetSubmenu())
      return nullptr;
  }
  if (path.empty())
    return nullptr;
  // The index is set on the menu that holds the item, which may be a submenu, and that menu is
  // returned.
  holder->SetChosenItemIdx(path.back());
  return holder;
}

void IGraphicsHeadless::CreatePlatformTextEntry(int paramIdx, const IText&, const IRECT& bounds, int length,
                                                const char* str)
{
  mLog.push_back("text " + std::to_string(paramIdx) + " " + str);
  // The field is recorded before the script is read, so an answer given at once through TypeText
  // or CancelText has a field to end.
  mTextField = TextField{paramIdx, bounds, length, str};
  if (mScript.texts.empty())
    return;
  const std::optional<std::string> answer = mScript.texts.front();
  mScript.texts.pop_front();
  if (answer)
    TypeText(*answer);
  else
    CancelText();
}

void IGraphicsHeadless::TypeText(const std::string& text)
{
  if (!mTextField)
    return;
  // The field is copied and cleared before the value is set, so anything that call triggers sees
  // no open field.
  const TextField field = *mTextField;
  mTextField.reset();
  mGraphics.SetControlValueAfterTextEdit(mGraphics.FilterTextEntry(field.paramIdx, field.length, text).c_str());
}

void IGraphicsHeadless::CancelText()
{
  mTextField.reset();
  mGraphics.DismissTextEntry();
}

void IGraphicsHeadless::EndPlatformTextEntry()
{
  // What was typed so far stands: the initial text, as nothing was typed.
  if (mTextField)
    TypeText(mTextField->initial);
}

EMsgBoxResult IGraphicsHeadless::ShowMessageBox(const char* text, const char* caption, EMsgBoxType type)
{
  mLog.push_back(std::string("message ") + caption + ": " + text);
  if (!mScript.messageBoxes.empty())
  {
    const EMsgBoxResult result = mScript.messageBoxes.front();
    mScript.messageBoxes.pop_front();
    return result;
  }
  switch (type)
  {
    case kMB_OK: return kOK;
    case kMB_YESNO: return kNO;
    default: return kCANCEL;
  }
}

bool IGraphicsHeadless::PromptForFile(std::string& fileName, std::string& folder, EFileAction action,
                                      const char* extension)
{
  // extension must not be null: it is appended to the log and read below.
  mLog.push_back(std::string("file ") + (action == EFileAction::Open ? "open " : "save ") + extension);
  if (mScript.files.empty())
    return false;
  const std::optional<std::string> answer = mScript.files.front();
  mScript.files.pop_front();
  if (!answer)
    return false;
  // Saving without an extension chooses a folder.
  if (action == EFileAction::Save && !*extension)
  {
    folder = *answer;
    fileName.clear();
    return true;
  }
  // Splits at the last '/': "/a/b.txt" gives folder "/a" and name "b.txt". An answer without '/'
  // gives an empty folder and the whole answer as the name.
  const size_t slash = answer->rfind('/');
  folder = slash == std::string::npos ? std::string() : answer->substr(0, slash);
  fileName = slash == std::string::npos ? *answer : answer->substr(slash + 1);
  return true;
}

bool IGraphicsHeadless::OpenURL(const char* url)
{
  mLog.push_back(std::string("url ") + url);
  return true;
}

// --- Pointer and clock ---

void IGraphicsHeadless::HideMouseCursor(bool hide, bool lock)
{
  mCursorHidden = hide;
  // The pointer stays locked only while the cursor is hidden; showing the cursor releases the
  // lock.
  mLocked = hide && lock;
  SetPointerLocked(mLocked);
}

ECursor IGraphicsHeadless::SetMouseCursor(ECursor cursor)
{
  const ECursor previous = mCursor;
  mCursor = cursor;
  return previous;
}

double IGraphicsHeadless::NowMs() const
{
  // Real time, unless SetClockMs has fixed the clock.
  return mClockMs ? *mClockMs : IGraphicsPlatform::NowMs();
}

void IGraphicsHeadless::MouseDown(float x, float y, const IMouseMod& mod)
{
  ViewMouseDown(x, y, mod);
}

void IGraphicsHeadless::MouseUp(float x, float y, const IMouseMod& mod)
{
  ViewMouseUp(x, y, mod);
}

void IGraphicsHeadless::MouseMove(float x, float y, const IMouseMod& mod)
{
  ViewMouseMove(x, y, mod);
}

void IGraphicsHeadless::DoubleClick(float x, float y, const IMouseMod& mod)
{
  ViewMouseDblClick(x, y, mod);
}

void IGraphicsHeadless::Wheel(float x, float y, float delta, const IMouseMod& mod)
{
  // ViewMouseWheel takes the modifiers before the delta.
  ViewMouseWheel(x, y, mod, delta);
}

void IGraphicsHeadless::MouseLeave()
{
  ViewMouseLeave();
}

// --- Frames ---

const IRECTList& IGraphicsHeadless::RunFrame()
{
  return mGraphics.RedrawCycle();
}

uint32_t IGraphicsHeadless::PixelAt(int x, int y) const
{
  cairo_surface_t* surface = mDrawing.GetSurface();
  if (!surface || x < 0 || y < 0 || x >= mDrawing.SurfaceWidth() || y >= mDrawing.SurfaceHeight())
    return 0;
  // Flushes so that pending drawing has reached the raw memory before it is read.
  cairo_surface_flush(surface);
  const unsigned char* row = cairo_image_surface_get_data(surface) +
                             static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
  uint32_t pixel = 0;
  std::memcpy(&pixel, row + static_cast<ptrdiff_t>(x) * 4, sizeof(pixel));
  // An RGB24 pixel is a native word with red, green and blue in its low three bytes and an unused
  // top byte, which is masked off to give 0xRRGGBB.
  return pixel & 0xFFFFFFu;
}
