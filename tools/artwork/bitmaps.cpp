#include <algorithm>
#include <cmath>
#include <cstdint>

#include "style.h"

namespace artwork
{

namespace
{
using namespace style;

void strokeLine(cairo_t* cr, double x0, double y0, double x1, double y1)
{
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

// Brushed metal, lit from above.
cairo_pattern_t* metal(double y0, double y1)
{
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.92, 0.92, 0.90);
  cairo_pattern_add_color_stop_rgb(p, 0.45, 0.74, 0.75, 0.76);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.50, 0.52, 0.55);
  return p;
}

// ---------------------------------------------------------------------------
// Knob: a knurled black skirt with a satin cap, and a cream pointer that
// runs from the cap's centre over the skirt, so that it reads at any size.

void knob(cairo_t* cr, double angle)
{
  const double cx = 40, cy = 40;
  radialGlow(cr, cx, cy + 3, kKnobSkirt - 4, kKnobSkirt + 7, hex(0x000000, 0.7));

  cairo_arc(cr, cx, cy, kKnobSkirt, 0, 2 * kPi);
  fillVertical(cr, cy - kKnobSkirt, cy + kKnobSkirt, hex(0x4b4f56), hex(0x111215));
  cairo_new_path(cr);

  // Knurling turns with the knob; its shading stays with the light.
  constexpr int kRidges = 56;
  cairo_set_line_width(cr, 1.1);
  for (int i = 0; i < kRidges; ++i)
  {
    const double b = angle + i * 2 * kPi / kRidges;
    const double lit = 0.5 + 0.5 * std::cos(b + kPi / 4);  // brightest at the top left
    cairo_set_source_rgba(cr, 1, 1, 1, 0.04 + 0.16 * lit);
    strokeLine(cr, cx + 24.8 * std::sin(b), cy - 24.8 * std::cos(b), cx + 28.4 * std::sin(b),
               cy - 28.4 * std::cos(b));
  }
  cairo_arc(cr, cx, cy, kKnobSkirt - 0.5, 0, 2 * kPi);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  // Cap: dark satin with a spun sheen on two opposite sides.
  radialGlow(cr, cx, cy + 1.5, kKnobCap - 1, kKnobCap + 3, hex(0x000000, 0.6));
  cairo_arc(cr, cx, cy, kKnobCap, 0, 2 * kPi);
  cairo_pattern_t* cap = cairo_pattern_create_radial(cx - 7, cy - 9, 2, cx, cy, kKnobCap);
  cairo_pattern_add_color_stop_rgb(cap, 0, 0.42, 0.44, 0.47);
  cairo_pattern_add_color_stop_rgb(cap, 1, 0.17, 0.18, 0.20);
  cairo_set_source(cr, cap);
  cairo_fill(cr);
  cairo_pattern_destroy(cap);
  for (double w : {-kPi / 4, 3 * kPi / 4})
  {
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, kKnobCap, w - kPi / 2 - 0.45, w - kPi / 2 + 0.45);
    cairo_close_path(cr);
    cairo_pattern_t* sheen = cairo_pattern_create_radial(cx, cy, 0, cx, cy, kKnobCap);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(sheen, 0.6, 1, 1, 1, 0.10);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0.02);
    cairo_set_source(cr, sheen);
    cairo_fill(cr);
    cairo_pattern_destroy(sheen);
  }
  cairo_arc(cr, cx, cy, kKnobCap - 0.6, 0, 2 * kPi);
  cairo_pattern_t* rim = cairo_pattern_create_linear(0, cy - kKnobCap, 0, cy + kKnobCap);
  cairo_pattern_add_color_stop_rgba(rim, 0, 1, 1, 1, 0.45);
  cairo_pattern_add_color_stop_rgba(rim, 1, 0, 0, 0, 0.5);
  cairo_set_source(cr, rim);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  cairo_pattern_destroy(rim);

  const double s = std::sin(angle), c = std::cos(angle);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_set_line_width(cr, 6);
  strokeLine(cr, cx + 6 * s, cy - 6 * c, cx + 27 * s, cy - 27 * c);
  setSource(cr, colour::kCream);
  cairo_set_line_width(cr, 3.6);
  strokeLine(cr, cx + 6 * s, cy - 6 * c, cx + 27 * s, cy - 27 * c);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// ---------------------------------------------------------------------------
// Slide switches: a metal thumb in a slot on a dark plate. The two-state
// switch lights its slot amber below the thumb when on.

void switchPlate(cairo_t* cr, double w, double h)
{
  softShadow(cr, 4, 2.5, w - 8, h - 3, 7, 2, 0.5);
  roundedRect(cr, 4, 1, w - 8, h - 2, 7);
  fillVertical(cr, 1, h - 1, hex(0x3b3f45), hex(0x1b1d21));
  cairo_set_source_rgba(cr, 0, 0, 0, 0.85);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  roundedRect(cr, 5, 2, w - 10, h - 4, 6);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
  cairo_stroke(cr);
  roundedRect(cr, w / 2 - 7, 6, 14, h - 12, 7);
  setSource(cr, colour::kWell);
  cairo_fill(cr);
}

void thumb(cairo_t* cr, double w, double top)
{
  // As wide as the plate leaves room for beside its slot.
  const double kW = std::min(22.0, w - 14), kH = 20;
  const double x = (w - kW) / 2;
  softShadow(cr, x, top + 2, kW, kH, 4, 2, 0.6);
  roundedRect(cr, x, top, kW, kH, 4);
  cairo_pattern_t* p = metal(top, top + kH);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.75);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1.2);
  for (int i = 0; i < 3; ++i)
  {
    const double y = top + 6 + i * 4;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    strokeLine(cr, x + 3, y, x + kW - 3, y);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    strokeLine(cr, x + 3, y + 1.2, x + kW - 3, y + 1.2);
  }
}

void toggle(cairo_t* cr, bool on)
{
  const panel::BitmapInfo& b = panel::info(panel::Bitmap::kSwitch);
  const double w = b.frameW, h = b.frameH;
  switchPlate(cr, w, h);
  if (on)
  {
    radialGlow(cr, w / 2, 36, 2, 14, withAlpha(colour::kAmber, 0.7));
    roundedRect(cr, w / 2 - 5, 27, 10, h - 35, 5);
    setSource(cr, hex(0xffc45c));
    cairo_fill(cr);
  }
  thumb(cr, w, on ? 4 : h - 24);
}

void selector(cairo_t* cr, int position)
{
  const panel::BitmapInfo& b = panel::info(panel::Bitmap::kSwitch3);
  switchPlate(cr, b.frameW, b.frameH);
  // The thumb sits in the third of the switch that selects its state.
  thumb(cr, b.frameW, b.frameH * (2.0 * position + 1) / 6 - 10);
}

// ---------------------------------------------------------------------------
// Fader caps, drawn across a groove of the given length: a dark ridged cap
// with a cream index line over the groove's axis.

void faderCap(cairo_t* cr, double length, double thickness)
{
  softShadow(cr, 3, 3, length - 6, thickness - 5, 5, 2.5, 0.7);
  roundedRect(cr, 3, 2, length - 6, thickness - 5, 5);
  fillVertical(cr, 2, thickness - 3, hex(0x60656d), hex(0x1e2125));
  cairo_set_source_rgba(cr, 0, 0, 0, 0.85);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  roundedRect(cr, 4, 3, length - 8, thickness - 7, 4);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
  cairo_stroke(cr);
  const double mid = (thickness - 1) / 2;
  cairo_set_line_width(cr, 1.2);
  for (double d : {-9.0, -5.5, 5.5, 9.0})
  {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    strokeLine(cr, 8, mid + d, length - 8, mid + d);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
    strokeLine(cr, 8, mid + d + 1.2, length - 8, mid + d + 1.2);
  }
  setSource(cr, colour::kCream);
  cairo_set_line_width(cr, 2.6);
  strokeLine(cr, 5, mid, length - 5, mid);
}

// ---------------------------------------------------------------------------
// Buttons of the program strip.

void buttonBody(cairo_t* cr, double x, double y, double w, double h, bool pressed)
{
  softShadow(cr, x, y + 1, w, h, 6, pressed ? 1 : 2.5, pressed ? 0.3 : 0.45);
  roundedRect(cr, x, y, w, h, 6);
  if (pressed)
    fillVertical(cr, y, y + h, hex(0x1f2226), hex(0x34383e));
  else
    fillVertical(cr, y, y + h, hex(0x494e55), hex(0x2a2d32));
  cairo_set_source_rgba(cr, 0, 0, 0, 0.75);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  roundedRect(cr, x + 1, y + 1, w - 2, h - 2, 5);
  cairo_set_source_rgba(cr, 1, 1, 1, pressed ? 0.05 : 0.13);
  cairo_stroke(cr);
}

void arrowButton(cairo_t* cr, bool next, bool pressed)
{
  buttonBody(cr, 2, 4, 40, 40, pressed);
  const double cx = 22 + (next ? 1.5 : -1.5), cy = 24 + (pressed ? 1 : 0);
  const double d = next ? 1 : -1;
  cairo_move_to(cr, cx + d * 7, cy);
  cairo_line_to(cr, cx - d * 6, cy - 8);
  cairo_line_to(cr, cx - d * 6, cy + 8);
  cairo_close_path(cr);
  setSource(cr, pressed ? colour::kAmber : colour::kCream);
  cairo_fill(cr);
}

void lamp(cairo_t* cr, double cx, double cy, double radius, Rgba c, bool lit)
{
  if (lit)
    radialGlow(cr, cx, cy, radius - 1, radius + 7, withAlpha(c, 0.8));
  cairo_arc(cr, cx, cy, radius + 1.5, 0, 2 * kPi);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - 1.5, cy - 2, 0.5, cx, cy, radius);
  if (lit)
  {
    cairo_pattern_add_color_stop_rgb(p, 0, 1, 0.95, 0.9);
    cairo_pattern_add_color_stop_rgb(p, 0.45, c.r, c.g, c.b);
    cairo_pattern_add_color_stop_rgb(p, 1, c.r * 0.6, c.g * 0.6, c.b * 0.6);
  }
  else
  {
    cairo_pattern_add_color_stop_rgb(p, 0, c.r * 0.45, c.g * 0.45, c.b * 0.45);
    cairo_pattern_add_color_stop_rgb(p, 1, c.r * 0.15, c.g * 0.15, c.b * 0.15);
  }
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void learnButton(cairo_t* cr, const Fonts& fonts, const char* text, Rgba lampColour, bool on)
{
  const panel::BitmapInfo& b = panel::info(panel::Bitmap::kMidiLearn);
  buttonBody(cr, 2, 4, b.frameW - 4, b.frameH - 8, on);
  const double dy = on ? 1 : 0;
  lamp(cr, 18, 24 + dy, 4.5, lampColour, on);
  // Sized for the longer "MIDI Unlearn" to clear the lamp and the edge; the
  // two bitmaps swap in place, so both use it.
  const TextRun run =
    layoutText(fonts, Face::kCondensedBold, 16, 0.4, text, (30 + b.frameW - 6) / 2.0, 24 + dy, true);
  showText(cr, fonts, run, on ? hex(0xffffff) : colour::kCream);
}

// ---------------------------------------------------------------------------
// Lamps: the modulation lamp lit, over the background's unlit housing. In
// GOD mode the lamp glows violet and wider.

void ledLit(cairo_t* cr, double size, Rgba c, double glow)
{
  const double cx = size / 2, cy = size / 2;
  radialGlow(cr, cx, cy, 6, glow, withAlpha(c, 0.85));
  cairo_arc(cr, cx, cy, 7.5, 0, 2 * kPi);
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - 2, cy - 2.5, 0.5, cx, cy, 7.5);
  cairo_pattern_add_color_stop_rgb(p, 0, 1, 0.97, 0.92);
  cairo_pattern_add_color_stop_rgb(p, 0.5, c.r, c.g, c.b);
  cairo_pattern_add_color_stop_rgb(p, 1, c.r * 0.7, c.g * 0.7, c.b * 0.7);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_arc(cr, cx - 2, cy - 2.5, 2, 0, 2 * kPi);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
  cairo_fill(cr);
}

// ---------------------------------------------------------------------------
// Duct tape: a torn strip of cloth tape stuck over the GOD switch, marked by
// hand.

void ductTape(cairo_t* cr, const Fonts& fonts)
{
  const panel::BitmapInfo& b = panel::info(panel::Bitmap::kDuctTape);
  // Laid across the switch, torn off at both ends: its straight edges hide
  // the switch and both state texts and stop short of the name below.
  const double w = 110, h = 88;
  cairo_translate(cr, b.frameW / 2.0, b.frameH / 2.0);
  cairo_rotate(cr, -1.5 * kPi / 180);

  // Torn ends: a fixed jagged edge, so every build tears it alike.
  uint32_t state = 0x9e3779b9;
  auto jitter = [&state]() {
    state = state * 1664525u + 1013904223u;
    return ((state >> 8) & 0xffff) / 65535.0;
  };
  auto outline = [&](double dx, double dy) {
    constexpr int kTeeth = 15;
    cairo_move_to(cr, -w / 2 + dx, -h / 2 + dy);
    cairo_line_to(cr, w / 2 + dx, -h / 2 + dy);
    for (int i = 1; i <= kTeeth; ++i)
      cairo_line_to(cr, w / 2 + dx - (i % 2 ? 4 : 0) * jitter(), -h / 2 + h * i / kTeeth + dy);
    cairo_line_to(cr, -w / 2 + dx, h / 2 + dy);
    for (int i = kTeeth - 1; i >= 0; --i)
      cairo_line_to(cr, -w / 2 + dx + (i % 2 ? 4 : 0) * jitter(), -h / 2 + h * i / kTeeth + dy);
    cairo_close_path(cr);
  };

  const uint32_t tear = state;
  for (int i = 3; i >= 1; --i)
  {
    state = tear;
    outline(i * 0.5, i * 0.4);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.16);
    cairo_fill(cr);
  }
  state = tear;
  outline(0, 0);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, -h / 2, 0, h / 2);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.56, 0.57, 0.58);
  cairo_pattern_add_color_stop_rgb(p, 0.35, 0.72, 0.73, 0.74);
  cairo_pattern_add_color_stop_rgb(p, 0.5, 0.66, 0.67, 0.68);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.52, 0.53, 0.55);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  cairo_save(cr);
  cairo_clip(cr);
  // The weave: fine threads along and across the strip.
  cairo_set_line_width(cr, 0.5);
  for (double x = -w / 2; x <= w / 2; x += 3)
  {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.05);
    strokeLine(cr, x, -h / 2, x, h / 2);
  }
  for (double y = -h / 2; y <= h / 2; y += 2.5)
  {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.06);
    strokeLine(cr, -w / 2 - 4, y, w / 2 + 4, y);
  }
  cairo_restore(cr);

  // Marker on tape: slightly askew, thick and dark.
  cairo_rotate(cr, -3 * kPi / 180);
  const Rgba ink = hex(0x1c1c22, 0.88);
  showText(cr, fonts, layoutText(fonts, Face::kBlack, 25, 1, "GOD", 0, -12, true), ink);
  showText(cr, fonts, layoutText(fonts, Face::kBlack, 25, 1, "ON", 0, 16, true), ink);
}

void drawFrame(cairo_t* cr, const Fonts& fonts, panel::Bitmap bitmap, int frame, int frames)
{
  switch (bitmap)
  {
  case panel::Bitmap::kKnob:
    knob(cr, knobAngle(static_cast<double>(frame) / (frames - 1)));
    break;
  case panel::Bitmap::kSwitch:
    toggle(cr, frame == 1);
    break;
  case panel::Bitmap::kSwitch3:
    selector(cr, frame);
    break;
  case panel::Bitmap::kHandleV:
    faderCap(cr, panel::info(bitmap).frameW, panel::info(bitmap).frameH);
    break;
  case panel::Bitmap::kHandleH:
    // The vertical cap turned a quarter: its length runs down the frame.
    cairo_translate(cr, panel::info(bitmap).frameW, 0);
    cairo_rotate(cr, kPi / 2);
    faderCap(cr, panel::info(bitmap).frameH, panel::info(bitmap).frameW);
    break;
  case panel::Bitmap::kPrev:
  case panel::Bitmap::kNext:
    arrowButton(cr, bitmap == panel::Bitmap::kNext, frame == 1);
    break;
  case panel::Bitmap::kMidiLearn:
    learnButton(cr, fonts, "MIDI Learn", colour::kLampRed, frame == 1);
    break;
  case panel::Bitmap::kMidiUnlearn:
    learnButton(cr, fonts, "MIDI Unlearn", colour::kLampBlue, frame == 1);
    break;
  case panel::Bitmap::kLed:
    ledLit(cr, panel::info(bitmap).frameW, colour::kLampRed, 16);
    break;
  case panel::Bitmap::kLedGod:
    ledLit(cr, panel::info(bitmap).frameW, colour::kLampGod, 32);
    break;
  case panel::Bitmap::kDuctTape:
    ductTape(cr, fonts);
    break;
  default:
    break;
  }
}
} // namespace

Surface renderBitmap(panel::Bitmap bitmap, const Fonts& fonts, int scale)
{
  if (bitmap == panel::Bitmap::kBack)
    return renderBackground(fonts, scale);
  const panel::BitmapInfo& b = panel::info(bitmap);
  Surface surface = newImage(b.frameW, static_cast<double>(b.frameH) * b.frames, scale);
  Context ctx = newContext(surface.get(), scale);
  cairo_t* cr = ctx.get();
  for (int f = 0; f < b.frames; ++f)
  {
    cairo_save(cr);
    // Nothing may spill into the neighbouring frame.
    cairo_rectangle(cr, 0, f * b.frameH, b.frameW, b.frameH);
    cairo_clip(cr);
    cairo_translate(cr, 0, f * b.frameH);
    drawFrame(cr, fonts, bitmap, f, b.frames);
    cairo_restore(cr);
  }
  return surface;
}

} // namespace artwork
