// The instrument's editor: the factory, the panel's layout from the panel
// table, the window sizes and the idle work that lights the lamps.
#include <algorithm>
#include <cmath>

#include "IControls.h"
#include "IGraphics.h"
#include "kelva.controls.h"
#include "kelva.h"
#include "kelva.panel.h"

namespace
{
// The context is made at the default window (880 x 512 points) and the
// layout then applies the user's scale.
constexpr int kFactoryWidth = 880;
constexpr int kFactoryHeight = 512;
constexpr int kFramesPerSecond = 60;
constexpr float kDefaultScale = 0.5f;
constexpr float kResizerSize = 20.f;
constexpr const char* kVersionText = "Version 1.3.1";
const IColor kVersionColor(128, 236, 236, 184);

// Window size choices: "50%" ... "800%" of the menus.
constexpr float kSizeScales[GUI::kNumSizes] = {0.25f, 0.375f, 0.5f, 0.70710677f, 1.f, 2.f};
} // namespace

float Kelva::scaleForSize(int size)
{
  // Index 2 ("100%") gives 0.5, the default scale; an index out of range gives 0.
  return size >= 0 && size < GUI::kNumSizes ? kSizeScales[size] : 0.f;
}

void Kelva::createGraphics()
{
  SetMakeGraphicsFunc([this] {
    // The context is always made at the default size with scale 1; layoutUI applies the user's
    // scale afterwards.
    std::unique_ptr<IGraphics> g = MakeGraphics(*this, kFactoryWidth, kFactoryHeight, kFramesPerSecond, 1.f);
    if (g)
      g->SetResourceLocations(pluginPath + "Kelva.vst3/Contents/Resources", "Kelva");
    return g;
  });
  SetLayoutFunc([this](IGraphics* g) {
    if (g)
      layoutUI(*g);
  });
}

void Kelva::resizeUI(GUI::GUISize size)
{
  // Synth::resizeUI receives a scale, not the menu index.
  Synth::resizeUI(scaleForSize(size));
}

void Kelva::layoutUI(IGraphics& g)
{
  // A context that is opened again keeps the controls it was given.
  if (g.NControls() > 0)
    return;
  // These match the lamps being attached hidden (both flags false hides both lamps), so OnIdle's
  // change check shows them once either state turns true.
  lastGOD = false;
  lastLFOPositive = false;

  IBitmap bitmaps[static_cast<int>(panel::Bitmap::kCount)];
  for (int i = 0; i < static_cast<int>(panel::Bitmap::kCount); ++i)
  {
    const panel::BitmapInfo& info = panel::kBitmaps[i];
    // The background comes with AttachBackground; the unlearn lamp when the
    // learn switch asks for it.
    if (static_cast<panel::Bitmap>(i) != panel::Bitmap::kBack &&
        static_cast<panel::Bitmap>(i) != panel::Bitmap::kMidiUnlearn)
      bitmaps[i] = g.LoadBitmap(info.name, info.frames);
  }
  const auto bitmap = [&bitmaps](panel::Bitmap b) -> const IBitmap& { return bitmaps[static_cast<int>(b)]; };
  g.LoadFont(panel::kFontFile, panel::kFontFile);

  g.EnableMouseOver(true);
  g.EnableTooltips(false);
  g.EnableMultiTouch(false);
  g.AttachBackground(panel::info(panel::Bitmap::kBack).name);
  // Attached first, so that every later control lies above it and takes its clicks first.
  g.AttachControl(new IOVSizeContextControl(IRECT(0.f, 0.f, panel::kWidth, panel::kHeight)));

  // A hand-edited configuration may hold any number: outside the scales
  // the editor can show it falls back to the default window or the nearest
  // limit.
  float scale = std::isfinite(guiScale) && guiScale > 0.f ? guiScale : kDefaultScale;
  scale = std::clamp(scale, kMinEditorScale, kMaxEditorScale);
  g.SetScaleConstraints(kMinEditorScale, kMaxEditorScale);
  // The window is the panel size divided by the scale, rounded up.
  g.Resize(static_cast<int>(std::ceil(panel::kWidth / scale)), static_cast<int>(std::ceil(panel::kHeight / scale)),
           scale, true);
  // Attached after Resize, so the grip's square sits in the corner of the resized bounds.
  g.AttachCornerResizer(new IOVCornerResizer(g.GetBounds(), kResizerSize), EUIResizerMode::Scale, false);

  // Read once here; OnIdle keeps the tape and the GOD switch in step when the forced state changes
  // later.
  const bool forced = forceGODMode.load(std::memory_order_relaxed);
  for (const panel::Control& c : panel::kControls)
  {
    const IBitmap& bm = bitmap(c.bitmap == panel::Bitmap::kNone ? panel::Bitmap::kBack : c.bitmap);
    switch (c.kind)
    {
      case panel::Kind::kPresetMenu:
        g.AttachControl(new IOVPresetMenu(IRECT(c.numberRect.L, c.numberRect.T, c.numberRect.R, c.numberRect.B),
                                          IRECT(c.nameRect.L, c.nameRect.T, c.nameRect.R, c.nameRect.B)));
        break;
      case panel::Kind::kUtilityKick:
        g.AttachControl(new IOVUtilityKick(c.x, c.y, c.param, bm));
        break;
      case panel::Kind::kOptionMenu:
        g.AttachControl(new IOVOptionMenu(IRECT(c.rect.L, c.rect.T, c.rect.R, c.rect.B), c.param));
        break;
      case panel::Kind::kMidiLearn:
        setMidiLearnSwitch(g.AttachControl(new IOVSwitchMidiLearn(c.x, c.y, bm, c.param)));
        break;
      case panel::Kind::kText:
        g.AttachControl(new ITextControl(IRECT(c.rect.L, c.rect.T, c.rect.R, c.rect.B), kVersionText,
                                         IText(24.f, kVersionColor, panel::kFontFile, EAlign::Near, EVAlign::Middle),
                                         COLOR_TRANSPARENT, false));
        break;
      case panel::Kind::kLed:
      {
        auto* led = new IBitmapControl(c.x, c.y, bm);
        led->Hide(true);
        (c.bitmap == panel::Bitmap::kLedGod ? godLfoLED : lfoLED) = g.AttachControl(led);
        break;
      }
      case panel::Kind::kDuctTape:
      {
        auto* tape = new IBitmapControl(c.x, c.y, bm);
        tape->Hide(!forced);
        ductTape = g.AttachControl(tape);
        break;
      }
      case panel::Kind::kSwitch:
      case panel::Kind::kSwitch3:
      {
        auto* sw = new IOVSwitchControl(c.x, c.y, bm, c.param);
        if (c.param == kGODMode)
        {
          // Hidden while GOD mode is forced, and kept so that OnIdle can show it again.
          sw->Hide(forced);
          godSwitch = sw;
        }
        g.AttachControl(sw);
        break;
      }
      case panel::Kind::kKnob:
        // The knob is dragged vertically with a gearing of 4.
        g.AttachControl(new IBKnobControl(c.x, c.y, bm, c.param, EDirection::Vertical, 4.));
        break;
      case panel::Kind::kVSlider:
        g.AttachControl(new IOVSliderControl(c.x, c.y, panel::kSliderTrack, bm, c.param, EDirection::Vertical));
        break;
      case panel::Kind::kHSlider:
        g.AttachControl(new IOVSliderControl(c.x, c.y, panel::kSliderTrack, bm, c.param, EDirection::Horizontal));
        break;
    }
  }
}

void Kelva::OnUIClose()
{
  Synth::OnUIClose();
  // The controls go away with the closed editor; OnIdle and layoutUI test these pointers before
  // use.
  setMidiLearnSwitch(nullptr);
  ductTape = godSwitch = lfoLED = godLfoLED = nullptr;
}

void Kelva::OnIdle()
{
  Synth::OnIdle();
  IGraphics* ui = GetUI();
  if (!ui || !ui->WindowIsOpen() || !lfoLED || !godLfoLED)
    return;

  const bool god = godModeForEditor.load(std::memory_order_relaxed);
  const bool lfoPositive = lfoPositiveForEditor.load(std::memory_order_relaxed);
  // The lamps are touched only when the GOD state or the LFO sign changes: the plain lamp shows
  // for a positive LFO outside GOD mode, and the GOD lamp shows for a positive LFO in it.
  if (god != lastGOD || lfoPositive != lastLFOPositive)
  {
    lastLFOPositive = lfoPositive;
    lfoLED->Hide(god || !lfoPositive);
    godLfoLED->Hide(!god || !lfoPositive);
  }
  lastGOD = god;

  // A reloaded configuration may force the GOD mode on or release it.
  const bool forced = forceGODMode.load(std::memory_order_relaxed);
  // IsHidden() equal to forced means the tape is out of step (hidden while forced, or shown while
  // not), so the tape and the switch swap.
  if (ductTape && godSwitch && ductTape->IsHidden() == forced)
  {
    ductTape->Hide(!forced);
    godSwitch->Hide(forced);
  }
}
