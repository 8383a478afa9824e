#include "IKitVST3_View.h"

#include <algorithm>
#include <cstring>

#include "IControl.h"
#include "IGraphics.h"
#include "IKitVST3.h"
#include "VST3RunLoop.h"

namespace
{
// The host's modifier bits.
constexpr int16_t kShift = 1 << 0;
constexpr int16_t kAlt = 1 << 1;
constexpr int16_t kCommand = 1 << 2;

// The host's virtual keys 1 .. 56 as virtual-key codes.
constexpr int kVirtualKeys[] = {
  0,                                                   // (0: by the character)
  8,   9,   12,  13,  19,  27,  32,  34,  35,  36,       // back .. home
  37,  38,  39,  40,  33,  34,  41,  42,  13,  44,       // left .. snapshot
  45,  46,  47,                                        // insert, delete, help
  96,  97,  98,  99,  100, 101, 102, 103, 104, 105,    // keypad 0 .. 9
  106, 107, 108, 109, 110, 111,                        // multiply .. divide
  112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123,  // F1 .. F12
  144, 145,                                            // num lock, scroll lock
  16,  17,  18,                                        // shift, control, alt
};
static_assert(std::size(kVirtualKeys) == 57);

// The host's code for the equals key, which carries no virtual key of its
// own: like 0, it is known by its character.
constexpr int16_t kEqualsKey = 57;
constexpr int16_t kSpaceKey = 7;
// From here the host's codes are printable ASCII characters, offset by 80.
constexpr int16_t kFirstAsciiKey = 128;
constexpr int kAsciiOffset = 80;

} // namespace

IKitVST3View::IKitVST3View(IKitVST3& owner) : mOwner(owner)
{
  mOwner.addRef();
}

IKitVST3View::~IKitVST3View()
{
  mDeferredClose.reset();
  // A host that releases the view without removing it first.
  if (mOwner.GetHostView() == this)
  {
    IGraphics* ui = mOwner.GetUI();
    if (ui && ui->GetPlatform().InModalLoop())
      ui->GetPlatform().EndModalLoop();
    else
      mOwner.CloseWindow();
    mOwner.SetHostView(nullptr);
  }
  mOwner.SetFrameRunLoop(nullptr);
  mFrameRunLoop.reset();
  mOwner.release();
}

IKeyPress IKitVST3View::TranslateKey(char16_t key, int16_t keyCode, int16_t modifiers)
{
  char32_t c = key;
  if (c == 0)
  {
    if (keyCode & 0x80)
      c = static_cast<char32_t>((keyCode & 0xFF) - kAsciiOffset);
    else if (keyCode == kSpaceKey)
      c = U' ';
  }

  IKeyPress press;
  // Text only for a character that is one byte of UTF-8.
  if (c != 0 && c < 0x80)
    press.utf8[0] = static_cast<char>(c);

  if (keyCode == 0 || keyCode == kEqualsKey)
  {
    const char first = press.utf8[0];
    if ((first >= '0' && first <= '9') || (first >= 'A' && first <= 'Z'))
      press.VK = first;
    else if (first >= 'a' && first <= 'z')
      press.VK = first - 'a' + 'A';
  }
  else if (keyCode > 0 && keyCode < kEqualsKey)
    press.VK = kVirtualKeys[keyCode];
  else if (keyCode >= kFirstAsciiKey)
    press.VK = keyCode - kAsciiOffset;

  press.S = (modifiers & kShift) != 0;
  press.C = (modifiers & kCommand) != 0;
  press.A = (modifiers & kAlt) != 0;
  return press;
}

int32_t IKitVST3View::isPlatformTypeSupported(const char* type)
{
  return mOwner.HasUI() && std::strcmp(type, kPlatformType) == 0 ? VST3::kTrue : VST3::kFalse;
}

int32_t IKitVST3View::attached(void* parentWindow, const char* type)
{
  if (isPlatformTypeSupported(type) != VST3::kTrue)
    return VST3::kFalse;
  // A host that attaches again without removing first gets a fresh editor.
  if (isAttached())
    closeEditor();
  PluginView::attached(parentWindow, type);
  mOwner.SetHostView(this);
  mOwner.OpenWindow(parentWindow);
  return VST3::kTrue;
}

int32_t IKitVST3View::removed()
{
  if (mOwner.HasUI())
    closeEditor();
  return PluginView::removed();
}

void IKitVST3View::closeEditor()
{
  IGraphics* ui = mOwner.GetUI();
  if (ui && ui->GetPlatform().InModalLoop())
  {
    // The modal loop's frames are still on the stack: close once it has
    // returned to the run loop.
    ui->GetPlatform().EndModalLoop();
    if (IKitRunLoop* loop = mOwner.GetRunLoop())
    {
      mDeferredClose = loop->AddTimer(1, [this] {
        IGraphics* open = mOwner.GetUI();
        if (open && open->GetPlatform().InModalLoop())
          return;
        if (!isAttached())
          closeNow();
        mDeferredClose.reset();
      });
    }
    return;
  }
  mDeferredClose.reset();
  closeNow();
}

void IKitVST3View::closeNow()
{
  mOwner.CloseWindow();
  if (mOwner.GetHostView() == this)
    mOwner.SetHostView(nullptr);
}

int32_t IKitVST3View::getSize(VST3::ViewRect& size)
{
  if (!mOwner.HasUI())
    return VST3::kFalse;
  size = VST3::ViewRect{0, 0, mOwner.GetEditorWidth(), mOwner.GetEditorHeight()};
  return VST3::kTrue;
}

int32_t IKitVST3View::onSize(const VST3::ViewRect& newSize)
{
  setRect(newSize);
  mOwner.OnParentWindowResize(newSize.getWidth(), newSize.getHeight());
  return VST3::kTrue;
}

int32_t IKitVST3View::canResize()
{
  return mOwner.HasUI() && mOwner.GetHostResize() ? VST3::kTrue : VST3::kFalse;
}

int32_t IKitVST3View::checkSizeConstraint(VST3::ViewRect& rect)
{
  const int32_t width = rect.getWidth();
  const int32_t height = rect.getHeight();
  const int32_t minW = mOwner.GetMinWidth();
  const int32_t maxW = mOwner.GetMaxWidth();
  const int32_t minH = mOwner.GetMinHeight();
  const int32_t maxH = mOwner.GetMaxHeight();
  if (width < minW || width > maxW || height < minH || height > maxH)
  {
    rect.right = rect.left + std::clamp(width, minW, maxW);
    rect.bottom = rect.top + std::clamp(height, minH, maxH);
  }
  return VST3::kTrue;
}

int32_t IKitVST3View::setContentScaleFactor(float factor)
{
  mOwner.SetScreenScale(factor);
  return VST3::kTrue;
}

int32_t IKitVST3View::onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers)
{
  return mOwner.OnKeyDown(TranslateKey(key, keyCode, modifiers)) ? VST3::kTrue : VST3::kFalse;
}

int32_t IKitVST3View::onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers)
{
  return mOwner.OnKeyUp(TranslateKey(key, keyCode, modifiers)) ? VST3::kTrue : VST3::kFalse;
}

int32_t IKitVST3View::setFrame(v3_plugin_frame** newFrame)
{
  PluginView::setFrame(newFrame);
  std::unique_ptr<VST3::RunLoop> previous = std::move(mFrameRunLoop);
  mFrameRunLoop = VST3::RunLoop::queryFrom(reinterpret_cast<v3_funknown**>(newFrame));
  // Nothing may stay registered on the old frame's loop: the UI timer moves
  // first, and an editor already open reopens on the new loop.
  mOwner.SetFrameRunLoop(mFrameRunLoop.get());
  const bool loopChanged = (previous ? previous->host() : nullptr) != (mFrameRunLoop ? mFrameRunLoop->host() : nullptr);
  if (loopChanged && isAttached() && mOwner.GetUI())
  {
    mOwner.CloseWindow();
    mOwner.OpenWindow(getParent());
  }
  return VST3::kOk;
}

int32_t IKitVST3View::findParameter(int32_t x, int32_t y, uint32_t& id)
{
  IGraphics* ui = mOwner.GetUI();
  if (!ui)
    return VST3::kFalse;
  const float scale = ui->GetDrawScale() * ui->GetScreenScale();
  const float ux = static_cast<float>(x) / scale;
  const float uy = static_cast<float>(y) / scale;
  // The topmost control that takes the pointer there, as a click would find
  // it; the background below everything has no parameter.
  for (int i = ui->NControls() - 1; i >= 1; --i)
  {
    const IControl* control = ui->GetControl(i);
    if (control->IsHidden() || control->GetIgnoreMouse())
      continue;
    if (control->IsDisabled() && !control->GetMouseEventsWhenDisabled())
      continue;
    if (!control->IsHit(ux, uy))
      continue;
    const int paramIdx = control->GetParamIdx(std::max(control->GetValIdxForPos(ux, uy), 0));
    if (paramIdx < 0)
      return VST3::kFalse;
    id = static_cast<uint32_t>(paramIdx);
    return VST3::kOk;
  }
  return VST3::kFalse;
}
