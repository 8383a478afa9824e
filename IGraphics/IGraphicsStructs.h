#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The small value types the editor passes around. Coordinates are editor
// units unless a name says pixels or points.

// A rectangle: left, top, right, bottom. All four 0 is the empty rectangle.
struct IRECT
{
  float L = 0.f;
  float T = 0.f;
  float R = 0.f;
  float B = 0.f;

  IRECT() = default;
  IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}
  static IRECT MakeXYWH(float x, float y, float w, float h) { return IRECT(x, y, x + w, y + h); }

  bool Empty() const { return L == 0.f && T == 0.f && R == 0.f && B == 0.f; }
  // True when the rectangle covers no area (an empty one included).
  bool Degenerate() const { return !(R > L && B > T); }
  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return 0.5f * (L + R); }
  float MH() const { return 0.5f * (T + B); }

  // L <= x < R and T <= y < B: the empty rectangle contains nothing.
  bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  // True when the two share some area.
  bool Intersects(const IRECT& r) const { return L < r.R && r.L < R && T < r.B && r.T < B; }
  // The common area; the empty rectangle when there is none.
  IRECT Intersect(const IRECT& r) const
  {
    if (!Intersects(r))
      return IRECT();
    return IRECT(std::max(L, r.L), std::max(T, r.T), std::min(R, r.R), std::min(B, r.B));
  }
  // The smallest rectangle holding both; an empty rectangle adds nothing.
  IRECT Union(const IRECT& r) const
  {
    if (Empty())
      return r;
    if (r.Empty())
      return *this;
    return IRECT(std::min(L, r.L), std::min(T, r.T), std::max(R, r.R), std::max(B, r.B));
  }
  IRECT GetPadded(float p) const { return IRECT(L - p, T - p, R + p, B + p); }
  IRECT GetTranslated(float dx, float dy) const { return IRECT(L + dx, T + dy, R + dx, B + dy); }
  IRECT GetScaled(float s) const { return IRECT(L * s, T * s, R * s, B * s); }
  // A w x h rectangle with the same centre.
  IRECT GetCentredInside(float w, float h) const
  {
    const float l = MW() - 0.5f * w;
    const float t = MH() - 0.5f * h;
    return IRECT(l, t, l + w, t + h);
  }
  // Grown outwards to whole device pixels at `scale` pixels per unit.
  IRECT GetPixelAligned(float scale) const
  {
    return IRECT(std::floor(L * scale) / scale, std::floor(T * scale) / scale, std::ceil(R * scale) / scale,
                 std::ceil(B * scale) / scale);
  }

  bool operator==(const IRECT& r) const { return L == r.L && T == r.T && R == r.R && B == r.B; }
  bool operator!=(const IRECT& r) const { return !(*this == r); }
};

using IRECTList = std::vector<IRECT>;

// A colour: alpha, red, green, blue, each 0 to 255.
struct IColor
{
  int A = 255;
  int R = 0;
  int G = 0;
  int B = 0;

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  bool operator==(const IColor& c) const { return A == c.A && R == c.R && G == c.G && B == c.B; }
};

inline constexpr IColor COLOR_TRANSPARENT(0, 0, 0, 0);
inline constexpr IColor COLOR_BLACK(255, 0, 0, 0);
inline constexpr IColor COLOR_WHITE(255, 255, 255, 255);

enum class EAlign
{
  Near = 0,   // left
  Center = 1,
  Far = 2,    // right
};

enum class EVAlign
{
  Top = 0,
  Middle = 1,
  Bottom = 2,
};

// A text style. The font is named by the id it was loaded under (LoadFont).
struct IText
{
  std::string mFont = "Roboto-Regular";
  float mSize = 14.f;
  IColor mFGColor = COLOR_BLACK;
  IColor mTextEntryBGColor = COLOR_WHITE;
  IColor mTextEntryFGColor = COLOR_BLACK;
  float mAngle = 0.f;   // degrees, clockwise
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;

  IText() = default;
  IText(float size, const IColor& color, const char* font = nullptr, EAlign align = EAlign::Center,
        EVAlign valign = EVAlign::Middle)
    : mSize(size), mFGColor(color), mAlign(align), mVAlign(valign)
  {
    if (font)
      mFont = font;
  }
};

enum class EBlend
{
  Default = 0,   // source over destination
};

// How a drawing is combined with what lies below: the type and a weight
// (opacity) from 0 to 1.
struct IBlend
{
  EBlend mMethod = EBlend::Default;
  float mWeight = 1.f;

  IBlend() = default;
  explicit IBlend(EBlend method, float weight = 1.f) : mMethod(method), mWeight(weight) {}
};

// Buttons and modifier keys of a pointer event; touchID 0 is the mouse.
struct IMouseMod
{
  bool L = false;
  bool R = false;
  bool S = false;   // Shift
  bool C = false;   // Control
  bool A = false;   // Alt
  int touchID = 0;

  IMouseMod() = default;
  IMouseMod(bool l, bool r, bool s = false, bool c = false, bool a = false, int touch = 0)
    : L(l), R(r), S(s), C(c), A(a), touchID(touch)
  {
  }
};

// One pointer event: position, movement since the last event and state.
struct IMouseInfo
{
  float x = 0.f;
  float y = 0.f;
  float dX = 0.f;
  float dY = 0.f;
  IMouseMod ms;
};

enum class EDirection
{
  Vertical = 0,
  Horizontal = 1,
};

enum class ECursor
{
  ARROW,
  IBEAM,
  WAIT,
  CROSS,
  UPARROW,
  SIZENWSE,
  SIZENESW,
  SIZEWE,
  SIZENS,
  SIZEALL,
  INO,
  HAND,
  APPSTARTING,
  HELP,
};

// Buttons of a message box, and the answers it gives.
enum EMsgBoxType
{
  kMB_OK = 0,
  kMB_OKCANCEL = 1,
  kMB_YESNOCANCEL = 3,
  kMB_YESNO = 4,
  kMB_RETRYCANCEL = 5,
};

enum EMsgBoxResult
{
  kNoResult = 0,
  kOK = 1,
  kCANCEL = 2,
  kRETRY = 4,
  kYES = 6,
  kNO = 7,
};

enum class EFileAction
{
  Open,
  Save,
};

// What dragging the corner resizer changes.
enum class EUIResizerMode
{
  Scale = 0,
  Size = 1,
};
