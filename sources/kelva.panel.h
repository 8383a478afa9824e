#pragma once

// The editor panel as one table: every control with its place, bitmap,
// binding and label; the size and frame count of every bitmap; the section
// frames with their titles; and the markings drawn around the controls
// (labels, switch state texts, knob and slider scales).
//
// Two readers: the editor's layout attaches its controls from kControls, in
// order, and the artwork tool (tools/artwork) draws back.jpg and every
// control bitmap from the same data. A control moved here therefore takes
// its label and scale with it. Plain constexpr data, standard library only,
// so that both can include it.
//
// Units are editor units: the panel is 1760 x 1024 of them, and a bitmap
// is that many pixels at 1x ("name.png") and twice as many at 2x
// ("name@2x.png"). Every film strip has its frames stacked vertically,
// frame 1 on top.

#include <array>
#include <cstddef>

namespace panel
{

inline constexpr int kWidth = 1760;
inline constexpr int kHeight = 1024;

// The one font of the editor, shipped in the bundle beside the images.
inline constexpr const char* kFontFile = "Roboto-Regular.ttf";

struct Rect
{
  float L = 0, T = 0, R = 0, B = 0;

  constexpr float W() const { return R - L; }
  constexpr float H() const { return B - T; }
  constexpr float midX() const { return (L + R) / 2; }
  constexpr float midY() const { return (T + B) / 2; }
  constexpr bool empty() const { return !(R > L && B > T); }
  // Shared area of positive size; touching edges do not overlap.
  constexpr bool overlaps(const Rect& o) const
  {
    return L < o.R && o.L < R && T < o.B && o.T < B;
  }
  constexpr bool contains(const Rect& o) const
  {
    return L <= o.L && T <= o.T && o.R <= R && o.B <= B;
  }
  constexpr Rect grown(float d) const { return {L - d, T - d, R + d, B + d}; }
};

// ---------------------------------------------------------------------------
// Bitmaps

enum class Bitmap
{
  kNone = -1,
  kBack,
  kKnob,
  kSwitch,
  kSwitch3,
  kHandleH,
  kHandleV,
  kPrev,
  kNext,
  kMidiLearn,
  kMidiUnlearn,
  kLed,
  kLedGod,
  kDuctTape,
  kCount
};

struct BitmapInfo
{
  const char* name;
  int frames;
  // One frame, in editor units.
  int frameW, frameH;
};

// Indexed by Bitmap. The sizes are what the layout's positions assume: a
// knob fills the 140-unit column pitch with room for its label, a switch
// sits centred under or beside the knob of its column, and the lamps, the
// tape and the buttons are centred on what they mark.
inline constexpr BitmapInfo kBitmaps[] = {
  {"back.jpg", 1, kWidth, kHeight},
  {"knob.png", 65, 80, 80},       // a full sweep, frame 1 at the minimum
  {"switch.png", 2, 40, 52},      // off, on
  {"switch3.png", 3, 32, 72},     // top, middle, bottom position
  {"handle_h.png", 1, 32, 48},
  {"handle_v.png", 1, 56, 32},
  {"prev.png", 2, 44, 48},        // released, pressed
  {"next.png", 2, 44, 48},
  {"midilearn.png", 2, 128, 48},  // off, on
  {"midiunlearn.png", 2, 128, 48},
  {"led.png", 1, 32, 32},
  {"led_god.png", 1, 64, 64},     // the same lamp's wider glow, same centre
  {"duct_tape.png", 1, 120, 124},
};
static_assert(std::size(kBitmaps) == static_cast<std::size_t>(Bitmap::kCount));

constexpr const BitmapInfo& info(Bitmap b) { return kBitmaps[static_cast<int>(b)]; }

// ---------------------------------------------------------------------------
// Controls

// Sliders move their handle along this length from their (x, y).
inline constexpr float kSliderTrack = 180;

// Negative identifiers in place of a parameter index.
inline constexpr int kNoParam = -1;
inline constexpr int kPrevProgram = -58;
inline constexpr int kNextProgram = -59;
inline constexpr int kMidiLearnSwitch = -60;
inline constexpr int kOptionMenu = -61;
inline constexpr int kSizeContextMenu = -62;

enum class Kind
{
  kPresetMenu,   // program number and name; draws text only
  kUtilityKick,  // previous/next program button
  kOptionMenu,   // invisible; its button is drawn in the background
  kMidiLearn,    // MIDI-learn switch
  kText,         // the version text, drawn at run time
  kLed,          // the modulation lamp, lit over the background's unlit one
  kDuctTape,     // covers the GOD switch while GOD mode is forced
  kSwitch,       // two-state switch, value 1 up
  kSwitch3,      // three-state switch, value 0 at the top
  kKnob,
  kVSlider,      // value 1 at the top
  kHSlider,      // value 1 at the right
};

enum class Scale
{
  kNone,
  kUnipolar,  // ticks from minimum to maximum
  kBipolar,   // the centre tick marked: pans, tunings, signed amounts
};

struct Control
{
  Kind kind;
  // The rectangle the control occupies (for the program display the union of
  // its two boxes, for a slider its handle's whole travel).
  Rect rect;
  Bitmap bitmap = Bitmap::kNone;
  int param = kNoParam;
  // The parameter's name, drawn centred under the control; "" for none.
  const char* label = "";
  float labelY = 0;  // centre line of the label
  Scale scale = Scale::kNone;
  // Display texts of a switch's states, from value 0 up.
  std::array<const char*, 3> states{};
  // Normalised value the artwork preview shows: the parameter's default.
  double value = 0;
  // Where the layout attaches a bitmap control or a slider: its top-left
  // corner.
  float x = 0, y = 0;
  // The program display's two boxes.
  Rect numberRect, nameRect;
};

// How far below a control its label's centre line sits, so that labels of
// knobs and switches in one row line up: a two-state switch is 28 units
// shorter than a knob and keeps its off-state text between itself and the
// label.
inline constexpr float kKnobLabelGap = 16;
inline constexpr float kSwitchLabelGap = 30;
inline constexpr float kSwitch3LabelGap = 20;
inline constexpr float kVSliderLabelGap = 16;
inline constexpr float kHSliderLabelGap = 32;

namespace detail
{
constexpr Control base(Kind kind, Rect rect)
{
  Control c{};
  c.kind = kind;
  c.rect = rect;
  return c;
}

constexpr Rect frameAt(float x, float y, Bitmap b)
{
  return {x, y, x + info(b).frameW, y + info(b).frameH};
}

constexpr Control bitmapControl(Kind kind, float x, float y, Bitmap b, int param)
{
  Control c = base(kind, frameAt(x, y, b));
  c.bitmap = b;
  c.param = param;
  c.x = x;
  c.y = y;
  return c;
}

constexpr Control labelled(Control c, const char* label, float gap)
{
  c.label = label;
  c.labelY = c.rect.B + gap;
  return c;
}
} // namespace detail

constexpr Control presetMenu(Rect number, Rect name)
{
  Control c = detail::base(
    Kind::kPresetMenu,
    {number.L < name.L ? number.L : name.L, number.T < name.T ? number.T : name.T,
     number.R > name.R ? number.R : name.R, number.B > name.B ? number.B : name.B});
  c.numberRect = number;
  c.nameRect = name;
  return c;
}

constexpr Control utilityKick(float x, float y, Bitmap b, int id)
{
  return detail::bitmapControl(Kind::kUtilityKick, x, y, b, id);
}

constexpr Control optionMenu(Rect r)
{
  Control c = detail::base(Kind::kOptionMenu, r);
  c.param = kOptionMenu;
  return c;
}

constexpr Control midiLearn(float x, float y)
{
  return detail::bitmapControl(Kind::kMidiLearn, x, y, Bitmap::kMidiLearn, kMidiLearnSwitch);
}

constexpr Control text(Rect r) { return detail::base(Kind::kText, r); }

constexpr Control led(float x, float y, Bitmap b)
{
  return detail::bitmapControl(Kind::kLed, x, y, b, kNoParam);
}

constexpr Control ductTape(float x, float y)
{
  return detail::bitmapControl(Kind::kDuctTape, x, y, Bitmap::kDuctTape, kNoParam);
}

constexpr Control knob(float x, float y, int param, const char* label, double value,
                       Scale scale = Scale::kUnipolar)
{
  Control c = detail::labelled(detail::bitmapControl(Kind::kKnob, x, y, Bitmap::kKnob, param),
                               label, kKnobLabelGap);
  c.scale = scale;
  c.value = value;
  return c;
}

constexpr Control toggle(float x, float y, int param, const char* label, const char* off,
                         const char* on, double value)
{
  Control c = detail::labelled(
    detail::bitmapControl(Kind::kSwitch, x, y, Bitmap::kSwitch, param), label, kSwitchLabelGap);
  c.states = {off, on, nullptr};
  c.value = value;
  return c;
}

constexpr Control selector(float x, float y, int param, const char* label,
                           std::array<const char*, 3> states, double value)
{
  Control c = detail::labelled(
    detail::bitmapControl(Kind::kSwitch3, x, y, Bitmap::kSwitch3, param), label, kSwitch3LabelGap);
  c.states = states;
  c.value = value;
  return c;
}

constexpr Control vslider(float x, float y, int param, const char* label, double value)
{
  Control c = detail::base(Kind::kVSlider, {x, y, x + info(Bitmap::kHandleV).frameW, y + kSliderTrack});
  c.bitmap = Bitmap::kHandleV;
  c.param = param;
  c.x = x;
  c.y = y;
  c.scale = Scale::kUnipolar;
  c.value = value;
  return detail::labelled(c, label, kVSliderLabelGap);
}

constexpr Control hslider(float x, float y, int param, const char* label, double value)
{
  Control c = detail::base(Kind::kHSlider, {x, y, x + kSliderTrack, y + info(Bitmap::kHandleH).frameH});
  c.bitmap = Bitmap::kHandleH;
  c.param = param;
  c.x = x;
  c.y = y;
  c.scale = Scale::kUnipolar;
  c.value = value;
  return detail::labelled(c, label, kHSliderLabelGap);
}

// Every control of the editor, in the order the layout attaches them. The
// parameter indexes are the instrument's (kGODMode = 0 ... kDlyMix = 46),
// named in the comments; labels are the parameters' names.
inline constexpr Control kControls[] = {
  presetMenu({888, 36, 936, 64}, {1016, 36, 1460, 64}),
  utilityKick(836, 26, Bitmap::kPrev, kPrevProgram),
  utilityKick(944, 26, Bitmap::kNext, kNextProgram),
  optionMenu({1648, 28, 1688, 68}),
  midiLearn(1480, 26),
  text({48, 984, 240, 1008}),
  led(416, 324, Bitmap::kLed),
  led(400, 308, Bitmap::kLedGod),
  ductTape(1104, 114),
  toggle(1144, 150, 0, "GOD Mode", "Off", "On", 0),                      // kGODMode
  knob(770, 356, 1, "Volume", 0.5),                                      // kVolume
  vslider(732, 104, 2, "Syn Vol", 0.5),                                  // kSynVol
  vslider(832, 104, 4, "Str Vol", 0),                                    // kStrVol
  knob(986, 136, 3, "Syn Pan", 0.5, Scale::kBipolar),                    // kSynPan
  knob(986, 356, 5, "Str Pan", 0.5, Scale::kBipolar),                    // kStrPan
  knob(560, 136, 6, "Tune", 0.5, Scale::kBipolar),                       // kTune
  toggle(580, 370, 7, "Octave", "Normal", "Up", 0),                      // kOctave
  toggle(104, 370, 8, "Joy FM", "Off", "On", 1),                         // kJoyFMOn
  knob(84, 136, 9, "Joy FM", 0.00037952700065061807 / 1537),             // kJoyFM
  toggle(244, 370, 10, "Joy fcM", "Off", "On", 1),                       // kJoyFcMOn
  knob(224, 136, 11, "Joy fcM", 1.0849517196484756e-6 / 9217),           // kJoyFcM
  toggle(1144, 370, 12, "MW Src", "Noise", "MG", 1),                     // kMWSrc
  knob(392, 136, 13, "MG Vib", 0),                                       // kMGVib
  knob(392, 356, 14, "MG Speed", 0.46904157598234297),                   // kMGSpeed: sqrt(0.22)
  vslider(60, 578, 15, "SG 16'", 0),                                     // kSG16
  vslider(160, 578, 16, "SG 8'", 1),                                     // kSG8
  vslider(260, 578, 17, "SG 4'", 0),                                     // kSG4
  vslider(360, 578, 18, "SG 2'", 0),                                     // kSG2
  vslider(460, 578, 19, "SG Noise", 0),                                  // kSGNoise
  vslider(600, 578, 20, "Syn EG A", 0),                                  // kSynEGA
  vslider(700, 578, 21, "Syn EG D", 0),                                  // kSynEGD
  vslider(800, 578, 22, "Syn EG S", 1),                                  // kSynEGS
  vslider(900, 578, 23, "Syn EG R", 0),                                  // kSynEGR
  toggle(1068, 652, 24, "VCA Mode", "Gate", "EG", 0),                    // kVCAMode
  toggle(1160, 652, 25, "Syn Trig", "Multiple", "Single", 0),            // kSynTrig
  hslider(190, 870, 26, "VCF Freq", 1),                                  // kVCFFreq
  knob(638, 854, 27, "VCF Reso", 0),                                     // kVCFReso
  knob(778, 854, 28, "VCF EG", 0.5, Scale::kBipolar),                    // kVCFEG
  toggle(1068, 868, 29, "VCF Mode", "Lowpass", "Bandpass", 0),           // kVCFMode
  toggle(1160, 868, 30, "VCF KbdF", "Off", "On", 0),                     // kVCFKbdF
  knob(1340, 634, 31, "Str Oct", 0.5, Scale::kBipolar),                  // kStrOct
  knob(1480, 634, 32, "Str EG A", 0.1),                                  // kStrEGA
  knob(1620, 634, 33, "Str EG R", 0.1),                                  // kStrEGR
  toggle(1330, 868, 34, "Str Trig", "Multiple", "Single", 0),            // kStrTrig
  knob(1480, 854, 35, "EQ Low", 0.5, Scale::kBipolar),                   // kEQLow
  knob(1620, 854, 36, "EQ High", 0.5, Scale::kBipolar),                  // kEQHigh
  selector(1244, 140, 37, "Phaser", {"Off", "Type 1", "Type 2"}, 0),     // kPhaser
  knob(1340, 136, 38, "Ph Speed", 0.07745966692414834),                  // kPhSpeed: sqrt(0.006)
  knob(1480, 136, 39, "Ph Feed", 0.5),                                   // kPhFeed
  knob(1620, 136, 40, "Ph Mix", 0.5),                                    // kPhMix
  selector(1244, 360, 43, "Delay", {"Off", "Pingpong", "On"}, 0),        // kDelay
  knob(1340, 356, 44, "Dly Time", 0.6),                                  // kDlyTime
  knob(1480, 356, 45, "Dly Feed", 0.4),                                  // kDlyFeed
  knob(1620, 356, 46, "Dly Mix", 0.5),                                   // kDlyMix
};
static_assert(std::size(kControls) == 54);

// ---------------------------------------------------------------------------
// Sections and markings

struct Section
{
  const char* title;
  Rect frame;
};

// The engraved frames that group the controls, each with its title in a
// tab at the top-left corner.
inline constexpr Section kSections[] = {
  {"Joy", {24, 96, 348, 480}},
  {"MG", {364, 96, 500, 480}},
  {"Master", {516, 96, 1212, 480}},
  {"Phaser", {1224, 96, 1736, 284}},
  {"Delay", {1224, 300, 1736, 480}},
  {"Syn Footages", {24, 504, 556, 800}},
  {"Syn EG", {572, 504, 1232, 800}},
  {"VCF", {24, 816, 1232, 976}},
  {"Str", {1246, 504, 1736, 976}},
};

// The program strip in the header: the display, its buttons, MIDI learn and
// the option menu's button, on one inset plate captioned "Program".
inline constexpr Rect kProgramPlate = {820, 16, 1712, 84};

// Where a switch's state texts sit. A two-state switch shows "on" above
// and "off" below itself; a three-state switch lists its states to its
// right, each level with the third of the switch that selects it.
inline constexpr float kStateTextGap = 11;

// Centre of state text i (0 = the state of value 0); for a three-state
// switch the left edge of the text instead of its centre.
struct Anchor
{
  float x, y;
};

constexpr Anchor stateTextAnchor(const Control& c, int i)
{
  if (c.kind == Kind::kSwitch3)
    return {c.rect.R + 5, c.rect.T + c.rect.H() * (2 * i + 1) / 6};
  return {c.rect.midX(), i == 0 ? c.rect.B + kStateTextGap : c.rect.T - kStateTextGap};
}

} // namespace panel
