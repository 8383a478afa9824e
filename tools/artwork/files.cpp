/*
 * Writes the panel's bitmaps to disk. writeAll goes through every bitmap in the panel table and
 * renders it at scales 1 and 2 with renderBitmap. It names each file with scaledName and passes
 * the image to writeJpeg or writePng, depending on whether the table name ends in ".jpg". Both
 * writers fill a ".part" file next to the target and rename it only on success; on failure they
 * remove it. writeAll stops at the first failed write and reports the path on stderr.
 */
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>

#include "artwork.h"

namespace artwork
{

std::string scaledName(const char* name, int scale)
{
  std::string n = name;
  if (scale == 1)
    return n;
  const size_t dot = n.rfind('.');
  const std::string stem = dot == std::string::npos ? n : n.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : n.substr(dot);
  return stem + "@" + std::to_string(scale) + "x" + ext;
}

bool writePng(cairo_surface_t* surface, const std::string& path)
{
  // Written beside the target and renamed, so that a build interrupted
  // half-way never leaves a truncated image behind.
  const std::string temp = path + ".part";
  if (cairo_surface_write_to_png(surface, temp.c_str()) != CAIRO_STATUS_SUCCESS)
  {
    std::remove(temp.c_str());
    return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

bool writeJpeg(cairo_surface_t* surface, const std::string& path, int quality)
{
  // Pending drawing must reach the pixel buffer before its bytes are handed to the encoder.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // A surface without pixel data or of zero size gives nothing to encode, so no file is created.
  if (!data || w <= 0 || h <= 0)
    return false;

  tjhandle tj = tjInitCompress();
  if (!tj)
    return false;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // Cairo's ARGB32 is B, G, R, A in memory on this little-endian target.
  const bool encoded = tjCompress2(tj, data, w, stride, h, TJPF_BGRX, &jpeg, &size, TJSAMP_444,
                                   quality, TJFLAG_ACCURATEDCT) == 0;
  // The compressor handle is no longer needed, but the encoded buffer in jpeg stays valid until
  // tjFree.
  tjDestroy(tj);
  bool written = false;
  if (encoded)
  {
    const std::string temp = path + ".part";
    if (FILE* f = std::fopen(temp.c_str(), "wb"))
    {
      written = std::fwrite(jpeg, 1, size, f) == size;
      // The fclose result is checked too, because buffered bytes can fail to reach the file only
      // on close. The rename happens only after both the write and the close succeed.
      written = std::fclose(f) == 0 && written;
      written = written && std::rename(temp.c_str(), path.c_str()) == 0;
      if (!written)
        std::remove(temp.c_str());
    }
  }
  tjFree(jpeg);
  return written;
}

bool writeAll(const Fonts& fonts, const std::string& dir)
{
  for (int i = 0; i < static_cast<int>(panel::Bitmap::kCount); ++i)
  {
    const auto bitmap = static_cast<panel::Bitmap>(i);
    const char* name = panel::info(bitmap).name;
    const size_t length = std::strlen(name);
    // Only names longer than four characters that end exactly in ".jpg" go to the JPEG encoder, at
    // quality 92.
    const bool jpeg = length > 4 && std::strcmp(name + length - 4, ".jpg") == 0;
    for (int scale : {1, 2})
    {
      Surface image = renderBitmap(bitmap, fonts, scale);
      const std::string path = dir + "/" + scaledName(name, scale);
      if (!(jpeg ? writeJpeg(image.get(), path, 92) : writePng(image.get(), path)))
      {
        std::fprintf(stderr, "kelva-artwork: cannot write %s\n", path.c_str());
        return false;
      }
    }
  }
  return true;
}

} // namespace artwork
