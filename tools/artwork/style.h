#pragma once

// Measures of the panel's look that the background and the bitmaps share:
// the knob's sweep and scale, the slider grooves, the lettering.

#include "paint.h"

namespace artwork::style
{

// A knob turns through 300 degrees, from 7:30 (frame 1, the minimum) to
// 4:30 o'clock; its scale on the background covers the same arc.
inline constexpr double kKnobSweep = 300 * kPi / 180;

// Angle of a knob at normalised value v, clockwise from 12 o'clock.
constexpr double knobAngle(double v) { return -kKnobSweep / 2 + kKnobSweep * v; }

// Knob, in units from the centre of its 80-unit frame.
inline constexpr double kKnobSkirt = 29;
inline constexpr double kKnobCap = 21;
inline constexpr double kKnobTickInner = 33.5;
inline constexpr double kKnobTickOuter = 37;
inline constexpr double kKnobTickMajor = 39;
inline constexpr int kKnobTicks = 11;

// Slider grooves: the handle's centre travels from one end mark to the other.
inline constexpr double kGrooveWidth = 8;
// The groove runs on a little past the handle's end positions.
inline constexpr double kGrooveOverrun = 6;
inline constexpr double kSliderTickInner = 10;
inline constexpr double kSliderTickOuter = 17;
inline constexpr double kSliderTickMajor = 22;
inline constexpr int kSliderTicks = 11;

// Lettering. Control names are the panel's main text: bold condensed, so
// that "SG Noise" fits its 100-unit column and still reads at 50 %, where a
// unit is a quarter pixel.
inline constexpr Face kLabelFace = Face::kCondensedBold;
inline constexpr double kLabelSize = 23;
// Switches stand in pairs 92 units apart ("VCF Mode", "VCF KbdF"): their
// names are set smaller, as switch legends are.
inline constexpr double kSwitchLabelSize = 20;
inline constexpr double kLabelTracking = 0.3;
inline constexpr Face kStateFace = Face::kCondensed;
inline constexpr double kStateSize = 15;
// A three-state switch lists its states in the narrow gap to the next knob.
inline constexpr double kSelectorStateSize = 14;
inline constexpr Face kTitleFace = Face::kCondensedBold;
inline constexpr double kTitleSize = 25;
inline constexpr double kTitleTracking = 1.6;
inline constexpr double kTabHeight = 30;
inline constexpr double kTabPadding = 12;
inline constexpr double kFrameRadius = 10;

} // namespace artwork::style
