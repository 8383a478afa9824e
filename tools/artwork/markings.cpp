/*
 * Builds the texts and scale areas printed on the panel background, in units, from the panel
 * table. Each text passes through mark, which lays it out once with layoutText, so the stored mark
 * carries its ink rectangle with the settings that produced it. The header texts come first, then
 * one title per section. Then each control adds its label, its state texts and, for knobs and
 * sliders, the area its scale covers. The owner field is the control's index in kControls, or -1
 * for header and title texts.
 */
#include <cctype>

#include "style.h"

namespace artwork
{

namespace
{
// Uppercases byte by byte. The cast to unsigned char keeps bytes above 127 from reaching toupper
// as negative values.
std::string upper(std::string s)
{
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

using Role = TextMark::Role;

TextMark mark(const Fonts& fonts, Role role, std::string text, Face face, double size,
              double tracking, bool centred, double x, double y, Rgba colour, int owner)
{
  const TextRun run = layoutText(fonts, face, size, tracking, text, x, y, centred);
  // text is moved only after layoutText has read it. The braces follow TextMark's member order.
  return {role, std::move(text), face, size, tracking, centred, x, y, colour, run.ink, owner};
}

// The area a control's scale or groove covers on the background.
panel::Rect scaleExtent(const panel::Control& c)
{
  using namespace style;
  const float cx = c.rect.midX(), cy = c.rect.midY();
  switch (c.kind)
  {
  case panel::Kind::kKnob:
  {
    // A square centred on the knob, reaching one unit past the major tick length on each side.
    const float r = static_cast<float>(kKnobTickMajor + 1);
    return {cx - r, cy - r, cx + r, cy + r};
  }
  case panel::Kind::kVSlider:
  {
    // Each end of the control rectangle is pulled in by half a thumb frame, then pushed back out
    // by kGrooveOverrun + 1. The width is one unit past the major tick on either side.
    const float along = panel::info(c.bitmap).frameH / 2.0f - static_cast<float>(kGrooveOverrun + 1);
    const float w = static_cast<float>(kSliderTickMajor + 1);
    return {cx - w, c.rect.T + along, cx + w, c.rect.B - along};
  }
  case panel::Kind::kHSlider:
  {
    const float along = panel::info(c.bitmap).frameW / 2.0f - static_cast<float>(kGrooveOverrun + 1);
    const float w = static_cast<float>(kSliderTickMajor + 1);
    return {c.rect.L + along, cy - w, c.rect.R - along, cy + w};
  }
  default:
    // Other kinds get an empty rectangle, which panelMarkings skips when collecting scales.
    return {};
  }
}
} // namespace

Markings panelMarkings(const Fonts& fonts)
{
  using namespace style;
  Markings m;

  // Header: the name plate and the program strip's caption.
  const TextMark name =
    mark(fonts, Role::kHeader, "KELVA", Face::kBlack, 46, 7, false, 36, 50, colour::kCream, -1);
  m.texts.push_back(name);
  // The subtitle starts 22 units right of the name's ink, which is why the name mark is kept in a
  // variable.
  m.texts.push_back(mark(fonts, Role::kHeader, "STRING ENSEMBLE", Face::kCondensed, 17, 3.2, false,
                         name.ink.R + 22, 50, colour::kAmber, -1));
  // Right-aligned to the program strip, a little apart from it.
  const double captionWidth =
    layoutText(fonts, kTitleFace, kTitleSize, kTitleTracking, "PROGRAM", 0, 0, false).ink.W();
  // The caption is first laid out at origin 0 only to measure its ink width. Its origin then goes
  // captionWidth plus 16 units left of the program plate.
  m.texts.push_back(mark(fonts, Role::kHeader, "PROGRAM", kTitleFace, kTitleSize, kTitleTracking,
                         false, panel::kProgramPlate.L - 16 - captionWidth, 50, colour::kAmber, -1));

  for (const panel::Section& s : panel::kSections)
    m.texts.push_back(mark(fonts, Role::kTitle, upper(s.title), kTitleFace, kTitleSize,
                           kTitleTracking, false, s.frame.L + kTabPadding,
                           s.frame.T + kTabHeight / 2, colour::kInk, -1));

  for (int i = 0; i < static_cast<int>(std::size(panel::kControls)); ++i)
  {
    const panel::Control& c = panel::kControls[i];
    // An empty label, whose first character is the terminator, adds no text.
    if (*c.label)
      m.texts.push_back(mark(fonts, Role::kLabel, c.label, kLabelFace,
                             c.kind == panel::Kind::kSwitch || c.kind == panel::Kind::kSwitch3
                               ? kSwitchLabelSize
                               : kLabelSize,
                             kLabelTracking, true,
                             c.rect.midX(), c.labelY, colour::kCream, i));
    // A control has up to three states; the first null entry ends the list.
    for (int s = 0; s < 3 && c.states[s]; ++s)
    {
      const panel::Anchor a = panel::stateTextAnchor(c, s);
      // Three-way switch states use the selector size and are not centred on their anchor; all
      // other state texts are centred on it.
      m.texts.push_back(mark(fonts, Role::kState, c.states[s], kStateFace,
                             c.kind == panel::Kind::kSwitch3 ? kSelectorStateSize : kStateSize, 0,
                             c.kind != panel::Kind::kSwitch3, a.x, a.y, colour::kCreamDim, i));
    }
    const panel::Rect extent = scaleExtent(c);
    if (!extent.empty())
      m.scales.push_back({extent, i});
  }
  return m;
}

} // namespace artwork
