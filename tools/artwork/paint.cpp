/*
 * Implements the Cairo drawing helpers declared in paint.h. Text takes two steps. layoutText turns
 * a string into positioned glyphs, using an unhinted scaled font built with an identity transform.
 * showText later draws those glyphs on any context with the same face, size and font options, so
 * the positions measured at layout are the ones drawn. newImage and newContext go together: the
 * image is sized in pixels as units times scale, and the context is scaled by the same factor, so
 * callers draw in units.
 */
#include "paint.h"

#include <cmath>

namespace artwork
{

namespace
{
struct FontOptionsDeleter
{
  void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};

// Outlines unhinted and metrics unrounded, so that text lays out the same
// in units at every pixel scale and a label is where the table says.
cairo_font_options_t* fontOptions()
{
  // Built once, on the first call, and shared by layout and drawing for the rest of the process.
  static std::unique_ptr<cairo_font_options_t, FontOptionsDeleter> options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    return std::unique_ptr<cairo_font_options_t, FontOptionsDeleter>(o);
  }();
  return options.get();
}

struct ScaledFontDeleter
{
  void operator()(cairo_scaled_font_t* f) const { cairo_scaled_font_destroy(f); }
};
using ScaledFont = std::unique_ptr<cairo_scaled_font_t, ScaledFontDeleter>;

ScaledFont scaledFont(const Fonts& fonts, Face face, double size)
{
  cairo_matrix_t fontMatrix, ctm;
  cairo_matrix_init_scale(&fontMatrix, size, size);
  // An identity device transform means glyph positions and extents come out in units, whatever
  // pixel scale the target context later uses.
  cairo_matrix_init_identity(&ctm);
  return ScaledFont(cairo_scaled_font_create(fonts.face(face), &fontMatrix, &ctm, fontOptions()));
}
} // namespace

void setSource(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
  // The radius is limited to half the shorter side so opposite corner arcs cannot overlap; for
  // example w 10, h 4 and r 5 give r 2.
  r = std::min(r, std::min(w, h) / 2);
  // A new sub-path avoids a line from any current point to the first arc. The four arcs run
  // clockwise on screen, starting at the top-right corner.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void fillVertical(cairo_t* cr, double y0, double y1, Rgba top, Rgba bottom)
{
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, p);
  // The path is kept so the caller can stroke the same outline; the caller must clear it
  // afterwards. The context holds its own reference to the pattern, so destroying it here is fine.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
}

void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread,
                double alpha)
{
  // Nested outlines, each adding a little darkness: Cairo has no blur, and
  // at these sizes eight steps look smooth.
  constexpr int kSteps = 8;
  // Outlines are filled from the widest inward, each at alpha/8. Where all eight overlap, the
  // darkness is 1-(1-alpha/8)^8, for example about 0.40 for alpha 0.5. The rectangle's own area is
  // filled as well.
  for (int i = kSteps; i >= 1; --i)
  {
    const double d = spread * i / kSteps;
    roundedRect(cr, x - d, y - d, w + 2 * d, h + 2 * d, r + d);
    cairo_set_source_rgba(cr, 0, 0, 0, alpha / kSteps);
    cairo_fill(cr);
  }
}

void radialGlow(cairo_t* cr, double cx, double cy, double r0, double r1, Rgba c)
{
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, c.a);
  // A middle stop at 30% of the colour's alpha makes the falloff drop quickly near r0 and then
  // trail off.
  cairo_pattern_add_color_stop_rgba(p, 0.5, c.r, c.g, c.b, c.a * 0.3);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, p);
  cairo_arc(cr, cx, cy, r1, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

TextRun layoutText(const Fonts& fonts, Face face, double size, double tracking,
                   const std::string& text, double x, double y, bool centred)
{
  TextRun run{{}, {}, face, size};
  ScaledFont font = scaledFont(fonts, face, size);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  // If conversion fails, the run keeps its face and size but has no glyphs and an empty ink
  // rectangle.
  if (cairo_scaled_font_text_to_glyphs(font.get(), 0, 0, text.c_str(), static_cast<int>(text.size()),
                                       &glyphs, &count, nullptr, nullptr, nullptr) !=
      CAIRO_STATUS_SUCCESS)
    return run;
  run.glyphs.assign(glyphs, glyphs + count);
  cairo_glyph_free(glyphs);
  // Glyph i moves right by i times tracking, so space is added between glyphs but not after the
  // last one. For "KELVA" at tracking 7, the last glyph moves 28 units.
  for (int i = 0; i < count; ++i)
    run.glyphs[i].x += i * tracking;

  cairo_text_extents_t capital;
  // Vertical centring uses the capital H, so every text of the same face and size gets the same
  // baseline, whatever its letters or descenders.
  cairo_scaled_font_text_extents(font.get(), "H", &capital);
  cairo_text_extents_t e;
  cairo_scaled_font_glyph_extents(font.get(), run.glyphs.data(), count, &e);
  // When centred, the middle of the ink box lands on x; otherwise the pen origin does.
  const double dx = centred ? x - (e.x_bearing + e.width / 2) : x;
  // For example, an H with y_bearing -10 and height 10 gives dy = y + 5, putting the baseline 5
  // units below y.
  const double dy = y - (capital.y_bearing + capital.height / 2);
  for (cairo_glyph_t& g : run.glyphs)
  {
    g.x += dx;
    g.y += dy;
  }
  // The ink box comes from the glyph extents, which already include tracking, shifted by the same
  // dx and dy as the glyphs.
  run.ink = {static_cast<float>(e.x_bearing + dx), static_cast<float>(e.y_bearing + dy),
             static_cast<float>(e.x_bearing + e.width + dx),
             static_cast<float>(e.y_bearing + e.height + dy)};
  return run;
}

void showText(cairo_t* cr, const Fonts& fonts, const TextRun& run, Rgba c)
{
  // Face, size and options match the ones used at layout, so the stored glyph indices and
  // positions draw as they were measured.
  cairo_set_font_face(cr, fonts.face(run.face));
  cairo_set_font_size(cr, run.size);
  cairo_set_font_options(cr, fontOptions());
  setSource(cr, c);
  cairo_show_glyphs(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
}

Surface newImage(double w, double h, int scale)
{
  // Pixel sizes round up so the image covers all of the unit area; for example 10.5 units at scale
  // 2 give 21 pixels, and 10.3 at scale 1 give 11.
  return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                            static_cast<int>(std::ceil(w * scale)),
                                            static_cast<int>(std::ceil(h * scale))));
}

Context newContext(cairo_surface_t* surface, int scale)
{
  Context cr(cairo_create(surface));
  cairo_scale(cr.get(), scale, scale);
  return cr;
}

} // namespace artwork
