#pragma once

#include <memory>
#include <string>

#include "IBitmap.h"
#include "IGraphicsStructs.h"

// What the graphics context asks of a drawing back end: a surface of device
// pixels, drawn in frames, with every primitive given in editor units and
// mapped to pixels by the frame's pixel scale (draw scale x screen scale).
// The back end never knows what it draws for. Main thread.
class IGraphicsDrawing
{
public:
  virtual ~IGraphicsDrawing() = default;

  // --- Surface and frames ---

  // Makes the surface pixelWidth x pixelHeight pixels; its contents are
  // undefined until the next full frame.
  virtual void ResizeSurface(int pixelWidth, int pixelHeight) = 0;
  virtual void BeginFrame(float pixelScale) = 0;
  virtual void EndFrame() = 0;
  // Limits the following drawing to `r`, replacing any previous clip.
  virtual void SetClip(const IRECT& r) = 0;
  virtual void ResetClip() = 0;

  // --- Primitives; weight is the opacity of the blend, 0 to 1 ---

  // Draws the part of `bitmap` that starts (srcX, srcY) units into it, the
  // size of `dest`, into `dest`.
  virtual void DrawBitmap(const APIBitmap& bitmap, const IRECT& dest, float srcX, float srcY, float weight) = 0;
  virtual void FillRect(const IColor& color, const IRECT& r, float weight) = 0;
  virtual void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                            float weight) = 0;
  virtual void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                        float weight) = 0;
  // Angles in degrees clockwise from 12 o'clock.
  virtual void DrawArc(const IColor& color, float cx, float cy, float r, float fromDeg, float toDeg,
                       float thickness, float weight) = 0;
  virtual void FillCircle(const IColor& color, float cx, float cy, float r, float weight) = 0;
  // Draws UTF-8 text (invalid sequences are shown as "?") aligned in `r` as
  // the style says.
  virtual void DrawText(const APIFont& font, const IText& text, const char* str, const IRECT& r, float weight) = 0;
  // Sets `r` to the box the text would cover when drawn aligned in `r`;
  // returns its width.
  virtual float MeasureText(const APIFont& font, const IText& text, const char* str, IRECT& r) = 0;

  // --- Resources ---

  // Decodes the image file at `path` (PNG or JPEG, told apart by their
  // content) as made for `scale`; null, with a line on stderr, when the file
  // cannot be read or decoded.
  virtual std::shared_ptr<APIBitmap> LoadAPIBitmap(const std::string& path, int scale) = 0;
  // A copy of `bitmap` redrawn for `scale`: the same size in editor units,
  // its pixel size rounded up.
  virtual std::shared_ptr<APIBitmap> ScaleAPIBitmap(const APIBitmap& bitmap, int scale) = 0;
  // Loads a TrueType or OpenType font file; null, with a line on stderr,
  // when it cannot be used.
  virtual std::shared_ptr<APIFont> LoadAPIFont(const std::string& path) = 0;

  // Writes the surface as it is to a PNG file; false when that fails.
  virtual bool WriteSurfacePNG(const char* path) = 0;
};
