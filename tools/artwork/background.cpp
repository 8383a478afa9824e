/*
 * Paints the panel background in editor units onto an image at an integer pixel scale.
 * renderBackground lays the lacquer first, then a fixed-seed grain written straight into the
 * pixels, then the header, the program strip and the screws over it. Everything else comes from
 * panelMarkings: header texts, section frames with their titles, per-control scales and lamp
 * housings, and finally labels and state texts, each in its own pass. The order matters because
 * each pass covers the one before, so titles sit on their tabs and labels sit over the scales. The
 * helpers share one cairo context and reset any line cap they change.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "style.h"

namespace artwork
{

namespace
{
using namespace style;

// Lower edge of the header band in units; the bevel lines below it are placed relative to this
// value.
constexpr double kHeaderBottom = 86;

// A fine, even grain over the lacquer, so that its gradient shows no bands.
// A fixed generator keeps the image the same on every build.
void grain(cairo_surface_t* surface, double amount)
{
  // Flush before touching the memory directly, so that pending cairo drawing is in the pixels this
  // loop reads.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Fixed seed: the same sequence of shift-and-xor steps runs for every pixel in row order, so any
  // two renders at the same size come out identical.
  uint32_t state = 0x2545f491;
  for (int y = 0; y < h; ++y)
  {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x)
    {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // Takes 8 bits of the state and maps them to an offset of about plus or minus amount/2,
      // truncated toward zero; with amount 5, byte 0 gives -2.5 → -2 and byte 255 gives 2.5 → 2,
      // so d lies in -2..2.
      const int d = static_cast<int>(((state >> 8) & 0xff) * amount / 255.0 - amount / 2);
      uint32_t p = row[x];
      // The top byte is carried over unchanged; only the low three bytes get the offset, each
      // clamped to 0..255.
      uint32_t out = p & 0xff000000u;
      for (int shift = 0; shift < 24; shift += 8)
      {
        const int v = std::clamp(static_cast<int>((p >> shift) & 0xff) + d, 0, 255);
        out |= static_cast<uint32_t>(v) << shift;
      }
      row[x] = out;
    }
  }
  // Tells cairo its memory was changed behind its back; later drawing on this surface needs that.
  cairo_surface_mark_dirty(surface);
}

void lacquer(cairo_t* cr)
{
  cairo_rectangle(cr, 0, 0, panel::kWidth, panel::kHeight);
  fillVertical(cr, 0, panel::kHeight, colour::kPanelTop, colour::kPanelBottom);
  cairo_new_path(cr);
  // A faint light from the top left.
  cairo_pattern_t* p = cairo_pattern_create_radial(420, -200, 100, 420, -200, 1500);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.05);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

void header(cairo_t* cr)
{
  cairo_rectangle(cr, 0, 0, panel::kWidth, kHeaderBottom);
  fillVertical(cr, 0, kHeaderBottom, hex(0x141619), colour::kHeader);
  cairo_new_path(cr);
  // A bevel under the header: shadow, then a catch of light.
  cairo_set_line_width(cr, 1);
  setSource(cr, hex(0x000000, 0.6));
  // The +0.5 centres the 1-unit shadow line on a whole pixel row, covering 86..87; the 2-unit
  // amber line at +2 then covers 87..89, right under it.
  cairo_move_to(cr, 0, kHeaderBottom + 0.5);
  cairo_line_to(cr, panel::kWidth, kHeaderBottom + 0.5);
  cairo_stroke(cr);
  setSource(cr, withAlpha(colour::kAmber, 0.55));
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 0, kHeaderBottom + 2);
  cairo_line_to(cr, panel::kWidth, kHeaderBottom + 2);
  cairo_stroke(cr);
}

// A recessed area: dark well, shadowed top edge, lit bottom edge.
void inset(cairo_t* cr, const panel::Rect& r, double radius, Rgba fill)
{
  roundedRect(cr, r.L, r.T, r.W(), r.H(), radius);
  setSource(cr, fill);
  cairo_fill(cr);
  // Clipped to the well, the four strokes below only darken what falls inside it.
  cairo_save(cr);
  roundedRect(cr, r.L, r.T, r.W(), r.H(), radius);
  cairo_clip(cr);
  // Each pass moves an oversized outline 0.8 units down; its sides and bottom stay outside the
  // clip, and only passes 2 and 3 reach inside the top, by 0.6 and 1.4 units, so the shadow builds
  // along the top edge.
  for (int i = 0; i < 4; ++i)
  {
    roundedRect(cr, r.L - 2, r.T + i * 0.8 - 2, r.W() + 4, r.H() + 2, radius);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.16);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  // The rim sits half a unit outside the well, dark at the top and faintly light at the bottom.
  roundedRect(cr, r.L - 0.5, r.T - 0.5, r.W() + 1, r.H() + 1, radius + 0.5);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, r.T, 0, r.B);
  cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.5);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.14);
  cairo_set_source(cr, p);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_pattern_destroy(p);
}

// The square button the option menu opens from; the control draws nothing.
void optionButton(cairo_t* cr, const panel::Rect& r)
{
  softShadow(cr, r.L, r.T + 1, r.W(), r.H(), 6, 2, 0.35);
  roundedRect(cr, r.L, r.T, r.W(), r.H(), 6);
  fillVertical(cr, r.T, r.B, hex(0x474c53), hex(0x2a2d32));
  setSource(cr, hex(0x000000, 0.7));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  roundedRect(cr, r.L + 1, r.T + 1, r.W() - 2, r.H() - 2, 5);
  setSource(cr, hex(0xffffff, 0.12));
  cairo_stroke(cr);
  setSource(cr, colour::kCream);
  cairo_set_line_width(cr, 3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Three cream bars 18 units wide, 7 units apart, centred on the button.
  for (int i = -1; i <= 1; ++i)
  {
    cairo_move_to(cr, r.midX() - 9, r.midY() + i * 7);
    cairo_line_to(cr, r.midX() + 9, r.midY() + i * 7);
  }
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void programStrip(cairo_t* cr)
{
  inset(cr, panel::kProgramPlate, 10, hex(0x101215));
  for (const panel::Control& c : panel::kControls)
  {
    if (c.kind == panel::Kind::kPresetMenu)
    {
      // The program display's text is drawn at run time over these windows.
      for (const panel::Rect& r : {c.numberRect, c.nameRect})
      {
        // Each text window gets its own darker well grown by 4 around it, inside the plate's
        // inset.
        inset(cr, r.grown(4), 4, hex(0x06080a));
        // A faint glass sheen across the upper half.
        roundedRect(cr, r.L - 3, r.T - 3, r.W() + 6, (r.H() + 6) / 2, 3);
        setSource(cr, hex(0x9fc4d8, 0.05));
        cairo_fill(cr);
      }
    }
    else if (c.kind == panel::Kind::kOptionMenu)
      optionButton(cr, c.rect);
  }
}

void drawSection(cairo_t* cr, const Fonts& fonts, const panel::Section& s, const TextMark& title)
{
  const panel::Rect& f = s.frame;
  roundedRect(cr, f.L, f.T, f.W(), f.H(), kFrameRadius);
  setSource(cr, hex(0xffffff, 0.028));
  cairo_fill(cr);
  // Engraved outline: a dark cut with its lit lower lip.
  roundedRect(cr, f.L + 0.5, f.T + 1.5, f.W(), f.H(), kFrameRadius);
  setSource(cr, hex(0xffffff, 0.10));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  roundedRect(cr, f.L, f.T, f.W(), f.H(), kFrameRadius);
  setSource(cr, withAlpha(colour::kCream, 0.30));
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);

  // The title tab fills the frame's top-left corner.
  const double w = title.ink.R + kTabPadding - f.L;
  const double r = kFrameRadius, t = 8;
  // The path follows the frame's top-left arc, runs along the top, comes down to a corner of
  // radius t, and goes back along the tab's bottom; close_path then draws the straight left edge.
  cairo_new_sub_path(cr);
  cairo_arc(cr, f.L + r, f.T + r, r, kPi, 3 * kPi / 2);
  cairo_line_to(cr, f.L + w, f.T);
  cairo_line_to(cr, f.L + w, f.T + kTabHeight - t);
  cairo_arc(cr, f.L + w - t, f.T + kTabHeight - t, t, 0, kPi / 2);
  cairo_line_to(cr, f.L, f.T + kTabHeight);
  cairo_close_path(cr);
  fillVertical(cr, f.T, f.T + kTabHeight, hex(0xeab054), hex(0xcf8f33));
  cairo_new_path(cr);
  showText(cr, fonts,
           layoutText(fonts, title.face, title.size, title.tracking, title.text, title.x, title.y,
                      title.centred),
           title.colour);
}

void tick(cairo_t* cr, double x0, double y0, double x1, double y1)
{
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

void knobScale(cairo_t* cr, const panel::Control& c)
{
  const double cx = c.rect.midX(), cy = c.rect.midY();
  // A shallow well the knob stands in.
  radialGlow(cr, cx, cy + 2, kKnobSkirt - 2, kKnobSkirt + 5, hex(0x000000, 0.55));
  setSource(cr, withAlpha(colour::kCream, 0.8));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < kKnobTicks; ++i)
  {
    // Ticks are spread evenly over 0..1; knobAngle maps that to an angle, which is measured
    // clockwise from straight up since x uses sin and y uses -cos.
    const double v = static_cast<double>(i) / (kKnobTicks - 1);
    // The end ticks are always major; a bipolar knob also gets its centre tick, which exists only
    // for an odd count. With 11 ticks, i = 5 passes 2 * i == 10.
    const bool major = i == 0 || i == kKnobTicks - 1 ||
                       (c.scale == panel::Scale::kBipolar && 2 * i == kKnobTicks - 1);
    const double a = knobAngle(v);
    const double outer = major ? kKnobTickMajor : kKnobTickOuter;
    cairo_set_line_width(cr, major ? 2.4 : 1.6);
    tick(cr, cx + kKnobTickInner * std::sin(a), cy - kKnobTickInner * std::cos(a),
         cx + outer * std::sin(a), cy - outer * std::cos(a));
    cairo_stroke(cr);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// The slot a fader's handle runs in, from end mark to end mark, with its
// ticks on both sides.
void sliderScale(cairo_t* cr, const panel::Control& c)
{
  const bool vertical = c.kind == panel::Kind::kVSlider;
  const panel::BitmapInfo& handle = panel::info(c.bitmap);
  // The scale runs between the positions of the handle's centre at its two extremes. For example,
  // rect.T 100 with a handle frameH of 40 puts the first tick at 120.
  const double along0 = vertical ? c.rect.T + handle.frameH / 2.0 : c.rect.L + handle.frameW / 2.0;
  const double along1 = vertical ? c.rect.B - handle.frameH / 2.0 : c.rect.R - handle.frameW / 2.0;
  const double across = vertical ? c.rect.midX() : c.rect.midY();
  auto point = [&](double along, double off, double& x, double& y) {
    x = vertical ? across + off : along;
    y = vertical ? along : across + off;
  };

  setSource(cr, withAlpha(colour::kCream, 0.8));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < kSliderTicks; ++i)
  {
    const double along = along0 + (along1 - along0) * i / (kSliderTicks - 1);
    // The middle tick is major only when kSliderTicks is odd, as with knobs.
    const bool major = i == 0 || i == kSliderTicks - 1 || 2 * i == kSliderTicks - 1;
    const double outer = major ? kSliderTickMajor : kSliderTickOuter;
    cairo_set_line_width(cr, major ? 2.2 : 1.5);
    for (double side : {-1.0, 1.0})
    {
      double x0, y0, x1, y1;
      point(along, side * kSliderTickInner, x0, y0);
      point(along, side * outer, x1, y1);
      tick(cr, x0, y0, x1, y1);
    }
    // One stroke per position covers both sides' ticks.
    cairo_stroke(cr);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);

  const double g = kGrooveWidth / 2;
  // The slot is kGrooveWidth across and reaches kGrooveOverrun past both end ticks; with radius g
  // its ends are fully rounded.
  const panel::Rect slot = vertical
    ? panel::Rect{static_cast<float>(across - g), static_cast<float>(along0 - kGrooveOverrun),
                  static_cast<float>(across + g), static_cast<float>(along1 + kGrooveOverrun)}
    : panel::Rect{static_cast<float>(along0 - kGrooveOverrun), static_cast<float>(across - g),
                  static_cast<float>(along1 + kGrooveOverrun), static_cast<float>(across + g)};
  inset(cr, slot, g, colour::kWell);
}

// A countersunk screw holding the panel.
void screw(cairo_t* cr, double cx, double cy, double turn)
{
  radialGlow(cr, cx, cy + 1, 5, 9, hex(0x000000, 0.6));
  cairo_arc(cr, cx, cy, 6.5, 0, 2 * kPi);
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - 2, cy - 2.5, 0.5, cx, cy, 6.5);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.85, 0.85, 0.84);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.36, 0.37, 0.39);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 1.6);
  cairo_set_source_rgba(cr, 0.08, 0.08, 0.09, 0.9);
  // turn, in radians, sets the direction of the 10-unit slot through the centre.
  cairo_move_to(cr, cx - 5 * std::cos(turn), cy - 5 * std::sin(turn));
  cairo_line_to(cr, cx + 5 * std::cos(turn), cy + 5 * std::sin(turn));
  cairo_stroke(cr);
}

// The modulation lamp as it looks unlit; the lit bitmaps cover it.
void lampHousing(cairo_t* cr, const panel::Control& c)
{
  const double cx = c.rect.midX(), cy = c.rect.midY();
  radialGlow(cr, cx, cy + 1, 9, 14, hex(0x000000, 0.6));
  cairo_arc(cr, cx, cy, 10.5, 0, 2 * kPi);
  cairo_pattern_t* ring = cairo_pattern_create_linear(cx, cy - 10, cx, cy + 10);
  cairo_pattern_add_color_stop_rgb(ring, 0, 0.75, 0.75, 0.74);
  cairo_pattern_add_color_stop_rgb(ring, 1, 0.25, 0.25, 0.26);
  cairo_set_source(cr, ring);
  cairo_fill(cr);
  cairo_pattern_destroy(ring);
  cairo_arc(cr, cx, cy, 7.5, 0, 2 * kPi);
  cairo_pattern_t* dome = cairo_pattern_create_radial(cx - 2, cy - 3, 0.5, cx, cy, 7.5);
  cairo_pattern_add_color_stop_rgb(dome, 0, 0.55, 0.22, 0.2);
  cairo_pattern_add_color_stop_rgb(dome, 1, 0.16, 0.04, 0.04);
  cairo_set_source(cr, dome);
  cairo_fill(cr);
  cairo_pattern_destroy(dome);
}
} // namespace

Surface renderBackground(const Fonts& fonts, int scale)
{
  Surface surface = newImage(panel::kWidth, panel::kHeight, scale);
  {
    // This context lives only in this block, so it is gone before grain() edits the raw pixels;
    // the grain therefore lands on the lacquer alone.
    Context ctx = newContext(surface.get(), scale);
    lacquer(ctx.get());
  }
  grain(surface.get(), 5);

  // A fresh context for everything drawn over the grain; the header, strip and texts stay smooth.
  Context ctx = newContext(surface.get(), scale);
  cairo_t* cr = ctx.get();
  header(cr);
  programStrip(cr);
  // Screws never line up alike. The bottom-right corner has none: the
  // editor's resize grip lies there at every window size.
  screw(cr, 12, 12, 0.5);
  screw(cr, panel::kWidth - 12, 12, 2.1);
  screw(cr, 12, panel::kHeight - 12, 1.2);

  // Markings are computed once here; the section titles and labels come from the same list the
  // rest of the tool uses.
  const Markings marks = panelMarkings(fonts);
  auto draw = [&](const TextMark& m) {
    showText(cr, fonts, layoutText(fonts, m.face, m.size, m.tracking, m.text, m.x, m.y, m.centred),
             m.colour);
  };
  for (const TextMark& m : marks.texts)
    if (m.role == TextMark::Role::kHeader)
      draw(m);
  size_t section = 0;
  // Titles are matched to panel::kSections purely by order: the n-th title mark goes with the n-th
  // section.
  for (const TextMark& m : marks.texts)
    if (m.role == TextMark::Role::kTitle)
      drawSection(cr, fonts, panel::kSections[section++], m);

  // Scales are drawn after the frames, so they lie over each frame's faint fill.
  for (const panel::Control& c : panel::kControls)
  {
    switch (c.kind)
    {
    case panel::Kind::kKnob:
      knobScale(cr, c);
      break;
    case panel::Kind::kVSlider:
    case panel::Kind::kHSlider:
      sliderScale(cr, c);
      break;
    case panel::Kind::kLed:
      // Only controls showing the kLed bitmap get the unlit housing; any other LED bitmap draws
      // nothing here.
      if (c.bitmap == panel::Bitmap::kLed)
        lampHousing(cr, c);
      break;
    default:
      break;
    }
  }
  // Labels and state texts come last so no scale or housing covers them.
  for (const TextMark& m : marks.texts)
    if (m.role == TextMark::Role::kLabel || m.role == TextMark::Role::kState)
      draw(m);
  return surface;
}

} // namespace artwork
