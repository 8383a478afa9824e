/*
 * Implements the editor context. It takes its platform from an explicit factory, else from the
 * process-wide installed one, else from a fallback that does nothing. It owns the controls, tracks
 * the editor size and both scales, and turns dirty controls into merged, pixel-aligned regions to
 * redraw. The drawing helpers forward to the platform's drawing backend with a blend weight
 * clamped to 0..1. Resize and SetScreenScale tell the delegate first, then the platform, then the
 * controls, and then resize the surface. The constructor retains the shared resource caches and
 * the destructor releases them last, so each context holds them exactly once.
 */
#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "IControls.h"
#include "IGraphicsDrawing.h"
#include "IGraphicsEditorDelegate.h"

namespace
{
// A function-local static, so the mutex exists on first use whatever the order of static
// initialisation.
std::mutex& FactoryMutex()
{
  static std::mutex mutex;
  return mutex;
}

// The installed factory; it is read and written only under FactoryMutex, and stays empty until
// SetPlatformFactory.
PlatformFactory& InstalledFactory()
{
  static PlatformFactory factory;
  return factory;
}

// Stands in when no platform could be made: no window opens, nothing is drawn
// or decoded, every prompt is cancelled.
class NullDrawing : public IGraphicsDrawing
{
public:
  void ResizeSurface(int, int) override {}
  void BeginFrame(float) override {}
  void EndFrame() override {}
  void SetClip(const IRECT&) override {}
  void ResetClip() override {}
  void DrawBitmap(const APIBitmap&, const IRECT&, float, float, float) override {}
  void FillRect(const IColor&, const IRECT&, float) override {}
  void FillTriangle(const IColor&, float, float, float, float, float, float, float) override {}
  void DrawLine(const IColor&, float, float, float, float, float, float) override {}
  void DrawArc(const IColor&, float, float, float, float, float, float, float) override {}
  void FillCircle(const IColor&, float, float, float, float) override {}
  void DrawText(const APIFont&, const IText&, const char*, const IRECT&, float) override {}
  float MeasureText(const APIFont&, const IText&, const char*, IRECT&) override { return 0.f; }
  std::shared_ptr<APIBitmap> LoadAPIBitmap(const std::string&, int) override { return nullptr; }
  std::shared_ptr<APIBitmap> ScaleAPIBitmap(const APIBitmap&, int) override { return nullptr; }
  std::shared_ptr<APIFont> LoadAPIFont(const std::string&) override { return nullptr; }
  bool WriteSurfacePNG(const char*) override { return false; }
};

class NullPlatform : public IGraphicsPlatform
{
public:
  using IGraphicsPlatform::IGraphicsPlatform;
  void* OpenWindow(void*) override { return nullptr; }
  void CloseWindow() override {}
  bool WindowIsOpen() const override { return false; }
  void PlatformResize(int, int, bool) override {}
  IGraphicsDrawing& Drawing() override { return mDrawing; }
  IPopupMenu* CreatePlatformPopupMenu(IPopupMenu&, const IRECT&) override { return nullptr; }
  // Dismisses at once, so the context is never left in text entry with no field on screen.
  void CreatePlatformTextEntry(int, const IText&, const IRECT&, int, const char*) override
  {
    mGraphics.DismissTextEntry();
  }
  EMsgBoxResult ShowMessageBox(const char*, const char*, EMsgBoxType) override { return kCANCEL; }
  bool PromptForFile(std::string&, std::string&, EFileAction, const char*) override { return false; }
  bool OpenURL(const char*) override { return false; }
  void HideMouseCursor(bool, bool) override {}
  ECursor SetMouseCursor(ECursor) override { return ECursor::ARROW; }

private:
  NullDrawing mDrawing;
};

float Weight(const IBlend* blend)
{
  return blend ? std::clamp(blend->mWeight, 0.f, 1.f) : 1.f;
}
} // namespace

// The bitmap and font caches live while any context does.
void RetainResourceCaches();
void ReleaseResourceCaches();

void IGraphics::SetPlatformFactory(PlatformFactory factory)
{
  std::lock_guard<std::mutex> lock(FactoryMutex());
  // Contexts already built keep the platform they were made with; only later constructions see the
  // new factory.
  InstalledFactory() = std::move(factory);
}

bool IGraphics::HasPlatformFactory()
{
  std::lock_guard<std::mutex> lock(FactoryMutex());
  return static_cast<bool>(InstalledFactory());
}

// Width and height are raised to at least 1, and a non-positive scale becomes 1. The scale limits
// default to half and double the draw scale, so scale 1.5 allows 0.75 to 3.
IGraphics::IGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale,
                     const PlatformFactory& platform)
  : mDelegate(delegate), mWidth(std::max(width, 1)), mHeight(std::max(height, 1)), mFPS(fps),
    mDrawScale(scale > 0.f ? scale : 1.f), mMinScale(mDrawScale / 2.f), mMaxScale(mDrawScale * 2.f)
{
  RetainResourceCaches();
  // The installed factory is copied under the lock and called after the lock is released, so a
  // factory that touches SetPlatformFactory cannot deadlock.
  PlatformFactory factory = platform;
  if (!factory)
  {
    std::lock_guard<std::mutex> lock(FactoryMutex());
    factory = InstalledFactory();
  }
  if (factory)
    mPlatform = factory(*this);
  // A missing factory, or one that returns null, leaves the NullPlatform. mPlatform is therefore
  // never null afterwards, and the other methods dereference it unchecked.
  if (!mPlatform)
    mPlatform = std::make_unique<NullPlatform>(*this);
}

IGraphics::~IGraphics()
{
  // Controls go first: they may hold bitmaps and talk to the platform.
  mCornerResizer.reset();
  mControls.clear();
  // The platform goes after the controls but before the caches are released.
  mPlatform.reset();
  ReleaseResourceCaches();
}

std::unique_ptr<IGraphics> MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
{
  // Checked here so that a missing factory yields null rather than a context silently running on
  // the NullPlatform, which the constructor alone would produce.
  if (!IGraphics::HasPlatformFactory())
    return nullptr;
  return std::make_unique<IGraphics>(delegate, width, height, fps, scale);
}

IGraphicsDrawing& IGraphics::GetDrawing() const
{
  return mPlatform->Drawing();
}

// --- Window ---

void* IGraphics::OpenWindow(void* parent)
{
  void* view = mPlatform->OpenWindow(parent);
  // When no window could be made, neither layout nor OnUIOpen runs.
  if (!view)
    return nullptr;
  const float screenScale = mPlatform->GetScreenScale();
  // SetScreenScale already resizes the surface; when the scale is unchanged or unusable,
  // DrawResize alone sizes it.
  if (screenScale > 0.f && screenScale != mScreenScale)
    SetScreenScale(screenScale);
  else
    DrawResize();
  mDelegate.LayoutUI(this);
  mDelegate.OnUIOpen();
  return view;
}

void IGraphics::CloseWindow()
{
  // Pointer, hover and text-entry state is cleared before the platform window goes, so a reopened
  // window starts with nothing captured or hovered.
  DismissTextEntry();
  ReleaseMouseCapture();
  EndAllGestures();
  mMouseOver = nullptr;
  mMouseOverIdx = -1;
  mResizingInProcess = false;
  mPlatform->CloseWindow();
}

bool IGraphics::WindowIsOpen() const
{
  return mPlatform->WindowIsOpen();
}

// --- Controls ---

void IGraphics::Attach(IControl& control)
{
  // The context and delegate are set before OnInit, so OnInit and the resize hooks can already use
  // them.
  control.SetGraphicsAndDelegate(this, &mDelegate);
  control.OnInit();
  control.OnResize();
  control.OnRescale();
}

IControl* IGraphics::AttachControl(IControl* control, int tag, const char* group)
{
  // Ownership is taken at once, so a control rejected for its tag is destroyed when this returns
  // null.
  std::unique_ptr<IControl> owned(control);
  // Only tags >= 0 are registered and checked; negative tags may repeat freely.
  if (!owned || (tag >= 0 && mControlTags.count(tag)))
    return nullptr;
  if (tag >= 0)
    mControlTags[tag] = control;
  Attach(*control);
  control->SetGroup(group);
  mControls.push_back(std::move(owned));
  // OnAttached runs after the push_back, so the control is already listed and GetControlIdx finds
  // it.
  control->OnAttached();
  return control;
}

void IGraphics::AttachBackground(const char* fileName)
{
  // Unlike AttachControl, no tag, no group and no OnAttached are applied.
  auto background = std::make_unique<IBitmapControl>(0.f, 0.f, LoadBitmap(fileName, 1));
  Attach(*background);
  // Inserted at the front so it is drawn first, beneath everything, and Draw always shows it.
  // Every existing control's index shifts up by one.
  mControls.insert(mControls.begin(), std::move(background));
}

void IGraphics::AttachCornerResizer(ICornerResizerControl* control, EUIResizerMode mode, bool layoutOnResize)
{
  std::unique_ptr<ICornerResizerControl> owned(control);
  // A second resizer is destroyed here when `owned` goes out of scope.
  if (!owned || mCornerResizer)
    return;
  mCornerResizer = std::move(owned);
  mResizerMode = mode;
  mLayoutOnResize = layoutOnResize;
  // The resizer is not in mControls, so ForAllControls never reaches it; the callers here handle
  // it separately.
  Attach(*mCornerResizer);
}

IControl* IGraphics::GetControl(int idx) const
{
  if (idx < 0 || idx >= NControls())
    return nullptr;
  return mControls[static_cast<size_t>(idx)].get();
}

IControl* IGraphics::GetControlWithTag(int tag) const
{
  const auto found = mControlTags.find(tag);
  return found == mControlTags.end() ? nullptr : found->second;
}

int IGraphics::GetControlIdx(const IControl* control) const
{
  // A linear scan; it returns -1 for anything not listed, the corner resizer included.
  for (int i = 0; i < NControls(); ++i)
    if (mControls[static_cast<size_t>(i)].get() == control)
      return i;
  return -1;
}

void IGraphics::ForAllControls(const std::function<void(IControl&)>& func)
{
  for (auto& control : mControls)
    func(*control);
}

void IGraphics::SetAllControlsDirty()
{
  ForAllControls([](IControl& control) { control.SetDirty(false); });
  if (mCornerResizer)
    mCornerResizer->SetDirty(false);
}

void IGraphics::SetAllControlsClean()
{
  ForAllControls([](IControl& control) { control.SetClean(); });
  if (mCornerResizer)
    mCornerResizer->SetClean();
}

void IGraphics::UpdatePeers(IControl* caller, int valIdx)
{
  // A caller slot not bound to a parameter updates no peers.
  const int paramIdx = caller->GetParamIdx(valIdx);
  if (paramIdx < 0)
    return;
  const double value = caller->GetValue(valIdx);
  for (auto& control : mControls)
  {
    if (control.get() == caller)
      continue;
    // Only a non-negative slot counts as bound to the same parameter.
    const int slot = control->LinkedToParam(paramIdx);
    if (slot >= 0)
      control->SetValueFromDelegate(value, slot);
  }
}

// --- Size ---

int IGraphics::WindowWidth() const
{
  // Truncates twice. Width 301 at draw scale 1.5 gives 451 points; a platform window scale of 2
  // then gives 902.
  return static_cast<int>(static_cast<int>(mWidth * mDrawScale) * mPlatform->GetPlatformWindowScale());
}

int IGraphics::WindowHeight() const
{
  return static_cast<int>(static_cast<int>(mHeight * mDrawScale) * mPlatform->GetPlatformWindowScale());
}

void IGraphics::SetScaleConstraints(float minScale, float maxScale)
{
  // An invalid pair is ignored and the previous limits stay. The current draw scale is not
  // re-clamped here.
  if (minScale > 0.f && maxScale >= minScale && std::isfinite(maxScale))
  {
    mMinScale = minScale;
    mMaxScale = maxScale;
  }
}

void IGraphics::Resize(int width, int height, float scale, bool needsPlatformResize)
{
  // A saved or computed scale may be damaged; such a request changes nothing.
  if (!(scale > 0.f) || !std::isfinite(scale))
    return;
  int minW = 0, maxW = 0, minH = 0, maxH = 0;
  // A maximum of 0 or less leaves that axis unlimited.
  mDelegate.GetEditorSizeLimits(minW, maxW, minH, maxH);
  if (maxW > 0)
    width = std::clamp(width, std::min(minW, maxW), maxW);
  if (maxH > 0)
    height = std::clamp(height, std::min(minH, maxH), maxH);
  width = std::max(width, 1);
  height = std::max(height, 1);
  scale = std::clamp(scale, mMinScale, mMaxScale);
  // Nothing below runs for an unchanged request, so neither the delegate nor LayoutUI sees a no-op
  // resize.
  if (width == mWidth && height == mHeight && scale == mDrawScale)
    return;

  ReleaseMouseCapture();
  mWidth = width;
  mHeight = height;
  mDrawScale = scale;
  if (mCornerResizer)
    mCornerResizer->OnRescale();
  // The delegate is told first; its answer tells the platform whether the host accepted the new
  // size.
  const bool accepted = mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight(), needsPlatformResize);
  mPlatform->PlatformResize(WindowWidth(), WindowHeight(), accepted);
  ForAllControls([](IControl& control) { control.OnResize(); });
  SetAllControlsDirty();
  DrawResize();
  if (mLayoutOnResize)
    mDelegate.LayoutUI(this);
}

void IGraphics::SetScreenScale(float scale)
{
  if (!(scale > 0.f) || !std::isfinite(scale))
    return;
  mScreenScale = scale;
  // Always asks for a platform resize.
  const bool accepted = mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight(), true);
  mPlatform->PlatformResize(WindowWidth(), WindowHeight(), accepted);
  ForAllControls([](IControl& control) { control.OnRescale(); });
  if (mCornerResizer)
    mCornerResizer->OnRescale();
  SetAllControlsDirty();
  DrawResize();
}

void IGraphics::DrawResize()
{
  // The surface is sized in device pixels: 451 points at screen scale 1.5 is 676.5, rounded up to
  // 677.
  GetDrawing().ResizeSurface(static_cast<int>(std::ceil(WindowWidth() * mScreenScale)),
                             static_cast<int>(std::ceil(WindowHeight() * mScreenScale)));
}

// --- Redraw ---

const IRECTList& IGraphics::RedrawCycle()
{
  // Cleared every frame, so the returned list holds only this frame's regions.
  mDrawnPixels.clear();
  IRECTList rects;
  if (IsDirty(rects))
  {
    // Controls are cleaned before drawing, so one that marks itself dirty while drawing stays
    // dirty for the next frame.
    SetAllControlsClean();
    Draw(rects);
  }
  return mDrawnPixels;
}

bool IGraphics::IsDirty(IRECTList& rects)
{
  // Animations run first, so the dirty marks they set count in this same frame.
  ForAllControls([](IControl& control) { control.Animate(); });
  if (mCornerResizer)
    mCornerResizer->Animate();

  bool dirty = false;
  auto add = [&](const IControl& control) {
    if (control.IsDirty())
    {
      // Padded by the same 0.75 units that DrawControl uses for its clip.
      rects.push_back(control.GetRECT().GetPadded(0.75f));
      dirty = true;
    }
  };
  for (const auto& control : mControls)
    add(*control);
  if (mCornerResizer)
    add(*mCornerResizer);
  return dirty;
}

void IGraphics::Draw(const IRECTList& rects)
{
  if (rects.empty())
    return;
  const float pixelScale = mDrawScale * mScreenScale;
  const IRECT bounds = GetBounds();

  // Whole device pixels, inside the editor, overlapping ones merged.
  IRECTList merged;
  for (const IRECT& rect : rects)
  {
    // Rectangles that fall outside the editor, or shrink to nothing, are dropped.
    IRECT r = rect.GetPixelAligned(pixelScale).Intersect(bounds);
    if (r.Degenerate())
      continue;
    // The scan restarts after each merge because the grown rectangle may now overlap one it had
    // already passed.
    for (auto other = merged.begin(); other != merged.end();)
    {
      if (other->Intersects(r))
      {
        r = r.Union(*other);
        merged.erase(other);
        other = merged.begin();
      }
      else
        ++other;
    }
    merged.push_back(r);
  }
  // Strict drawing replaces the separate regions with their single union.
  if (mStrictDrawing && merged.size() > 1)
  {
    IRECT all;
    for (const IRECT& r : merged)
      all = all.Union(r);
    merged.assign(1, all);
  }
  if (merged.empty())
    return;

  IGraphicsDrawing& drawing = GetDrawing();
  drawing.BeginFrame(pixelScale);
  for (const IRECT& r : merged)
  {
    // Every control is offered every region, and DrawControl's clip discards what misses. Index 0,
    // the background slot, is drawn even when hidden.
    for (size_t i = 0; i < mControls.size(); ++i)
      DrawControl(*mControls[i], r, i == 0);
    if (mCornerResizer)
      DrawControl(*mCornerResizer, r, false);
    // Whole pixels, for a platform that copies them to its window.
    const IRECT pixels = r.GetScaled(pixelScale);
    // Each region is rounded to whole device pixels for the platform to copy.
    mDrawnPixels.emplace_back(std::round(pixels.L), std::round(pixels.T), std::round(pixels.R), std::round(pixels.B));
  }
  drawing.EndFrame();
}

void IGraphics::DrawControl(IControl& control, const IRECT& bounds, bool alwaysShow)
{
  // The background stays even when hidden: something must cover the window.
  if (control.IsHidden() && !alwaysShow)
    return;
  // The clip is the control's padded rectangle aligned to pixels and cut to the region, so drawing
  // outside the control's rectangle is not shown.
  const IRECT clip = control.GetRECT().GetPadded(0.75f).GetPixelAligned(mDrawScale * mScreenScale).Intersect(bounds);
  if (clip.Degenerate())
    return;
  IGraphicsDrawing& drawing = GetDrawing();
  drawing.SetClip(clip);
  control.Draw(*this);
  drawing.ResetClip();
}

// --- Drawing helpers ---

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend* blend)
{
  const APIBitmap* image = bitmap.GetAPIBitmap();
  if (!image)
    return;
  float srcX = 0.f;
  float srcY = 0.f;
  const int n = bitmap.N();
  // A single-frame bitmap ignores `frame`.
  if (n >= 2)
  {
    // For example, with 4 horizontal frames in a 400-wide image, frame 3 gives srcX = 2 * 400 / 4
    // = 200.
    frame = std::clamp(frame, 1, n);
    if (bitmap.GetFramesAreHorizontal())
      srcX = static_cast<float>(frame - 1) * static_cast<float>(bitmap.W()) / static_cast<float>(n);
    else
      srcY = static_cast<float>(frame - 1) * static_cast<float>(bitmap.H()) / static_cast<float>(n);
  }
  GetDrawing().DrawBitmap(*image, bounds, srcX, srcY, Weight(blend));
}

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend)
{
  GetDrawing().FillRect(color, bounds, Weight(blend));
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                             const IBlend* blend)
{
  GetDrawing().FillTriangle(color, x1, y1, x2, y2, x3, y3, Weight(blend));
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                         float thickness)
{
  GetDrawing().DrawLine(color, x1, y1, x2, y2, thickness, Weight(blend));
}

void IGraphics::DrawArc(const IColor& color, float cx, float cy, float r, float fromDeg, float toDeg,
                        const IBlend* blend, float thickness)
{
  GetDrawing().DrawArc(color, cx, cy, r, fromDeg, toDeg, thickness, Weight(blend));
}

void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend)
{
  GetDrawing().FillCircle(color, cx, cy, r, Weight(blend));
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend)
{
  // A null or empty string, or a font that was never loaded, draws nothing.
  if (!str || !*str)
    return;
  if (const APIFont* font = FindFont(text.mFont))
    GetDrawing().DrawText(*font, text, str, bounds, Weight(blend));
}

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds)
{
  const APIFont* font = FindFont(text.mFont);
  if (!str || !*str || !font)
  {
    // With nothing to measure, the bounds collapse to a zero-size rectangle at their centre.
    bounds = IRECT(bounds.MW(), bounds.MH(), bounds.MW(), bounds.MH());
    return 0.f;
  }
  return GetDrawing().MeasureText(*font, text, str, bounds);
}

// --- Pointer ---

void IGraphics::HideMouseCursor(bool hide, bool lock)
{
  // Only a change in the hidden state reaches the platform, so a call that changes `lock` alone is
  // ignored.
  if (mCursorHidden == hide)
    return;
  mCursorHidden = hide;
  mPlatform->HideMouseCursor(hide, lock);
}

ECursor IGraphics::SetMouseCursor(ECursor cursor)
{
  return mPlatform->SetMouseCursor(cursor);
}

void IGraphics::GetMouseLocation(float& x, float& y) const
{
  mPlatform->GetMouseLocation(x, y);
}

double IGraphics::NowMs() const
{
  return mPlatform->NowMs();
}
