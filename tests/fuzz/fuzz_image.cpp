// Hands arbitrary bytes to the image decoder as an image file would bring
// them: damaged or hostile PNG and JPEG data must neither crash, nor leak,
// nor make a bitmap of impossible size, and whatever decodes must draw (cut
// as a film-strip frame, scaled) and rescale for another screen.

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "CairoImage.h"
#include "IGraphicsCairo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static IGraphicsCairo drawing;
  std::string error;
  cairo_surface_t* surface = DecodeImage(data, size, error);
  if (!surface)
  {
    if (error.empty())
      abort();
    return 0;
  }
  const auto image = std::make_shared<CairoBitmap>(surface, 1);
  const int w = image->PixelWidth();
  const int h = image->PixelHeight();
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide || int64_t{w} * h > kMaxImagePixels)
    abort();

  // The second half, as the second frame of a two-frame strip, into a
  // window at two pixels per unit.
  drawing.ResizeSurface(64, 64);
  drawing.BeginFrame(2.f);
  drawing.SetClip(IRECT(0.f, 0.f, 32.f, 32.f));
  drawing.DrawBitmap(*image, IRECT(1.f, 1.f, 1.f + w, 1.f + h / 2.f), 0.f, h / 2.f, 0.75f);
  drawing.ResetClip();
  drawing.EndFrame();

  // Rescaling makes twice the pixels; keep it to small images for speed.
  if (int64_t{w} * h <= 256 * 256)
  {
    const auto scaled = drawing.ScaleAPIBitmap(*image, 2);
    if (!scaled || scaled->PixelWidth() != 2 * w || scaled->PixelHeight() != 2 * h)
      abort();
  }
  return 0;
}
