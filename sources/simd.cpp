/*
 * Picks the widest vector path the processor supports when the library loads and lets tests force
 * another, refusing any path that cpuHas rejects.
 */
#include "simd.h"

namespace
{
bool cpuHas(SimdPath path)
{
#if defined(__x86_64__)
  __builtin_cpu_init();  // may run before the library's own initialisation
  switch (path) {
  case SimdPath::Sse2: return true;
  case SimdPath::Avx2: return __builtin_cpu_supports("avx2");
  // AVX-512 is offered only alongside AVX2, whose loops that path shares for all but the
  // oscillator bank.
  case SimdPath::Avx512: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f");
  }
  return false;
#else
  return path == SimdPath::Sse2;
#endif
}

SimdPath widest()
{
  return cpuHas(SimdPath::Avx512) ? SimdPath::Avx512 : cpuHas(SimdPath::Avx2) ? SimdPath::Avx2 : SimdPath::Sse2;
}
} // namespace

std::atomic<SimdPath> simd_detail::path{widest()};

bool simdPathAvailable(SimdPath path)
{
  return cpuHas(path);
}

bool forceSimdPath(SimdPath path)
{
  if (!simdPathAvailable(path))
    return false;
  simd_detail::path.store(path, std::memory_order_relaxed);
  return true;
}
