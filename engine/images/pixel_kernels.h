// The wide comparisons of the image search: find the next position whose
// anchor pixel matches, and compare one row of the image with the capture.
// SSE2 (every x86-64 processor has it) where the compiler offers it, plain
// loops elsewhere. Internal to the search.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORBA_IMAGES_SSE2 1
#endif

namespace orba::images::kernels {

// ---- 32-bit pixels, exact: ((p ^ value) & mask) == 0 ------------------------

// The first x in [from, last] with p[x] matching, or last + 1.
inline int NextEqual(const uint32_t* p, int from, int last, uint32_t value, uint32_t mask) {
  int x = from;
#ifdef ORBA_IMAGES_SSE2
  const __m128i v = _mm_set1_epi32(static_cast<int>(value)), m = _mm_set1_epi32(static_cast<int>(mask));
  for (; x + 7 <= last; x += 8) {
    const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)), m);
    const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x + 4)), m);
    const int bits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, v))) |
                     _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(b, v))) << 4;
    if (bits) return x + __builtin_ctz(static_cast<unsigned>(bits));
  }
#endif
  for (; x <= last; ++x)
    if (((p[x] ^ value) & mask) == 0) return x;
  return last + 1;
}

// Whether n pixels of `p` match `value` under `mask` pixel by pixel.
inline bool RowEqual(const uint32_t* p, const uint32_t* value, const uint32_t* mask, int n) {
  int i = 0;
#ifdef ORBA_IMAGES_SSE2
  for (; i + 4 <= n; i += 4) {
    const __m128i d = _mm_and_si128(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(value + i))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) != 0xFFFF) return false;
  }
#endif
  for (; i < n; ++i)
    if ((p[i] ^ value[i]) & mask[i]) return false;
  return true;
}

// ---- 32-bit pixels within bounds: every byte lo <= p <= hi -------------------

inline bool Within(uint32_t p, uint32_t lo, uint32_t hi) {
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t c = (p >> shift) & 0xFF;
    if (c < ((lo >> shift) & 0xFF) || c > ((hi >> shift) & 0xFF)) return false;
  }
  return true;
}

#ifdef ORBA_IMAGES_SSE2
// Zero bytes where p lies within [lo, hi].
inline __m128i Outside(__m128i p, __m128i lo, __m128i hi) {
  return _mm_or_si128(_mm_subs_epu8(lo, p), _mm_subs_epu8(p, hi));
}
#endif

inline int NextWithin(const uint32_t* p, int from, int last, uint32_t lo, uint32_t hi) {
  int x = from;
#ifdef ORBA_IMAGES_SSE2
  const __m128i l = _mm_set1_epi32(static_cast<int>(lo)), h = _mm_set1_epi32(static_cast<int>(hi));
  const __m128i zero = _mm_setzero_si128();
  for (; x + 7 <= last; x += 8) {
    const __m128i a = Outside(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)), l, h);
    const __m128i b = Outside(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x + 4)), l, h);
    const int bits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, zero))) |
                     _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(b, zero))) << 4;
    if (bits) return x + __builtin_ctz(static_cast<unsigned>(bits));
  }
#endif
  for (; x <= last; ++x)
    if (Within(p[x], lo, hi)) return x;
  return last + 1;
}

inline bool RowWithin(const uint32_t* p, const uint32_t* lo, const uint32_t* hi, int n) {
  int i = 0;
#ifdef ORBA_IMAGES_SSE2
  for (; i + 4 <= n; i += 4) {
    const __m128i d = Outside(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + i)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi + i)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) != 0xFFFF) return false;
  }
#endif
  for (; i < n; ++i)
    if (!Within(p[i], lo[i], hi[i])) return false;
  return true;
}

// ---- 8-bit pixels, exact ------------------------------------------------------

inline int NextEqual8(const uint8_t* p, int from, int last, uint8_t value) {
  if (from > last) return last + 1;
  const void* hit = std::memchr(p + from, value, static_cast<size_t>(last - from + 1));
  return hit ? static_cast<int>(static_cast<const uint8_t*>(hit) - p) : last + 1;
}

inline bool RowEqual8(const uint8_t* p, const uint8_t* value, int n) {
  return std::memcmp(p, value, static_cast<size_t>(n)) == 0;
}

}  // namespace orba::images::kernels
