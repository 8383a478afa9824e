#include "CairoFont.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <cstdio>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <mutex>

namespace
{
// FreeType's library object is not thread-safe for creating and freeing
// faces; every editor of the process shares this one.
std::mutex& FreeTypeMutex()
{
  static std::mutex mutex;
  return mutex;
}

// Created on first use and kept for the life of the process: Cairo may free
// a face from its own caches at any later time, and that needs the library.
FT_Library FreeType()
{
  static FT_Library library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

void DoneFace(void* face)
{
  std::lock_guard<std::mutex> lock(FreeTypeMutex());
  FT_Done_Face(static_cast<FT_Face>(face));
}

// True when the face renders text without putting Cairo in an error state: a
// damaged file must fail here, not in the middle of a frame.
bool Renders(cairo_font_face_t* face)
{
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, 12., 12.);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &size, &identity, options);
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(scaled, "Ag 0.9", &extents);
  const bool ok = cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS && extents.x_advance > 0.;
  cairo_scaled_font_destroy(scaled);
  cairo_font_options_destroy(options);
  return ok;
}
} // namespace

CairoFont::~CairoFont()
{
  cairo_font_face_destroy(mFace);
}

std::shared_ptr<CairoFont> LoadCairoFont(const std::string& path)
{
  static const cairo_user_data_key_t kFaceKey{};
  FT_Face ftFace = nullptr;
  {
    std::lock_guard<std::mutex> lock(FreeTypeMutex());
    if (!FreeType() || FT_New_Face(FreeType(), path.c_str(), 0, &ftFace) != 0)
    {
      fprintf(stderr, "Cannot load font \"%s\": not a font file FreeType can read\n", path.c_str());
      return nullptr;
    }
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
  // The FreeType face lives as long as Cairo's face, however long Cairo
  // keeps that.
  if (cairo_font_face_set_user_data(face, &kFaceKey, ftFace, DoneFace) != CAIRO_STATUS_SUCCESS)
  {
    cairo_font_face_destroy(face);
    DoneFace(ftFace);
    fprintf(stderr, "Cannot load font \"%s\": out of memory\n", path.c_str());
    return nullptr;
  }
  if (!Renders(face))
  {
    cairo_font_face_destroy(face);
    fprintf(stderr, "Cannot load font \"%s\": its glyphs cannot be rendered\n", path.c_str());
    return nullptr;
  }
  return std::make_shared<CairoFont>(face);
}
