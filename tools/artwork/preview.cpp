/*
 * Composes a full editor view in one image. Every bitmap strip is rendered at bitmapScale, and the
 * back image is painted first. Then each control, in kControls order, paints the frame of its
 * strip chosen by its value, at the editor's position, with all drawing scaled by drawScale. Some
 * kinds draw text instead, or draw only under certain options. The lamps depend on lfoLit and god
 * mode, duct tape appears only in god mode, and the switch with param 0 is left out in god mode.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "paint.h"

namespace artwork
{

namespace
{
// Paints one frame of a film strip rendered at bitmapScale with its
// top-left corner at (x, y) units, as the editor draws bitmaps.
void drawFrame(cairo_t* cr, cairo_surface_t* strip, const panel::BitmapInfo& b, int frame,
               double x, double y, int bitmapScale)
{
  // Save and restore keep the clip and transforms from leaking into the next control.
  cairo_save(cr);
  cairo_rectangle(cr, x, y, b.frameW, b.frameH);
  cairo_clip(cr);
  // Shifting the strip up by whole frames lines the wanted frame up with the clip; frame 3 of
  // 40-unit frames moves the strip up 120 units.
  cairo_translate(cr, x, y - static_cast<double>(frame) * b.frameH);
  // The strip has bitmapScale pixels per unit, so scaling down by that factor maps it back to
  // units.
  cairo_scale(cr, 1.0 / bitmapScale, 1.0 / bitmapScale);
  cairo_set_source_surface(cr, strip, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Rounds a value in [0, 1] to the nearest frame. For example, value 0.5 with 5 frames gives 4 *
// 0.5 + 0.5 = 2.5, truncated to frame 2. Out-of-range values are clamped to the first or last
// frame.
int frameFor(double value, int frames)
{
  if (frames < 2)
    return 0;
  const int i = static_cast<int>((frames - 1) * value + 0.5);
  return std::clamp(i, 0, frames - 1);
}
} // namespace

Surface renderPreview(const Fonts& fonts, double drawScale, int width, int height,
                      int bitmapScale, const PreviewOptions& options)
{
  std::array<Surface, static_cast<size_t>(panel::Bitmap::kCount)> strips;
  for (int i = 0; i < static_cast<int>(panel::Bitmap::kCount); ++i)
    strips[i] = renderBitmap(static_cast<panel::Bitmap>(i), fonts, bitmapScale);
  auto strip = [&strips](panel::Bitmap b) { return strips[static_cast<size_t>(b)].get(); };

  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  Context ctx(cairo_create(surface.get()));
  cairo_t* cr = ctx.get();
  // Black first, so any area the back image leaves uncovered or transparent comes out opaque.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_scale(cr, drawScale, drawScale);
  drawFrame(cr, strip(panel::Bitmap::kBack), panel::info(panel::Bitmap::kBack), 0, 0, 0,
            bitmapScale);

  const bool god = options.forcedGodMode;
  for (const panel::Control& c : panel::kControls)
  {
    const panel::BitmapInfo* b = c.bitmap == panel::Bitmap::kNone ? nullptr : &panel::info(c.bitmap);
    switch (c.kind)
    {
    case panel::Kind::kPresetMenu:
    {
      const Rgba white = {1, 1, 1, 224 / 255.0};
      showText(cr, fonts,
               layoutText(fonts, Face::kRegular, 28, 0, "00", c.numberRect.midX(),
                          c.numberRect.midY(), true),
               white);
      showText(cr, fonts,
               layoutText(fonts, Face::kRegular, 28, 0, options.programName, c.nameRect.midX(),
                          c.nameRect.midY(), true),
               white);
      break;
    }
    case panel::Kind::kText:
      showText(cr, fonts,
               layoutText(fonts, Face::kRegular, 24, 0, "Version 1.3.1", c.rect.L, c.rect.midY(),
                          false),
               {236 / 255.0, 236 / 255.0, 184 / 255.0, 128 / 255.0});
      break;
    case panel::Kind::kLed:
      // Lamps show only when lfoLit is set: in god mode only the god lamp, and otherwise only the
      // other lamps.
      if (options.lfoLit && god == (c.bitmap == panel::Bitmap::kLedGod))
        drawFrame(cr, strip(c.bitmap), *b, 0, c.x, c.y, bitmapScale);
      break;
    case panel::Kind::kDuctTape:
      if (god)
        drawFrame(cr, strip(c.bitmap), *b, 0, c.x, c.y, bitmapScale);
      break;
    case panel::Kind::kSwitch:
      // In god mode the switch with param 0 is not drawn, and the duct tape takes its place.
      if (!(god && c.param == 0))
        drawFrame(cr, strip(c.bitmap), *b, frameFor(c.value, b->frames), c.x, c.y, bitmapScale);
      break;
    case panel::Kind::kVSlider:
      // Value 1 puts the thumb at the top of the track. With a 100-unit track, a 20-unit thumb and
      // value 0.25, it sits 60 units down.
      drawFrame(cr, strip(c.bitmap), *b, 0, c.x,
                c.y + (panel::kSliderTrack - b->frameH) * (1 - c.value), bitmapScale);
      break;
    case panel::Kind::kHSlider:
      // Value 0 puts the thumb at the left end of the track.
      drawFrame(cr, strip(c.bitmap), *b, 0, c.x + (panel::kSliderTrack - b->frameW) * c.value,
                c.y, bitmapScale);
      break;
    // Option menus add nothing to the preview.
    case panel::Kind::kOptionMenu:
      break;
    default:
      drawFrame(cr, strip(c.bitmap), *b, frameFor(c.value, b->frames), c.x, c.y, bitmapScale);
      break;
    }
  }
  return surface;
}

} // namespace artwork
