/*
 * Draws the editor's frames with Cairo onto an off-screen RGB24 image surface. ResizeSurface
 * creates or replaces that surface, and BeginFrame makes a fresh context on it, scaled from points
 * to pixels. The public drawing calls paint through that context and return early when there is
 * none. EndFrame destroys the context and flushes the surface, so drawing happens only between
 * BeginFrame and EndFrame. LayoutText is shared by DrawText, on the frame context, and
 * MeasureText, on a private 1 x 1 context that lives as long as the object; both use the font
 * options made in the constructor.
 */
#include "IGraphicsCairo.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>

#include "CairoFont.h"
#include "CairoImage.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Cairo refuses text that is not valid UTF-8 and then draws nothing more in
// the frame; program names come from files of any origin. Every byte that
// does not start a valid sequence becomes "?".
std::string ValidUTF8(const char* str)
{
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(str);
  while (*p)
  {
    const unsigned lead = *p;
    // The lead byte fixes the length: below 0x80 is one byte, 110xxxxx two, 1110xxxx three,
    // 11110xxx four. Anything else, such as a stray continuation byte, gets 0 and is replaced.
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // code starts with the lead byte's payload bits. Length 0 falls into the last branch, but ok
    // is then false, so that value is never used.
    uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool ok = length > 0;
    // A terminator ends the loop too: it is not a continuation byte.
    for (int i = 1; ok && i < length; ++i)
    {
      // Each continuation byte adds six payload bits: E2 82 AC gives (2 << 12) | (2 << 6) | 0x2C =
      // 0x20AC.
      ok = (p[i] & 0xC0) == 0x80;
      code = (code << 6) | (p[i] & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, which fits in one byte), values above 0x10FFFF
    // and surrogates. A refused sequence loses only its first byte, so the loop picks up again at
    // the next byte.
    if (ok && ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) ||
               (length == 4 && (code < 0x10000 || code > 0x10FFFF)) || (code >= 0xD800 && code <= 0xDFFF)))
      ok = false;
    if (ok)
    {
      out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
      p += length;
    }
    else
    {
      out += '?';
      ++p;
    }
  }
  return out;
}

void Rectangle(cairo_t* cr, const IRECT& r)
{
  cairo_rectangle(cr, r.L, r.T, r.W(), r.H());
}
} // namespace

IGraphicsCairo::IGraphicsCairo()
{
  // The measuring surface is alpha-only and 1 x 1: only its context's font metrics are used, never
  // its pixels.
  mMeasureSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  mMeasureContext = cairo_create(mMeasureSurface);
  // Grey anti-aliasing and unhinted metrics: text keeps its shape and width
  // at every scale of the editor; slight hinting keeps small sizes crisp.
  mFontOptions = cairo_font_options_create();
  cairo_font_options_set_antialias(mFontOptions, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(mFontOptions, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(mFontOptions, CAIRO_HINT_METRICS_OFF);
}

IGraphicsCairo::~IGraphicsCairo()
{
  // mContext and mSurface may still be null here (no frame open, or no ResizeSurface yet); the
  // measuring objects and font options come from the constructor.
  if (mContext)
    cairo_destroy(mContext);
  if (mSurface)
    cairo_surface_destroy(mSurface);
  cairo_destroy(mMeasureContext);
  cairo_surface_destroy(mMeasureSurface);
  cairo_font_options_destroy(mFontOptions);
}

// --- Surface and frames ---

void IGraphicsCairo::ResizeSurface(int pixelWidth, int pixelHeight)
{
  // Each side is clamped to 1..kMaxImageSide, so a zero-sized or huge window still gets a surface.
  // An unchanged size keeps the existing surface and its pixels.
  pixelWidth = std::clamp(pixelWidth, 1, kMaxImageSide);
  pixelHeight = std::clamp(pixelHeight, 1, kMaxImageSide);
  if (mSurface && pixelWidth == mWidth && pixelHeight == mHeight)
    return;
  // An open context refers to the old surface, so it is dropped before that surface is.
  if (mContext)
  {
    cairo_destroy(mContext);
    mContext = nullptr;
  }
  if (mSurface)
    cairo_surface_destroy(mSurface);
  // Opaque: the background covers the whole window.
  mSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelWidth, pixelHeight);
  mWidth = pixelWidth;
  mHeight = pixelHeight;
}

void IGraphicsCairo::BeginFrame(float pixelScale)
{
  if (!mSurface)
    return;
  // A fresh context per frame: an error state of the last one cannot
  // linger.
  if (mContext)
    cairo_destroy(mContext);
  mContext = cairo_create(mSurface);
  // Drawing coordinates are in points: with pixelScale 2, a 10-point line covers 20 surface
  // pixels.
  cairo_scale(mContext, pixelScale, pixelScale);
  cairo_set_font_options(mContext, mFontOptions);
}

void IGraphicsCairo::EndFrame()
{
  if (!mContext)
    return;
  cairo_destroy(mContext);
  mContext = nullptr;
  // The flush comes after the context is gone, so whoever reads the surface memory next sees the
  // finished frame.
  cairo_surface_flush(mSurface);
}

void IGraphicsCairo::SetClip(const IRECT& r)
{
  if (!mContext)
    return;
  // Replaces any earlier clip rather than narrowing it. cairo_new_path drops any pending path, so
  // the clip is the rectangle alone.
  cairo_reset_clip(mContext);
  cairo_new_path(mContext);
  Rectangle(mContext, r);
  cairo_clip(mContext);
}

void IGraphicsCairo::ResetClip()
{
  if (mContext)
    cairo_reset_clip(mContext);
}

// --- Primitives ---

void IGraphicsCairo::SetColor(const IColor& color, float weight)
{
  // weight scales the colour's own alpha: alpha 255 at weight 0.5 draws at half opacity.
  cairo_set_source_rgba(mContext, color.R / 255., color.G / 255., color.B / 255., color.A / 255. * weight);
}

void IGraphicsCairo::DrawBitmap(const APIBitmap& bitmap, const IRECT& dest, float srcX, float srcY, float weight)
{
  const auto* image = dynamic_cast<const CairoBitmap*>(&bitmap);
  if (!mContext || !image || dest.Degenerate() || weight <= 0.f)
    return;
  // The part of the image that lands in dest, in whole image pixels. Drawn
  // from a sub-surface padded at its edges, so that scaling never blends in
  // the neighbouring frame of a film strip.
  const double scale = image->Scale();
  // With scale 2, a 40 x 20 point dest and srcX 40, the part starts at image pixel 80 and is 80 x
  // 40 pixels, cut short where the image ends. A start outside the image returns without drawing.
  const double x = std::round(srcX * scale);
  const double y = std::round(srcY * scale);
  const double w = std::min(std::round(dest.W() * scale), image->PixelWidth() - x);
  const double h = std::min(std::round(dest.H() * scale), image->PixelHeight() - y);
  if (x < 0. || y < 0. || w <= 0. || h <= 0.)
    return;
  cairo_surface_t* part = cairo_surface_create_for_rectangle(image->Surface(), x, y, w, h);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_matrix_t toImage;
  // Maps user space to the part's pixels: point (dest.L, dest.T) lands on pixel (0, 0), and each
  // point spans scale pixels.
  cairo_matrix_init(&toImage, scale, 0., 0., scale, -dest.L * scale, -dest.T * scale);
  cairo_pattern_set_matrix(pattern, &toImage);

  cairo_save(mContext);
  cairo_set_source(mContext, pattern);
  // The rectangle uses the clipped w and h, converted back to points, so nothing is drawn past the
  // image's edge even when dest is larger.
  cairo_rectangle(mContext, dest.L, dest.T, w / scale, h / scale);
  // fill has no opacity of its own, so a partial weight clips to the rectangle and paints with
  // alpha instead.
  if (weight >= 1.f)
    cairo_fill(mContext);
  else
  {
    cairo_clip(mContext);
    cairo_paint_with_alpha(mContext, weight);
  }
  // Undoes the source and the clip, leaving the context as the caller had it.
  cairo_restore(mContext);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(part);
}

void IGraphicsCairo::FillRect(const IColor& color, const IRECT& r, float weight)
{
  if (!mContext)
    return;
  SetColor(color, weight);
  Rectangle(mContext, r);
  cairo_fill(mContext);
}

void IGraphicsCairo::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                                  float weight)
{
  if (!mContext)
    return;
  SetColor(color, weight);
  cairo_move_to(mContext, x1, y1);
  cairo_line_to(mContext, x2, y2);
  cairo_line_to(mContext, x3, y3);
  cairo_close_path(mContext);
  cairo_fill(mContext);
}

void IGraphicsCairo::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                              float weight)
{
  if (!mContext)
    return;
  SetColor(color, weight);
  cairo_set_line_width(mContext, thickness);
  cairo_move_to(mContext, x1, y1);
  cairo_line_to(mContext, x2, y2);
  cairo_stroke(mContext);
}

void IGraphicsCairo::DrawArc(const IColor& color, float cx, float cy, float r, float fromDeg, float toDeg,
                             float thickness, float weight)
{
  if (!mContext)
    return;
  SetColor(color, weight);
  cairo_set_line_width(mContext, thickness);
  // A new sub-path keeps the arc from being joined to an earlier current point. For example,
  // fromDeg 0 and toDeg 90 run from 12 to 3 o'clock, which is Cairo's -pi/2 to 0.
  cairo_new_sub_path(mContext);
  // Cairo's angle 0 is 3 o'clock; ours is 12 o'clock, both clockwise.
  cairo_arc(mContext, cx, cy, r, (fromDeg - 90.) * kPi / 180., (toDeg - 90.) * kPi / 180.);
  cairo_stroke(mContext);
}

void IGraphicsCairo::FillCircle(const IColor& color, float cx, float cy, float r, float weight)
{
  if (!mContext)
    return;
  SetColor(color, weight);
  cairo_new_sub_path(mContext);
  cairo_arc(mContext, cx, cy, r, 0., 2. * kPi);
  cairo_fill(mContext);
}

// --- Text ---

IRECT IGraphicsCairo::LayoutText(cairo_t* cr, const APIFont& font, const IText& text, const char* str,
                                 const IRECT& r, double& baseline)
{
  // Face, size and options are set on cr on every call, because one context serves many fonts. The
  // width is the advance, not the ink extents, and the height is ascent plus descent, so every
  // string in one font gets the same box height.
  cairo_set_font_face(cr, static_cast<const CairoFont&>(font).Face());
  cairo_set_font_size(cr, text.mSize);
  cairo_set_font_options(cr, mFontOptions);
  cairo_text_extents_t glyphs;
  cairo_text_extents(cr, str, &glyphs);
  cairo_font_extents_t metrics;
  cairo_font_extents(cr, &metrics);
  const float w = static_cast<float>(glyphs.x_advance);
  const float h = static_cast<float>(metrics.ascent + metrics.descent);
  // Near puts the box at r.L, far ends it at r.R, and otherwise its centre goes to r.MW(). For
  // example, r.R = 100 and w = 40 aligned far gives x = 60. Vertical alignment works the same way
  // with r.T, r.B and r.MH().
  const float x = text.mAlign == EAlign::Near ? r.L : text.mAlign == EAlign::Far ? r.R - w : r.MW() - 0.5f * w;
  const float top = text.mVAlign == EVAlign::Top ? r.T : text.mVAlign == EVAlign::Bottom ? r.B - h : r.MH() - 0.5f * h;
  // The baseline sits one ascent below the box's top; that is the y at which cairo_show_text
  // starts.
  baseline = top + metrics.ascent;
  return IRECT(x, top, x + w, top + h);
}

void IGraphicsCairo::DrawText(const APIFont& font, const IText& text, const char* str, const IRECT& r, float weight)
{
  // Only a CairoFont can be drawn; any other APIFont draws nothing.
  if (!mContext || !dynamic_cast<const CairoFont*>(&font))
    return;
  const std::string utf8 = ValidUTF8(str);
  cairo_save(mContext);
  // The rotation turns about (r.MW(), r.MH()); save and restore keep it from reaching later
  // drawing.
  if (text.mAngle != 0.f)
  {
    cairo_translate(mContext, r.MW(), r.MH());
    cairo_rotate(mContext, text.mAngle * kPi / 180.);
    cairo_translate(mContext, -r.MW(), -r.MH());
  }
  double baseline = 0.;
  // Layout runs after the rotation, so the box is placed in the rotated space.
  const IRECT box = LayoutText(mContext, font, text, utf8.c_str(), r, baseline);
  SetColor(text.mFGColor, weight);
  cairo_move_to(mContext, box.L, baseline);
  cairo_show_text(mContext, utf8.c_str());
  cairo_restore(mContext);
}

float IGraphicsCairo::MeasureText(const APIFont& font, const IText& text, const char* str, IRECT& r)
{
  if (!dynamic_cast<const CairoFont*>(&font))
    return 0.f;
  const std::string utf8 = ValidUTF8(str);
  double baseline = 0.;
  // The measuring context lets text be measured when no frame is open. r is replaced by the
  // laid-out box, and its width is returned.
  r = LayoutText(mMeasureContext, font, text, utf8.c_str(), r, baseline);
  return r.W();
}

// --- Resources ---

std::shared_ptr<APIBitmap> IGraphicsCairo::LoadAPIBitmap(const std::string& path, int scale)
{
  return LoadCairoBitmap(path, scale);
}

std::shared_ptr<APIBitmap> IGraphicsCairo::ScaleAPIBitmap(const APIBitmap& bitmap, int scale)
{
  const auto* image = dynamic_cast<const CairoBitmap*>(&bitmap);
  if (!image || image->Scale() <= 0 || scale <= 0)
    return nullptr;
  // factor is the new scale over the image's own scale. A 101 x 100 image made for scale 2 becomes
  // ceil(50.5) x 50 = 51 x 50 at scale 1; ceil keeps a fractional side from losing a pixel.
  const double factor = static_cast<double>(scale) / image->Scale();
  const int w = static_cast<int>(std::ceil(image->PixelWidth() * factor));
  const int h = static_cast<int>(std::ceil(image->PixelHeight() * factor));
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide)
    return nullptr;
  // Keeps the source's format, so an opaque image stays RGB24 and an image with alpha stays
  // premultiplied ARGB32.
  cairo_surface_t* scaled = cairo_image_surface_create(cairo_image_surface_get_format(image->Surface()), w, h);
  cairo_t* cr = cairo_create(scaled);
  cairo_scale(cr, factor, factor);
  cairo_set_source_surface(cr, image->Surface(), 0., 0.);
  // PAD keeps the filter from fading the edges toward transparency. SOURCE replaces the new
  // surface's pixels rather than blending over them.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  // The status is read before the context is destroyed. If the context or the new surface failed,
  // the surface is freed and null returned.
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  if (!ok || cairo_surface_status(scaled) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(scaled);
    return nullptr;
  }
  return std::make_shared<CairoBitmap>(scaled, scale);
}

std::shared_ptr<APIFont> IGraphicsCairo::LoadAPIFont(const std::string& path)
{
  return LoadCairoFont(path);
}

bool IGraphicsCairo::WriteSurfacePNG(const char* path)
{
  // Fails when there is no surface yet (no ResizeSurface) or no path.
  return mSurface && path && cairo_surface_write_to_png(mSurface, path) == CAIRO_STATUS_SUCCESS;
}
