// Draws the editor's artwork from the panel table.
//
//   kelva-artwork <roboto-dir> <out-dir>
//       writes back.jpg and every control bitmap, each at 1x and as its
//       "@2x" variant, into out-dir. The same table gives the same bytes.
//   kelva-artwork <roboto-dir> --preview <out-dir>
//       writes the whole editor as hosts show it, for judging the artwork
//       before the editor runs: preview-50.png, preview-75.png,
//       preview-100.png, preview-200.png (the window sizes of the size menu
//       up to 200 %), preview-400.png (1760 x 1024), preview-400@2x.png (the
//       same on a high-density screen) and preview-god.png (GOD mode forced:
//       tape over the switch, the violet lamp).
//
// <roboto-dir> is Debian's Roboto folder (fonts-roboto), the one holding
// RobotoTTF/ and RobotoCondensed-*.ttf.

#include <cstdio>
#include <cstring>
#include <string>

#include "artwork.h"

namespace
{
struct PreviewSize
{
  const char* file;
  double drawScale;
  int width, height;
  int bitmapScale;
};

// Window sizes of the size menu; 200 % draws at the square root of a half.
constexpr PreviewSize kPreviews[] = {
  {"preview-50.png", 0.25, 440, 256, 1},
  {"preview-75.png", 0.375, 660, 384, 1},
  {"preview-100.png", 0.5, 880, 512, 1},
  {"preview-200.png", 0.70710677, 1244, 724, 1},
  {"preview-400.png", 1.0, 1760, 1024, 1},
  {"preview-400@2x.png", 2.0, 3520, 2048, 2},
};

int usage()
{
  std::fprintf(stderr, "usage: kelva-artwork <roboto-dir> [--preview] <out-dir>\n");
  return 2;
}
} // namespace

int main(int argc, char** argv)
{
  const bool preview = argc == 4 && std::strcmp(argv[2], "--preview") == 0;
  if (argc != 3 && !preview)
    return usage();
  const std::string outDir = argv[argc - 1];

  artwork::Fonts fonts(argv[1]);
  if (!fonts.error().empty())
  {
    std::fprintf(stderr, "kelva-artwork: %s\n", fonts.error().c_str());
    return 1;
  }
  if (!preview)
    return artwork::writeAll(fonts, outDir) ? 0 : 1;

  for (const PreviewSize& p : kPreviews)
  {
    artwork::Surface image =
      artwork::renderPreview(fonts, p.drawScale, p.width, p.height, p.bitmapScale, {});
    if (!artwork::writePng(image.get(), outDir + "/" + p.file))
    {
      std::fprintf(stderr, "kelva-artwork: cannot write %s/%s\n", outDir.c_str(), p.file);
      return 1;
    }
  }
  artwork::PreviewOptions god;
  god.forcedGodMode = true;
  artwork::Surface image = artwork::renderPreview(fonts, 1.0, 1760, 1024, 1, god);
  if (!artwork::writePng(image.get(), outDir + "/preview-god.png"))
    return 1;
  return 0;
}
