/*
 * Compiles the eight-lane GOD-mode voice kernel for SSE2 and sends stepVoiceLanes to the SSE2 or
 * AVX2 form according to the processor's SIMD path.
 */
#include "voice.lanes.h"

#include "simd.h"
#include "voice.lanes.kernel.h"

void stepVoiceLanesSse2(VoiceLanes& lanes, double* synBus, double* strBus, int count, bool stepFirst)
{
  runVoiceLanes<Sse2>(lanes, synBus, strBus, count, stepFirst);
}

void stepVoiceLanes(VoiceLanes& lanes, double* synBus, double* strBus, int count, bool stepFirst)
{
  // Only two forms exist, so every path other than SSE2, AVX-512 included, runs the AVX2 form.
  if (simdPath() != SimdPath::Sse2)
    stepVoiceLanesAvx2(lanes, synBus, strBus, count, stepFirst);
  else
    stepVoiceLanesSse2(lanes, synBus, strBus, count, stepFirst);
}
