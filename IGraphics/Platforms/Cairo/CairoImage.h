#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "IBitmap.h"

typedef struct _cairo_surface cairo_surface_t;

// A decoded image: a Cairo image surface, premultiplied ARGB, or RGB for an
// image without transparency (faster to draw).
class CairoBitmap : public APIBitmap
{
public:
  // Adopts the surface.
  CairoBitmap(cairo_surface_t* surface, int scale);
  ~CairoBitmap() override;
  cairo_surface_t* Surface() const { return mSurface; }

private:
  cairo_surface_t* mSurface;
};

// Images beyond these are refused before a pixel is decoded: no artwork comes
// near them, and a damaged header must not make us allocate gigabytes.
inline constexpr int kMaxImageSide = 32767;   // Cairo's own limit
inline constexpr int64_t kMaxImagePixels = int64_t{32} * 1024 * 1024;
inline constexpr size_t kMaxImageFileBytes = size_t{64} * 1024 * 1024;

// Decodes PNG or JPEG bytes, told apart by their signature, into a new
// image surface; null, with the reason in `error`, when they are neither or
// are damaged.
cairo_surface_t* DecodeImage(const uint8_t* data, size_t size, std::string& error);

// Reads and decodes the file at `path` as an image made for `scale`; null,
// with a line on stderr naming the file and the reason, when that fails.
std::shared_ptr<CairoBitmap> LoadCairoBitmap(const std::string& path, int scale);
