#pragma once

#include <memory>
#include <string>

// A decoded image as the drawing back end holds it: its size in pixels and
// the screen scale (1, 2 or 3) it was made for. Shared through the
// process-wide bitmap cache; never changed once made.
class APIBitmap
{
public:
  APIBitmap(int pixelWidth, int pixelHeight, int scale)
    : mPixelWidth(pixelWidth), mPixelHeight(pixelHeight), mScale(scale)
  {
  }
  virtual ~APIBitmap() = default;
  APIBitmap(const APIBitmap&) = delete;
  APIBitmap& operator=(const APIBitmap&) = delete;

  int PixelWidth() const { return mPixelWidth; }
  int PixelHeight() const { return mPixelHeight; }
  int Scale() const { return mScale; }

private:
  int mPixelWidth;
  int mPixelHeight;
  int mScale;
};

// A font as the drawing back end holds it, shared through the process-wide
// font cache.
class APIFont
{
public:
  virtual ~APIFont() = default;
};

// A bitmap as controls use it: the shared image, cut into N frames stacked
// vertically (or laid out horizontally). Sizes are editor units: pixels
// divided by the image's scale, truncated. An empty bitmap (no image) has
// size 0 and draws nothing.
class IBitmap
{
public:
  IBitmap() = default;
  IBitmap(std::shared_ptr<const APIBitmap> image, int nFrames, bool framesAreHorizontal, std::string name);

  bool IsValid() const { return mImage != nullptr; }
  const APIBitmap* GetAPIBitmap() const { return mImage.get(); }
  const std::shared_ptr<const APIBitmap>& GetSharedAPIBitmap() const { return mImage; }

  int W() const { return mW; }
  int H() const { return mH; }
  // One frame's size.
  int FW() const { return mFramesAreHorizontal ? mW / mN : mW; }
  int FH() const { return mFramesAreHorizontal ? mH : mH / mN; }
  int N() const { return mN; }
  bool GetFramesAreHorizontal() const { return mFramesAreHorizontal; }
  int GetScale() const { return mImage ? mImage->Scale() : 0; }
  const std::string& GetResourceName() const { return mName; }

private:
  std::shared_ptr<const APIBitmap> mImage;
  int mW = 0;
  int mH = 0;
  int mN = 1;
  bool mFramesAreHorizontal = false;
  std::string mName;
};
