/*
 * Turns PNG or JPEG bytes into Cairo image surfaces that a CairoBitmap then adopts.
 * LoadCairoBitmap reads a whole file into memory, and DecodeImage picks a decoder by the leading
 * bytes. Each decoder checks the declared size with SizeAcceptable before NewSurface allocates
 * pixels, then writes straight into the surface's memory. PNG is read through libpng's simplified
 * API as BGRA and premultiplied afterwards when it has alpha; JPEG is read through TurboJPEG as
 * BGRX into an RGB24 surface. Every failure path frees what it made and leaves a reason in the
 * error string, which LoadCairoBitmap prints.
 */
#include "CairoImage.h"

#include <bit>
#include <cairo.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <png.h>
#include <turbojpeg.h>
#include <vector>

// Cairo's 32-bit pixels are native-endian words: bytes B, G, R, A here.
static_assert(std::endian::native == std::endian::little);

namespace
{
// Refuses a side that is not positive or is over kMaxImageSide, and an area over kMaxImagePixels.
// The area is taken in 64 bits, so 32767 x 32767 (about 1.07 billion pixels) is compared without
// int overflow and refused.
bool SizeAcceptable(int width, int height, std::string& error)
{
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
      int64_t{width} * height > kMaxImagePixels)
  {
    error = "image size " + std::to_string(width) + " x " + std::to_string(height) + " out of range";
    return false;
  }
  return true;
}

// Cairo reports a failed allocation through the surface's status, not through null, so the status
// is checked and the error surface destroyed. The flush comes before the callers' direct writes to
// pixel memory, which they close with cairo_surface_mark_dirty.
cairo_surface_t* NewSurface(cairo_format_t format, int width, int height, std::string& error)
{
  cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
  {
    error = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  return surface;
}

cairo_surface_t* DecodePNG(const uint8_t* data, size_t size, std::string& error)
{
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  // Only the header is read here, so the size is checked before any pixel buffer exists.
  if (!png_image_begin_read_from_memory(&image, data, size))
  {
    error = image.message;
    png_image_free(&image);
    return nullptr;
  }
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  // The unsigned width is compared before its int cast is relied on. When that comparison alone
  // refuses the image, the short-circuit skips SizeAcceptable and leaves error empty, hence the
  // fallback message.
  if (image.width > static_cast<png_uint_32>(kMaxImageSide) || !SizeAcceptable(width, height, error))
  {
    if (error.empty())
      error = "image too large";
    png_image_free(&image);
    return nullptr;
  }
  // Alpha is taken from the file's own format before the format is overwritten with the layout
  // libpng must produce. An opaque image gets an RGB24 surface, whose fourth byte Cairo ignores.
  const bool alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
  image.format = PNG_FORMAT_BGRA;
  cairo_surface_t* surface = NewSurface(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height, error);
  if (!surface)
  {
    png_image_free(&image);
    return nullptr;
  }
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // For 8-bit samples the row stride in samples equals the one in bytes.
  if (!png_image_finish_read(&image, nullptr, pixels, stride, nullptr))
  {
    error = image.message;
    png_image_free(&image);
    cairo_surface_destroy(surface);
    return nullptr;
  }
  if (alpha)
  {
    // Cairo works on premultiplied colour.
    for (int y = 0; y < height; ++y)
    {
      uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * stride;
      for (int x = 0; x < width; ++x, p += 4)
      {
        const unsigned a = p[3];
        if (a == 255)
          continue;
        // Each channel becomes c * a / 255 rounded to nearest by the added 127. For example, c =
        // 200 and a = 128 gives (25600 + 127) / 255 = 100. Opaque pixels were skipped above.
        for (int c = 0; c < 3; ++c)
          p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
      }
    }
  }
  // Tells Cairo that its pixels were changed through the data pointer.
  cairo_surface_mark_dirty(surface);
  return surface;
}

cairo_surface_t* DecodeJPEG(const uint8_t* data, size_t size, std::string& error)
{
  tjhandle decoder = tjInitDecompress();
  if (!decoder)
  {
    error = "no JPEG decoder";
    return nullptr;
  }
  cairo_surface_t* surface = nullptr;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // Any warning counts as damage: a truncated or corrupt file is refused
  // rather than shown half grey. Progressive scans are limited, so a hostile
  // file cannot make decoding take minutes.
  const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
  // TurboJPEG takes the size as unsigned long, so a size over 32 bits is refused rather than
  // truncated. The header supplies the size that SizeAcceptable checks. surface is assigned inside
  // the condition, so it stays null when the size or the allocation fails, and error already holds
  // the reason.
  if (size > static_cast<size_t>(0xFFFFFFFFu) ||
      tjDecompressHeader3(decoder, data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                          &colorspace) != 0)
    error = tjGetErrorStr2(decoder);
  else if (SizeAcceptable(width, height, error) &&
           (surface = NewSurface(CAIRO_FORMAT_RGB24, width, height, error)) != nullptr)
  {
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Decodes straight into the surface, with its stride as the pitch; BGRX matches the byte order
    // of an RGB24 pixel on this little-endian target.
    if (tjDecompress2(decoder, data, static_cast<unsigned long>(size), pixels, width, stride, height, TJPF_BGRX,
                      flags) != 0)
    {
      error = tjGetErrorStr2(decoder);
      cairo_surface_destroy(surface);
      surface = nullptr;
    }
    else
      cairo_surface_mark_dirty(surface);
  }
  // Every branch falls through to here, so the decoder is released on success and on failure
  // alike.
  tjDestroy(decoder);
  return surface;
}
} // namespace

CairoBitmap::CairoBitmap(cairo_surface_t* surface, int scale)
  : APIBitmap(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), scale),
    mSurface(surface)
{
}

CairoBitmap::~CairoBitmap()
{
  cairo_surface_destroy(mSurface);
}

cairo_surface_t* DecodeImage(const uint8_t* data, size_t size, std::string& error)
{
  static const uint8_t kPNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // A null buffer, or one shorter than a signature, falls through to the error rather than being
  // read past its end.
  if (data && size >= sizeof(kPNG) && std::memcmp(data, kPNG, sizeof(kPNG)) == 0)
    return DecodePNG(data, size, error);
  if (data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
    return DecodeJPEG(data, size, error);
  error = "neither PNG nor JPEG data";
  return nullptr;
}

std::shared_ptr<CairoBitmap> LoadCairoBitmap(const std::string& path, int scale)
{
  std::string error;
  // Opening at the end lets tellg give the file size, which is checked against kMaxImageFileBytes
  // before the buffer is allocated. seekg(0) then rewinds for one whole read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in)
    error = "cannot read the file";
  else if (static_cast<size_t>(in.tellg()) > kMaxImageFileBytes)
    error = "file too large";
  else
  {
    std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
      error = "cannot read the file";
    else if (cairo_surface_t* surface = DecodeImage(bytes.data(), bytes.size(), error))
      return std::make_shared<CairoBitmap>(surface, scale);
  }
  // Reached on every failure, including a decoder's, whose message is already in error.
  fprintf(stderr, "Cannot load image \"%s\": %s\n", path.c_str(), error.c_str());
  return nullptr;
}
