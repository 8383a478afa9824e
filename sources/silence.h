#pragma once

#include <cmath>
#include <initializer_list>

// The level under which a signal or a filter state counts as silence, so that
// the instrument may stop computing it and output exact zeros instead.
//
// 1e-10 is -200 dBFS. That is 62 dB under the smallest step of a 24-bit
// converter (2^-23, -138 dBFS), enough headroom for every gain that follows
// a state inside the instrument (at most +15 dB of shelving boost and the
// resonances of the filter and the phaser) and for any gain a host mixer
// adds after the plug-in: nothing this small reaches a listener. It is also
// far above the residue that the filters' anti-denormal offsets (1e-13 per
// step) keep circulating in an idle signal path, so a path that has gone
// quiet does count as silent.
inline constexpr double kSilenceLevel = 1e-10;

// True when every value is silent. Not-a-number and infinity are not.
inline bool allSilent(std::initializer_list<double> values)
{
  bool silent = true;
  for (const double v : values)
    silent = silent && std::fabs(v) < kSilenceLevel;
  return silent;
}
