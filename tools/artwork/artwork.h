#pragma once

// The panel's artwork, drawn with Cairo from the panel table
// (sources/kelva.panel.h): the background with its sections, scales and
// labels, every control bitmap, and a preview of the whole editor.
//
// Everything is drawn in editor units and rendered at an integer pixel
// scale: 1 for "name.png", 2 for "name@2x.png".

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "kelva.panel.h"

namespace artwork
{

struct SurfaceDeleter
{
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter
{
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// The Roboto faces the artwork is lettered in. Only the regular face ships
// in the bundle (the editor draws its run-time texts with it); the others
// are baked into the images.
enum class Face
{
  kRegular,
  kBold,
  kBlack,
  kCondensed,
  kCondensedBold,
  kCount
};

// Loads the faces from Debian's Roboto folder (the one holding
// RobotoTTF/Roboto-Regular.ttf and RobotoCondensed-*.ttf).
class Fonts
{
public:
  explicit Fonts(const std::string& robotoDir);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Empty when every face loaded; else what was missing.
  const std::string& error() const { return mError; }
  cairo_font_face_t* face(Face f) const { return mFaces[static_cast<int>(f)]; }
  // Where the regular face was found, for copying into the bundle.
  const std::string& regularPath() const { return mRegularPath; }

private:
  cairo_font_face_t* mFaces[static_cast<int>(Face::kCount)] = {};
  std::string mError;
  std::string mRegularPath;
};

struct Rgba
{
  double r, g, b, a = 1;
};

// A text on the background, placed and measured.
struct TextMark
{
  enum class Role
  {
    kHeader,  // the name plate and the program strip's caption
    kTitle,   // a section's title, in the order of panel::kSections
    kLabel,   // a control's name
    kState,   // a switch state's display text
  };

  Role role;
  std::string text;
  Face face;
  double size;      // em size in units
  double tracking;  // extra advance after each character, in units
  bool centred;     // about x; otherwise x is the left edge
  double x, y;      // y: the centre line of the capitals
  Rgba colour;
  panel::Rect ink;  // what the glyphs cover
  int owner;        // index into panel::kControls, or -1
};

// A scale or groove drawn on the background for a control.
struct ScaleMark
{
  panel::Rect extent;
  int owner;
};

struct Markings
{
  std::vector<TextMark> texts;
  std::vector<ScaleMark> scales;
};

// Every label, state text, title and caption, and every control's scale,
// as the background draws them.
Markings panelMarkings(const Fonts& fonts);

// The background, kWidth x kHeight units at the given pixel scale.
Surface renderBackground(const Fonts& fonts, int scale);
// One bitmap's film strip (frames stacked vertically) at the pixel scale.
Surface renderBitmap(panel::Bitmap bitmap, const Fonts& fonts, int scale);

// File name of a bitmap at a pixel scale: "knob.png", "knob@2x.png".
std::string scaledName(const char* name, int scale);

bool writePng(cairo_surface_t* surface, const std::string& path);
// Baseline JPEG, 4:4:4 so that thin lettering keeps its colour.
bool writeJpeg(cairo_surface_t* surface, const std::string& path, int quality);

// Writes every bitmap at 1x and 2x into dir. Returns false, with a message
// on stderr, when a file could not be written.
bool writeAll(const Fonts& fonts, const std::string& dir);

// What the preview shows besides the controls' values.
struct PreviewOptions
{
  bool forcedGodMode = false;  // duct tape on, GOD switch hidden
  bool lfoLit = true;          // the modulation lamp lit
  std::string programName = "Kelva Strings";
};

// The whole editor as a host would show it: background and every control's
// bitmap at its value, plus the run-time texts, drawn at a draw scale into a
// window of the given size, from bitmaps of the given pixel scale.
Surface renderPreview(const Fonts& fonts, double drawScale, int width, int height,
                      int bitmapScale, const PreviewOptions& options);

} // namespace artwork
