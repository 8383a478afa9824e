#pragma once

#include <atomic>

// Which vector instruction set the engine's wide loops use: SSE2, which
// every x86-64 processor has, AVX2, or AVX-512 (the oscillator bank's held
// samples eight at a time; everything else as with AVX2). Chosen once, at
// start-up, from the processor; the loops read the choice once per call,
// never per sample. All paths give the same bits.
enum class SimdPath
{
  Sse2,
  Avx2,
  Avx512
};

namespace simd_detail
{
// Zero (SSE2) until the start-up choice is made, so that code running
// before it takes the path every processor has.
extern std::atomic<SimdPath> path;
}

// Either thread.
inline SimdPath simdPath()
{
  return simd_detail::path.load(std::memory_order_relaxed);
}
// True when the processor can run the path.
bool simdPathAvailable(SimdPath path);
// Tests and benchmarks: use the path from now on; false (and no change) when
// the processor cannot run it. Not while audio is being rendered.
bool forceSimdPath(SimdPath path);
