/*
 * Builds a bitmap over a shared image with at least one frame; the width and height are set only
 * when the image exists and has a positive scale.
 */
#include "IBitmap.h"

#include <algorithm>

IBitmap::IBitmap(std::shared_ptr<const APIBitmap> image, int nFrames, bool framesAreHorizontal, std::string name)
  : mImage(std::move(image)), mN(std::max(1, nFrames)), mFramesAreHorizontal(framesAreHorizontal),
    mName(std::move(name))
{
  if (mImage && mImage->Scale() > 0)
  {
    mW = mImage->PixelWidth() / mImage->Scale();
    mH = mImage->PixelHeight() / mImage->Scale();
  }
}
