#pragma once

#include <cmath>
#include <emmintrin.h>

// The filters' protection against NaN and denormals, applied to every input
// sample and every state before each step: a value that is not a number
// becomes 0, and every value gets the tiny offset dn, whose sign the filter
// flips after each sample so that no state can decay into denormals.
//
// Written as a rarely taken branch rather than a select: a select sits on the
// recursion's loop-carried path, while a predicted branch leaves only the
// add there. Both compute the same value.
inline double guarded(double v, double dn)
{
  if (std::isnan(v)) [[unlikely]]
    return 0.0 + dn;
  return v + dn;
}

// The same for the two channels of a stereo effect stepped together: lane 0
// left, lane 1 right, each with its own offset. 0 + dn is dn exactly.
inline __m128d guarded(__m128d v, __m128d dn)
{
  const __m128d nan = _mm_cmpunord_pd(v, v);
  if (_mm_movemask_pd(nan) != 0) [[unlikely]]
    return _mm_or_pd(_mm_and_pd(nan, dn), _mm_andnot_pd(nan, v + dn));
  return v + dn;
}

// True when a lane of any of the five values is not a number: one test where
// a step guards five values, which all take the plain add when it fails.
inline bool anyNaN(__m128d a, __m128d b, __m128d c, __m128d d, __m128d e)
{
  const __m128d u = _mm_or_pd(_mm_or_pd(_mm_cmpunord_pd(a, b), _mm_cmpunord_pd(c, d)), _mm_cmpunord_pd(e, e));
  return _mm_movemask_pd(u) != 0;
}

// One step's guard: every value guarded with the offset, which then flips
// for the next sample.
template <typename... Values>
inline void guardStep(double& dn, Values&... values)
{
  ((values = guarded(values, dn)), ...);
  dn = -dn;
}

// The same for a stereo step of five values: one test for not-a-number in
// any lane, and the plain add when there is none.
inline void guardStep(__m128d& dn, __m128d& a, __m128d& b, __m128d& c, __m128d& d, __m128d& e)
{
  if (anyNaN(a, b, c, d, e)) [[unlikely]]
  {
    a = guarded(a, dn);
    b = guarded(b, dn);
    c = guarded(c, dn);
    d = guarded(d, dn);
    e = guarded(e, dn);
  }
  else
  {
    a = a + dn;
    b = b + dn;
    c = c + dn;
    d = d + dn;
    e = e + dn;
  }
  dn = -dn;
}
