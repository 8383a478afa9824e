#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "artwork.h"

// The images the build drew into the bundle's resources: sizes, frames,
// what each frame shows, and that drawing them again gives the same bytes.

namespace
{
namespace fs = std::filesystem;

const std::string kResources = KELVA_RESOURCES_PATH;

std::vector<unsigned char> readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Width and height from a JPEG's start-of-frame segment; 0 x 0 when none.
void jpegSize(const std::vector<unsigned char>& d, int& w, int& h)
{
  w = h = 0;
  size_t i = 2;
  while (i + 9 < d.size() && d[i] == 0xff)
  {
    const int marker = d[i + 1];
    const size_t length = static_cast<size_t>(d[i + 2] << 8 | d[i + 3]);
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
    {
      h = d[i + 5] << 8 | d[i + 6];
      w = d[i + 7] << 8 | d[i + 8];
      return;
    }
    i += 2 + length;
  }
}

struct Image
{
  artwork::Surface surface;
  int w = 0, h = 0;

  explicit Image(const std::string& path)
    : surface(cairo_image_surface_create_from_png(path.c_str()))
  {
    if (cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS)
    {
      w = cairo_image_surface_get_width(surface.get());
      h = cairo_image_surface_get_height(surface.get());
    }
  }

  // Premultiplied channels of pixel (x, y).
  void pixel(int x, int y, int& a, int& r, int& g, int& b) const
  {
    const unsigned char* row = cairo_image_surface_get_data(surface.get()) +
                               static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(surface.get());
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    a = p >> 24;
    r = (p >> 16) & 0xff;
    g = (p >> 8) & 0xff;
    b = p & 0xff;
  }
};

// Centroid, relative to the frame's centre, of the pixels a predicate picks
// in frame f of a vertical strip; count 0 when none.
struct Spot
{
  double x = 0, y = 0;
  int count = 0;
};

template <typename Pick>
Spot spot(const Image& img, int frames, int f, Pick pick)
{
  const int fh = img.h / frames;
  Spot s;
  for (int y = 0; y < fh; ++y)
    for (int x = 0; x < img.w; ++x)
    {
      int a, r, g, b;
      img.pixel(x, f * fh + y, a, r, g, b);
      if (pick(a, r, g, b))
      {
        s.x += x - img.w / 2.0;
        s.y += y - fh / 2.0;
        ++s.count;
      }
    }
  if (s.count)
  {
    s.x /= s.count;
    s.y /= s.count;
  }
  return s;
}

// The knob's pointer is the only cream in the strip.
bool cream(int a, int r, int g, int b) { return a > 240 && r > 215 && g > 200 && b > 160; }
// The switch thumb is the only light metal.
bool metal(int a, int r, int g, int b) { return a > 240 && r > 150 && std::abs(r - b) < 20 && std::abs(g - b) < 20; }
} // namespace

TEST(Artwork, EveryImageHasItsDeclaredSizeAtOneAndTwoTimes)
{
  for (const panel::BitmapInfo& b : panel::kBitmaps)
    for (int scale : {1, 2})
    {
      const std::string path = kResources + "/" + artwork::scaledName(b.name, scale);
      SCOPED_TRACE(path);
      int w = 0, h = 0;
      if (std::string(b.name).ends_with(".jpg"))
        jpegSize(readFile(path), w, h);
      else
      {
        const Image img(path);
        w = img.w;
        h = img.h;
      }
      EXPECT_EQ(w, b.frameW * scale);
      EXPECT_EQ(h, b.frameH * b.frames * scale);
    }
  EXPECT_TRUE(fs::is_regular_file(kResources + "/" + panel::kFontFile));
}

// A strip whose frames came out in the wrong order turns a knob backwards
// or shows a switch in the wrong state.
TEST(Artwork, FilmStripsShowTheirStatesInOrder)
{
  for (int scale : {1, 2})
  {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const Image knob(kResources + "/" + artwork::scaledName("knob.png", scale));
    ASSERT_GT(knob.h, 0);
    const Spot min = spot(knob, 65, 0, cream), mid = spot(knob, 65, 32, cream),
               max = spot(knob, 65, 64, cream);
    ASSERT_GT(min.count, 0);
    ASSERT_GT(mid.count, 0);
    ASSERT_GT(max.count, 0);
    // Minimum at the lower left, centre straight up, maximum at the lower right.
    EXPECT_LT(min.x, -2 * scale);
    EXPECT_GT(min.y, 2 * scale);
    EXPECT_NEAR(mid.x, 0, 1.0 * scale);
    EXPECT_LT(mid.y, -5 * scale);
    EXPECT_GT(max.x, 2 * scale);
    EXPECT_GT(max.y, 2 * scale);
    // Each frame turns the pointer a little further clockwise.
    double last = -10;
    for (int f = 0; f < 65; ++f)
    {
      const Spot s = spot(knob, 65, f, cream);
      const double angle = std::atan2(s.x, -s.y);
      EXPECT_GT(angle, last) << "frame " << f + 1;
      last = angle;
    }

    const Image toggle(kResources + "/" + artwork::scaledName("switch.png", scale));
    EXPECT_LT(spot(toggle, 2, 1, metal).y, spot(toggle, 2, 0, metal).y) << "on is up";

    const Image selector(kResources + "/" + artwork::scaledName("switch3.png", scale));
    const double top = spot(selector, 3, 0, metal).y, middle = spot(selector, 3, 1, metal).y,
                 bottom = spot(selector, 3, 2, metal).y;
    // The thumb's lit upper half weighs more: near, not at, each third.
    const double third = selector.h / 9.0;
    EXPECT_NEAR(top, -third, third / 4);
    EXPECT_NEAR(middle, 0, third / 4);
    EXPECT_NEAR(bottom, third, third / 4);
  }
}

// Taped over, the GOD switch keeps its name readable below the tape.
TEST(Artwork, TapeLeavesTheGodSwitchNamed)
{
  const artwork::Fonts fonts(KELVA_ROBOTO_DIR);
  const artwork::Markings marks = artwork::panelMarkings(fonts);
  const panel::Control& tape = panel::kControls[8];
  const panel::Control& god = panel::kControls[9];
  ASSERT_EQ(tape.kind, panel::Kind::kDuctTape);
  for (int scale : {1, 2})
  {
    const Image img(kResources + "/" + artwork::scaledName("duct_tape.png", scale));
    ASSERT_GT(img.w, 0);
    int named = 0;
    for (const artwork::TextMark& t : marks.texts)
    {
      if (t.role != artwork::TextMark::Role::kLabel || t.text != god.label)
        continue;
      ++named;
      int covered = 0;
      for (int y = static_cast<int>((t.ink.T - tape.rect.T) * scale); y < (t.ink.B - tape.rect.T) * scale; ++y)
        for (int x = static_cast<int>((t.ink.L - tape.rect.L) * scale); x < (t.ink.R - tape.rect.L) * scale; ++x)
        {
          int a, r, g, b;
          if (x >= 0 && y >= 0 && x < img.w && y < img.h)
          {
            img.pixel(x, y, a, r, g, b);
            covered += a > 64;
          }
        }
      EXPECT_EQ(covered, 0) << "scale " << scale;
    }
    EXPECT_EQ(named, 1);
  }
}

// The artwork is part of the build: the same table and fonts must give the
// same files, byte for byte, and the bundle must hold what the table gives
// today.
TEST(Artwork, DrawingAgainGivesTheSameBytes)
{
  std::string dir = (fs::temp_directory_path() / "kelva-artwork-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string command = std::string(KELVA_ARTWORK_TOOL) + " " + KELVA_ROBOTO_DIR + " " + dir;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const panel::BitmapInfo& b : panel::kBitmaps)
    for (int scale : {1, 2})
    {
      const std::string name = artwork::scaledName(b.name, scale);
      const std::vector<unsigned char> fresh = readFile(dir + "/" + name);
      EXPECT_FALSE(fresh.empty()) << name;
      EXPECT_TRUE(fresh == readFile(kResources + "/" + name)) << name;
    }
  fs::remove_all(dir);
}
