#pragma once

#include <memory>
#include <string>

#include "IBitmap.h"

typedef struct _cairo_font_face cairo_font_face_t;

// A font file loaded through FreeType, as a Cairo font face.
class CairoFont : public APIFont
{
public:
  // Adopts the face.
  explicit CairoFont(cairo_font_face_t* face) : mFace(face) {}
  ~CairoFont() override;
  cairo_font_face_t* Face() const { return mFace; }

private:
  cairo_font_face_t* mFace;
};

// Loads a TrueType or OpenType file and checks that its glyphs can be
// rendered; null, with a line on stderr, when it cannot be used.
std::shared_ptr<CairoFont> LoadCairoFont(const std::string& path);
