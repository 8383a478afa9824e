#pragma once

// Eight 64-bit floats stepped together, one per lane, for the loops that run
// several voices side by side. A Pack is made of the widest registers the
// instruction set offers: four SSE2 registers of two lanes, or two AVX2
// registers of four. The same algorithm, written once against Pack, is
// compiled once per instruction set (voice.lanes.cpp, voice.lanes.avx2.cpp);
// the AVX2 copy lives in a file compiled with -mavx2 and is used only where
// the CPU has it.
//
// Every operation is the IEEE operation of the scalar code, lane by lane, so
// a lane gives the same bits as the scalar code on the same values. Nothing
// here fuses a multiply and an add; the engine is compiled with
// -ffp-contract=off, and -mavx2 does not enable FMA.
//
// Everything is in an anonymous namespace: each translation unit that
// includes this has its own copy, so the linker can never hand the AVX2 code
// of one file to the SSE2 code of another.

#include <immintrin.h>

// Everything here must melt into the loop that uses it: a Pack passed to a
// function that is not inlined goes through memory.
#define KELVA_LANE_INLINE [[gnu::always_inline]] inline

namespace
{
// SSE2: two lanes per register.
struct Sse2
{
  using V = __m128d;
  static constexpr int kWidth = 2;

  KELVA_LANE_INLINE static V set1(double x) { return _mm_set1_pd(x); }
  KELVA_LANE_INLINE static V load(const double* p) { return _mm_load_pd(p); }
  KELVA_LANE_INLINE static void store(double* p, V v) { _mm_store_pd(p, v); }
  KELVA_LANE_INLINE static V add(V a, V b) { return _mm_add_pd(a, b); }
  KELVA_LANE_INLINE static V sub(V a, V b) { return _mm_sub_pd(a, b); }
  KELVA_LANE_INLINE static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  KELVA_LANE_INLINE static V bitAnd(V a, V b) { return _mm_and_pd(a, b); }
  KELVA_LANE_INLINE static V bitOr(V a, V b) { return _mm_or_pd(a, b); }
  KELVA_LANE_INLINE static V bitXor(V a, V b) { return _mm_xor_pd(a, b); }
  // a < b ? a : b and a > b ? a : b, operand order as the instructions have it.
  KELVA_LANE_INLINE static V min(V a, V b) { return _mm_min_pd(a, b); }
  KELVA_LANE_INLINE static V max(V a, V b) { return _mm_max_pd(a, b); }
  KELVA_LANE_INLINE static V lt(V a, V b) { return _mm_cmplt_pd(a, b); }
  KELVA_LANE_INLINE static V le(V a, V b) { return _mm_cmple_pd(a, b); }
  KELVA_LANE_INLINE static V ge(V a, V b) { return _mm_cmpge_pd(a, b); }
  KELVA_LANE_INLINE static V eq(V a, V b) { return _mm_cmpeq_pd(a, b); }
  KELVA_LANE_INLINE static V unordered(V a, V b) { return _mm_cmpunord_pd(a, b); }
  KELVA_LANE_INLINE static V select(V mask, V a, V b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
  KELVA_LANE_INLINE static int bits(V mask) { return _mm_movemask_pd(mask); }

  // Four samples from row l, at j, of kWidth rows: out[s] holds sample j + s
  // of every row, lane l from row l.
  KELVA_LANE_INLINE static void loadColumns(const double* const* rows, int j, V out[4])
  {
    for (int h = 0; h < 4; h += 2) {
      const V a = _mm_loadu_pd(rows[0] + j + h), b = _mm_loadu_pd(rows[1] + j + h);
      out[h] = _mm_unpacklo_pd(a, b);
      out[h + 1] = _mm_unpackhi_pd(a, b);
    }
  }
  // The way back: row l of the result is four samples of lane l, added to
  // bus[j..j+3] for rows 0 to count - 1 in order.
  KELVA_LANE_INLINE static void addRows(const V in[4], double* bus, int j, int count)
  {
    const V r0a = _mm_unpacklo_pd(in[0], in[1]), r1a = _mm_unpackhi_pd(in[0], in[1]);
    const V r0b = _mm_unpacklo_pd(in[2], in[3]), r1b = _mm_unpackhi_pd(in[2], in[3]);
    V lo = _mm_loadu_pd(bus + j), hi = _mm_loadu_pd(bus + j + 2);
    lo = _mm_add_pd(lo, r0a);
    hi = _mm_add_pd(hi, r0b);
    if (count > 1) {
      lo = _mm_add_pd(lo, r1a);
      hi = _mm_add_pd(hi, r1b);
    }
    _mm_storeu_pd(bus + j, lo);
    _mm_storeu_pd(bus + j + 2, hi);
  }
};

#if defined(__AVX2__)
// AVX2: four lanes per register.
struct Avx2
{
  using V = __m256d;
  static constexpr int kWidth = 4;

  KELVA_LANE_INLINE static V set1(double x) { return _mm256_set1_pd(x); }
  KELVA_LANE_INLINE static V load(const double* p) { return _mm256_load_pd(p); }
  KELVA_LANE_INLINE static void store(double* p, V v) { _mm256_store_pd(p, v); }
  KELVA_LANE_INLINE static V add(V a, V b) { return _mm256_add_pd(a, b); }
  KELVA_LANE_INLINE static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  KELVA_LANE_INLINE static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  KELVA_LANE_INLINE static V bitAnd(V a, V b) { return _mm256_and_pd(a, b); }
  KELVA_LANE_INLINE static V bitOr(V a, V b) { return _mm256_or_pd(a, b); }
  KELVA_LANE_INLINE static V bitXor(V a, V b) { return _mm256_xor_pd(a, b); }
  KELVA_LANE_INLINE static V min(V a, V b) { return _mm256_min_pd(a, b); }
  KELVA_LANE_INLINE static V max(V a, V b) { return _mm256_max_pd(a, b); }
  KELVA_LANE_INLINE static V lt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  KELVA_LANE_INLINE static V le(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
  KELVA_LANE_INLINE static V ge(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  KELVA_LANE_INLINE static V eq(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  KELVA_LANE_INLINE static V unordered(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_UNORD_Q); }
  KELVA_LANE_INLINE static V select(V mask, V a, V b) { return _mm256_blendv_pd(b, a, mask); }
  KELVA_LANE_INLINE static int bits(V mask) { return _mm256_movemask_pd(mask); }

  KELVA_LANE_INLINE static void loadColumns(const double* const* rows, int j, V out[4])
  {
    const V a = _mm256_loadu_pd(rows[0] + j), b = _mm256_loadu_pd(rows[1] + j);
    const V c = _mm256_loadu_pd(rows[2] + j), d = _mm256_loadu_pd(rows[3] + j);
    const V ab0 = _mm256_unpacklo_pd(a, b), ab1 = _mm256_unpackhi_pd(a, b);
    const V cd0 = _mm256_unpacklo_pd(c, d), cd1 = _mm256_unpackhi_pd(c, d);
    out[0] = _mm256_permute2f128_pd(ab0, cd0, 0x20);
    out[1] = _mm256_permute2f128_pd(ab1, cd1, 0x20);
    out[2] = _mm256_permute2f128_pd(ab0, cd0, 0x31);
    out[3] = _mm256_permute2f128_pd(ab1, cd1, 0x31);
  }
  KELVA_LANE_INLINE static void addRows(const V in[4], double* bus, int j, int count)
  {
    const V t0 = _mm256_unpacklo_pd(in[0], in[1]), t1 = _mm256_unpackhi_pd(in[0], in[1]);
    const V t2 = _mm256_unpacklo_pd(in[2], in[3]), t3 = _mm256_unpackhi_pd(in[2], in[3]);
    V sum = _mm256_loadu_pd(bus + j);
    sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(t0, t2, 0x20));
    if (count > 1)
      sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(t1, t3, 0x20));
    if (count > 2)
      sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(t0, t2, 0x31));
    if (count > 3)
      sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(t1, t3, 0x31));
    _mm256_storeu_pd(bus + j, sum);
  }
};
#endif

// Eight lanes in registers of the instruction set Isa.
template <class Isa>
struct Pack
{
  using V = typename Isa::V;
  static constexpr int kLanes = 8;
  static constexpr int kRegs = kLanes / Isa::kWidth;
  V r[kRegs];

  KELVA_LANE_INLINE static Pack all(double x)
  {
    Pack p;
    for (int i = 0; i < kRegs; ++i)
      p.r[i] = Isa::set1(x);
    return p;
  }
  // Eight aligned values.
  KELVA_LANE_INLINE static Pack load(const double* p)
  {
    Pack v;
    for (int i = 0; i < kRegs; ++i)
      v.r[i] = Isa::load(p + i * Isa::kWidth);
    return v;
  }
  KELVA_LANE_INLINE void store(double* p) const
  {
    for (int i = 0; i < kRegs; ++i)
      Isa::store(p + i * Isa::kWidth, r[i]);
  }
};

#define KELVA_PACK_OP(name, op)                                                                    \
  template <class Isa>                                                                             \
  KELVA_LANE_INLINE Pack<Isa> name(Pack<Isa> a, Pack<Isa> b)                                                  \
  {                                                                                                \
    for (int i = 0; i < Pack<Isa>::kRegs; ++i)                                                     \
      a.r[i] = Isa::op(a.r[i], b.r[i]);                                                            \
    return a;                                                                                      \
  }
KELVA_PACK_OP(operator+, add)
KELVA_PACK_OP(operator-, sub)
KELVA_PACK_OP(operator*, mul)
KELVA_PACK_OP(operator&, bitAnd)
KELVA_PACK_OP(operator|, bitOr)
KELVA_PACK_OP(operator^, bitXor)
KELVA_PACK_OP(operator<, lt)
KELVA_PACK_OP(operator<=, le)
KELVA_PACK_OP(operator>=, ge)
KELVA_PACK_OP(operator==, eq)
KELVA_PACK_OP(minOf, min)
KELVA_PACK_OP(maxOf, max)
KELVA_PACK_OP(unordered, unordered)
#undef KELVA_PACK_OP

template <class Isa>
KELVA_LANE_INLINE Pack<Isa> operator-(Pack<Isa> a)
{
  return a ^ Pack<Isa>::all(-0.0);
}

// mask ? a : b, lane by lane; a mask lane is all ones or all zeros.
template <class Isa>
KELVA_LANE_INLINE Pack<Isa> select(Pack<Isa> mask, Pack<Isa> a, Pack<Isa> b)
{
  for (int i = 0; i < Pack<Isa>::kRegs; ++i)
    a.r[i] = Isa::select(mask.r[i], a.r[i], b.r[i]);
  return a;
}

// True when any lane of the mask is set.
template <class Isa>
KELVA_LANE_INLINE bool any(Pack<Isa> mask)
{
  typename Isa::V m = mask.r[0];
  for (int i = 1; i < Pack<Isa>::kRegs; ++i)
    m = Isa::bitOr(m, mask.r[i]);
  return Isa::bits(m) != 0;
}
} // namespace
