#pragma once

// Drawing helpers shared by the background, the control bitmaps and the
// preview. Coordinates are editor units; the context's matrix holds the
// pixel scale.

#include <cstdint>
#include <string>
#include <vector>

#include "artwork.h"

namespace artwork
{

inline constexpr double kPi = 3.14159265358979323846;

constexpr Rgba hex(uint32_t rgb, double a = 1)
{
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a};
}
constexpr Rgba withAlpha(Rgba c, double a) { return {c.r, c.g, c.b, a}; }

// The panel's palette.
namespace colour
{
inline constexpr Rgba kPanelTop = hex(0x2b2f35);
inline constexpr Rgba kPanelBottom = hex(0x202328);
inline constexpr Rgba kHeader = hex(0x17191d);
inline constexpr Rgba kCream = hex(0xefe6cf);         // labels, scales
inline constexpr Rgba kCreamDim = hex(0xc9bfa6);      // state texts
inline constexpr Rgba kAmber = hex(0xe0a040);         // titles, accents
inline constexpr Rgba kInk = hex(0x1a1a1c);           // text on amber
inline constexpr Rgba kWell = hex(0x0b0c0e);          // grooves, displays
inline constexpr Rgba kLampRed = hex(0xff3d2e);
inline constexpr Rgba kLampGod = hex(0xb48cff);
inline constexpr Rgba kLampBlue = hex(0x47a8ff);
} // namespace colour

void setSource(cairo_t* cr, Rgba c);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A vertical linear gradient from top to bottom colour over [y0, y1].
void fillVertical(cairo_t* cr, double y0, double y1, Rgba top, Rgba bottom);
// A soft shadow under a rounded rectangle, spread units wide.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread,
                double alpha);
// A glow or shadow disc: colour at radius r0 fading to nothing at r1.
void radialGlow(cairo_t* cr, double cx, double cy, double r0, double r1, Rgba c);

// A line of text laid out in units.
struct TextRun
{
  std::vector<cairo_glyph_t> glyphs;
  panel::Rect ink;
  Face face;
  double size;
};

// Lays out text so that its capitals are centred on y, and its ink centred
// on x (centred) or its origin at x.
TextRun layoutText(const Fonts& fonts, Face face, double size, double tracking,
                   const std::string& text, double x, double y, bool centred);
void showText(cairo_t* cr, const Fonts& fonts, const TextRun& run, Rgba c);

// A context drawing in units onto a new transparent image of w x h units at
// the pixel scale.
Surface newImage(double w, double h, int scale);
Context newContext(cairo_surface_t* surface, int scale);

} // namespace artwork
