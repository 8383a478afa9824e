#include "simd.h"

namespace
{
bool cpuHasAvx2()
{
#if defined(__x86_64__)
  __builtin_cpu_init();  // may run before the library's own initialisation
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
} // namespace

std::atomic<SimdPath> simd_detail::path{cpuHasAvx2() ? SimdPath::Avx2 : SimdPath::Sse2};

bool simdPathAvailable(SimdPath path)
{
  return path == SimdPath::Sse2 || cpuHasAvx2();
}

bool forceSimdPath(SimdPath path)
{
  if (!simdPathAvailable(path))
    return false;
  simd_detail::path.store(path, std::memory_order_relaxed);
  return true;
}
