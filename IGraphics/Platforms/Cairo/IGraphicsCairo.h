#pragma once

#include "IGraphicsDrawing.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_options cairo_font_options_t;

// The drawing back end on Cairo: frames are drawn onto an off-screen image
// surface (opaque RGB), which a windowed platform copies to its window and
// the headless one writes to PNG files. Images are decoded with libpng and
// libjpeg-turbo, fonts loaded through FreeType. Main thread.
class IGraphicsCairo : public IGraphicsDrawing
{
public:
  IGraphicsCairo();
  ~IGraphicsCairo() override;
  IGraphicsCairo(const IGraphicsCairo&) = delete;
  IGraphicsCairo& operator=(const IGraphicsCairo&) = delete;

  void ResizeSurface(int pixelWidth, int pixelHeight) override;
  void BeginFrame(float pixelScale) override;
  void EndFrame() override;
  void SetClip(const IRECT& r) override;
  void ResetClip() override;

  void DrawBitmap(const APIBitmap& bitmap, const IRECT& dest, float srcX, float srcY, float weight) override;
  void FillRect(const IColor& color, const IRECT& r, float weight) override;
  void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                    float weight) override;
  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                float weight) override;
  void DrawArc(const IColor& color, float cx, float cy, float r, float fromDeg, float toDeg, float thickness,
               float weight) override;
  void FillCircle(const IColor& color, float cx, float cy, float r, float weight) override;
  void DrawText(const APIFont& font, const IText& text, const char* str, const IRECT& r, float weight) override;
  float MeasureText(const APIFont& font, const IText& text, const char* str, IRECT& r) override;

  std::shared_ptr<APIBitmap> LoadAPIBitmap(const std::string& path, int scale) override;
  std::shared_ptr<APIBitmap> ScaleAPIBitmap(const APIBitmap& bitmap, int scale) override;
  std::shared_ptr<APIFont> LoadAPIFont(const std::string& path) override;
  bool WriteSurfacePNG(const char* path) override;

  // The surface frames are drawn on; null before the first ResizeSurface.
  cairo_surface_t* GetSurface() const { return mSurface; }
  int SurfaceWidth() const { return mWidth; }
  int SurfaceHeight() const { return mHeight; }

private:
  // The text's box when drawn aligned in `r`, with the baseline's y.
  IRECT LayoutText(cairo_t* cr, const APIFont& font, const IText& text, const char* str, const IRECT& r,
                   double& baseline);
  void SetColor(const IColor& color, float weight);

  cairo_surface_t* mSurface = nullptr;
  int mWidth = 0;
  int mHeight = 0;
  cairo_t* mContext = nullptr;
  // Measures text outside frames.
  cairo_surface_t* mMeasureSurface = nullptr;
  cairo_t* mMeasureContext = nullptr;
  cairo_font_options_t* mFontOptions = nullptr;
};
