#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include "artwork.h"

namespace artwork
{

namespace
{
// Debian keeps the Roboto family in one folder and its condensed cut in the
// folder above it.
constexpr const char* kFaceFiles[] = {
  "RobotoTTF/Roboto-Regular.ttf", "RobotoTTF/Roboto-Bold.ttf",
  "RobotoTTF/Roboto-Black.ttf",   "RobotoCondensed-Regular.ttf",
  "RobotoCondensed-Bold.ttf",
};
static_assert(std::size(kFaceFiles) == static_cast<std::size_t>(Face::kCount));

const cairo_user_data_key_t kFaceKey{};

// One FreeType library for the process: Cairo's font caches may keep faces
// past the Fonts that made them, and those faces need their library.
FT_Library library()
{
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return lib;
}

bool exists(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

Fonts::Fonts(const std::string& robotoDir)
{
  FT_Library lib = library();
  if (!lib)
  {
    mError = "FreeType did not start";
    return;
  }
  for (int i = 0; i < static_cast<int>(Face::kCount); ++i)
  {
    const std::string path = robotoDir + "/" + kFaceFiles[i];
    FT_Face ftFace = nullptr;
    if (!exists(path) || FT_New_Face(lib, path.c_str(), 0, &ftFace) != 0)
    {
      mError += (mError.empty() ? "missing font: " : ", ") + path;
      continue;
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    // Cairo may keep the face in its caches after we let go of it; the
    // FreeType face must live exactly as long.
    if (cairo_font_face_set_user_data(face, &kFaceKey, ftFace,
                                      [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); }) !=
        CAIRO_STATUS_SUCCESS)
    {
      cairo_font_face_destroy(face);
      FT_Done_Face(ftFace);
      mError += (mError.empty() ? "unusable font: " : ", ") + path;
      continue;
    }
    mFaces[i] = face;
    if (static_cast<Face>(i) == Face::kRegular)
      mRegularPath = path;
  }
}

Fonts::~Fonts()
{
  for (cairo_font_face_t* face : mFaces)
    if (face)
      cairo_font_face_destroy(face);
}

} // namespace artwork
