/*
 * Draws the test panel's artwork with Cairo, saves it as JPEG and PNG files, then sets up 40
 * parameters and attaches controls placed inside the drawn sections and slider slots. Each Draw
 * function returns a surface that the caller owns; SavePNG and SaveJPEG release it whether or not
 * the write succeeds. The file names and frame counts that Layout loads match what WriteArtwork
 * writes: 65 knob frames and 2 switch frames. Every coordinate is in units, and Canvas multiplies
 * it by the scale to get pixels.
 */
#pragma once

// A small editor panel for tests and benchmarks: its artwork drawn here with
// Cairo (a background, a 65-frame knob strip at 1x and 2x, a two-state
// switch, a slider handle), written to a folder as the bundle would hold it,
// and a layout of knobs, sliders, switches and labels at 1760 x 1024 units.

#include <cairo.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "IControls.h"
#include "IGraphics.h"
#include "IGraphicsEditorDelegate.h"
#include "IKitParameter.h"

namespace panel
{
constexpr int kWidth = 1760;
constexpr int kHeight = 1024;
// A knob strip is 80 units wide and 80 * 65 = 5200 units tall.
constexpr int kKnobSize = 80;
constexpr int kKnobFrames = 65;
constexpr int kKnobs = 24;
constexpr int kSliders = 8;
constexpr int kSwitches = 8;
// Parameters: knobs first, then sliders, then switches.
constexpr int kParams = kKnobs + kSliders + kSwitches;
// Matches the slider slots drawn from y = 730 to y = 910.
constexpr float kSliderTrack = 180.f;
constexpr const char* kFont = "Roboto-Regular.ttf";

// Takes ownership of the surface and destroys it even when the write fails.
inline bool SavePNG(cairo_surface_t* surface, const std::string& path)
{
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

inline bool SaveJPEG(cairo_surface_t* surface, const std::string& path, int quality = 92)
{
  // Flushes pending drawing into memory before its pixels are read directly.
  cairo_surface_flush(surface);
  tjhandle encoder = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // Cairo's 32-bit native-endian pixels are B, G, R, X bytes on a little-endian machine, hence
  // TJPF_BGRX; the stride is passed as the row pitch, and 4:4:4 keeps full colour resolution.
  const bool encoded =
    tjCompress2(encoder, cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                cairo_image_surface_get_stride(surface), cairo_image_surface_get_height(surface), TJPF_BGRX, &jpeg,
                &size, TJSAMP_444, quality, 0) == 0;
  bool ok = false;
  if (encoded)
  {
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
      ok = fwrite(jpeg, 1, size, file) == size;
      // The file is closed even after a short write, and ok holds only if both succeeded.
      ok = fclose(file) == 0 && ok;
    }
  }
  // The cleanup runs on every path, so the surface is released whether or not encoding succeeded.
  tjFree(jpeg);
  tjDestroy(encoder);
  cairo_surface_destroy(surface);
  return ok;
}

// A surface of w x h units at `scale` pixels per unit, drawn in units.
inline cairo_t* Canvas(cairo_format_t format, int w, int h, int scale)
{
  cairo_surface_t* surface = cairo_image_surface_create(format, w * scale, h * scale);
  cairo_t* cr = cairo_create(surface);
  // The context holds its own reference to the surface, so the local one can be dropped here.
  cairo_surface_destroy(surface);
  // At scale 2, the knob strip becomes 160 x 10400 pixels while it is still drawn in 80-unit
  // frames.
  cairo_scale(cr, scale, scale);
  return cr;
}

inline cairo_surface_t* Finish(cairo_t* cr)
{
  // The extra reference keeps the surface alive after the context is destroyed; the caller then
  // owns it.
  cairo_surface_t* surface = cairo_surface_reference(cairo_get_target(cr));
  cairo_destroy(cr);
  return surface;
}

inline void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
  cairo_new_sub_path(cr);
  // The corners go from top-right round to top-left, each a quarter arc; with y pointing down,
  // increasing angles turn clockwise.
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

inline cairo_surface_t* DrawBackground(int scale)
{
  cairo_t* cr = Canvas(CAIRO_FORMAT_RGB24, kWidth, kHeight, scale);
  cairo_pattern_t* wash = cairo_pattern_create_linear(0, 0, 0, kHeight);
  cairo_pattern_add_color_stop_rgb(wash, 0, 0.20, 0.22, 0.26);
  cairo_pattern_add_color_stop_rgb(wash, 1, 0.10, 0.11, 0.13);
  cairo_set_source(cr, wash);
  cairo_paint(cr);
  cairo_pattern_destroy(wash);
  // Three sections: knobs, sliders, switches.
  const double sections[3][4] = {{40, 90, 1680, 560}, {40, 680, 900, 300}, {980, 680, 740, 300}};
  for (const auto& s : sections)
  {
    RoundedRect(cr, s[0], s[1], s[2], s[3], 14);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.05);
    // Keeps the path so that the same outline can be stroked afterwards.
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.93, 0.82, 0.55, 0.6);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  // Slots for the eight slider handles (x = 100 + 105 i .. + 40, y = 730 ..
  // 910).
  for (int i = 0; i < 8; ++i)
  {
    // Each 8-unit slot sits at 16 to 24 inside its 40-unit slider, centred on the handle, and
    // spans y = 736 to 904 within the track.
    RoundedRect(cr, 100 + 105 * i + 16, 736, 8, 168, 4);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.06);
    cairo_fill(cr);
  }
  return Finish(cr);
}

// Frame f of n shows the pointer at -135 + 270 * f / (n - 1) degrees from
// 12 o'clock, with the arc of the value in amber.
inline cairo_surface_t* DrawKnobStrip(int scale)
{
  cairo_t* cr = Canvas(CAIRO_FORMAT_ARGB32, kKnobSize, kKnobSize * kKnobFrames, scale);
  const double c = kKnobSize / 2.0;
  for (int f = 0; f < kKnobFrames; ++f)
  {
    cairo_save(cr);
    cairo_translate(cr, 0, f * kKnobSize);
    // Subtracting 90 turns Cairo's 3 o'clock zero into 12 o'clock: frame 0 is at -225 degrees,
    // frame 32 at -90 (straight up), and frame 64 at 45.
    const double angle = (-135.0 + 270.0 * f / (kKnobFrames - 1) - 90.0) * M_PI / 180.0;
    // Track and value arcs.
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
    cairo_arc(cr, c, c, 34, (-135.0 - 90.0) * M_PI / 180.0, (135.0 - 90.0) * M_PI / 180.0);
    cairo_stroke(cr);
    // Frame 0 would give an arc whose start and end angles are equal, so it draws none.
    if (f > 0)
    {
      cairo_set_source_rgb(cr, 0.98, 0.70, 0.25);
      cairo_arc(cr, c, c, 34, (-135.0 - 90.0) * M_PI / 180.0, angle);
      cairo_stroke(cr);
    }
    // Body.
    cairo_pattern_t* body = cairo_pattern_create_radial(c - 8, c - 10, 2, c, c, 27);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.55, 0.56, 0.60);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.16, 0.17, 0.19);
    cairo_set_source(cr, body);
    cairo_arc(cr, c, c, 27, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    // Pointer.
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.94);
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, c + 8 * std::cos(angle), c + 8 * std::sin(angle));
    cairo_line_to(cr, c + 24 * std::cos(angle), c + 24 * std::sin(angle));
    cairo_stroke(cr);
    // Undoes the translation, so that the next frame's offset is measured from the top of the
    // strip.
    cairo_restore(cr);
  }
  return Finish(cr);
}

// Two frames, 40 x 60: lever down (off), lever up (on).
inline cairo_surface_t* DrawSwitch(int scale)
{
  cairo_t* cr = Canvas(CAIRO_FORMAT_ARGB32, 40, 120, scale);
  for (int f = 0; f < 2; ++f)
  {
    const double top = f * 60.0;
    RoundedRect(cr, 8, top + 6, 24, 48, 6);
    cairo_set_source_rgb(cr, 0.07, 0.07, 0.08);
    cairo_fill(cr);
    // When on, the lever sits at the top of the slot (top + 9); when off, at top + 29.
    RoundedRect(cr, 11, top + (f ? 9 : 29), 18, 22, 4);
    cairo_set_source_rgb(cr, f ? 0.98 : 0.60, f ? 0.70 : 0.61, f ? 0.25 : 0.64);
    cairo_fill(cr);
  }
  return Finish(cr);
}

inline cairo_surface_t* DrawHandle(int scale)
{
  cairo_t* cr = Canvas(CAIRO_FORMAT_ARGB32, 40, 24, scale);
  RoundedRect(cr, 2, 2, 36, 20, 4);
  cairo_set_source_rgb(cr, 0.85, 0.86, 0.88);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.22);
  cairo_rectangle(cr, 4, 11, 32, 2);
  cairo_fill(cr);
  return Finish(cr);
}

// back.jpg, knob.png and knob@2x.png, switch.png, handle_v.png in `folder`.
inline bool WriteArtwork(const std::string& folder)
{
  std::filesystem::create_directories(folder);
  // The && chain stops at the first failure, so the artwork after it is neither drawn nor written,
  // and the call returns false.
  return SaveJPEG(DrawBackground(1), folder + "/back.jpg") && SavePNG(DrawKnobStrip(1), folder + "/knob.png") &&
         SavePNG(DrawKnobStrip(2), folder + "/knob@2x.png") && SavePNG(DrawSwitch(1), folder + "/switch.png") &&
         SavePNG(DrawHandle(1), folder + "/handle_v.png");
}

// Knobs 0..1 with default 0.5, sliders 0..10 with default 5, switches
// on/off.
inline void InitParams(IEditorDelegate& delegate)
{
  // Indices 0 to 23 are knobs, 24 to 31 sliders and 32 to 39 switches; the delegate must hold at
  // least kParams parameters.
  for (int i = 0; i < kParams; ++i)
  {
    const std::string name = "Param " + std::to_string(i);
    if (i < kKnobs)
      delegate.GetParam(i)->InitDouble(name.c_str(), 0.5, 0., 1., 0.001);
    else if (i < kKnobs + kSliders)
      delegate.GetParam(i)->InitDouble(name.c_str(), 5., 0., 10., 0.01);
    else
      delegate.GetParam(i)->InitBool(name.c_str(), false);
  }
}

inline IRECT KnobRect(int i)
{
  // Eight per row in three rows: knob 10 lands at (520, 300), and the last row ends at y = 550,
  // inside the first section.
  return IRECT::MakeXYWH(110.f + (i % 8) * 205.f, 130.f + (i / 8) * 170.f, kKnobSize, kKnobSize);
}

inline IRECT SwitchRect(int i)
{
  // The eighth switch spans x = 1635 to 1675, inside the switch section from 980 to 1720.
  return IRECT::MakeXYWH(1040.f + i * 85.f, 760.f, 40.f, 60.f);
}

inline IRECT SliderRect(int i)
{
  return IRECT::MakeXYWH(100.f + i * 105.f, 730.f, 40.f, kSliderTrack);
}

// The panel's layout function; the font comes from `fontPath`.
inline void Layout(IGraphics* g, const std::string& fontPath)
{
  // The font is registered under kFont, the name the IText styles below refer to.
  g->LoadFont(kFont, fontPath.c_str());
  g->EnableMouseOver(true);
  g->AttachBackground("back.jpg");
  // The frame counts must match the strips as drawn: 65 for the knob and 2 for the lever.
  const IBitmap knob = g->LoadBitmap("knob.png", kKnobFrames);
  const IBitmap handle = g->LoadBitmap("handle_v.png");
  const IBitmap lever = g->LoadBitmap("switch.png", 2);
  const IText title(40.f, IColor(255, 236, 236, 230), kFont);
  const IText label(18.f, IColor(224, 236, 236, 184), kFont);
  g->AttachControl(new ITextControl(IRECT(40.f, 20.f, 1720.f, 80.f), "Ensemble Test Panel", title));
  for (int i = 0; i < kKnobs; ++i)
  {
    const IRECT r = KnobRect(i);
    g->AttachControl(new IBKnobControl(r.L, r.T, knob, i));
    const std::string text = "Knob " + std::to_string(i + 1);
    // Each label is 40 units wider than its knob on both sides and sits 6 to 34 units below it.
    g->AttachControl(new ITextControl(IRECT(r.L - 40.f, r.B + 6.f, r.R + 40.f, r.B + 34.f), text.c_str(), label));
  }
  for (int i = 0; i < kSliders; ++i)
  {
    const IRECT r = SliderRect(i);
    g->AttachControl(new IBSliderControl(r.L, r.T, kSliderTrack, handle, IBitmap(), kKnobs + i));
  }
  for (int i = 0; i < kSwitches; ++i)
  {
    const IRECT r = SwitchRect(i);
    g->AttachControl(new IBSwitchControl(r.L, r.T, lever, kKnobs + kSliders + i));
  }
  // A 20-unit corner grip resizes the panel by scaling the whole layout.
  g->AttachCornerResizer(new ICornerResizerControl(g->GetBounds(), 20.f), EUIResizerMode::Scale);
}
} // namespace panel
