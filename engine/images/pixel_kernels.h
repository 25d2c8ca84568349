// The wide comparisons of the image search: find the next position whose
// two anchor pixels match, and compare one row of the image with the capture.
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

// The first x in [from, last] where both a[x] and b[x] match (a and b are
// the rows of the two anchor pixels, already offset), or last + 1.
inline int NextEqual(const uint32_t* a, const uint32_t* b, int from, int last, uint32_t va, uint32_t ma, uint32_t vb,
                     uint32_t mb) {
  int x = from;
#ifdef ORBA_IMAGES_SSE2
  const __m128i vA = _mm_set1_epi32(static_cast<int>(va)), mA = _mm_set1_epi32(static_cast<int>(ma));
  const __m128i vB = _mm_set1_epi32(static_cast<int>(vb)), mB = _mm_set1_epi32(static_cast<int>(mb));
  auto both = [&](int at) {
    const __m128i ea = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)), mA), vA);
    const __m128i eb = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)), mB), vB);
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(ea, eb)));
  };
  for (; x + 7 <= last; x += 8) {
    const int bits = both(x) | both(x + 4) << 4;
    if (bits) return x + __builtin_ctz(static_cast<unsigned>(bits));
  }
#endif
  for (; x <= last; ++x)
    if (((a[x] ^ va) & ma) == 0 && ((b[x] ^ vb) & mb) == 0) return x;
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

inline int NextWithin(const uint32_t* a, const uint32_t* b, int from, int last, uint32_t loA, uint32_t hiA,
                      uint32_t loB, uint32_t hiB) {
  int x = from;
#ifdef ORBA_IMAGES_SSE2
  const __m128i lA = _mm_set1_epi32(static_cast<int>(loA)), hA = _mm_set1_epi32(static_cast<int>(hiA));
  const __m128i lB = _mm_set1_epi32(static_cast<int>(loB)), hB = _mm_set1_epi32(static_cast<int>(hiB));
  const __m128i zero = _mm_setzero_si128();
  auto both = [&](int at) {
    const __m128i d = _mm_or_si128(Outside(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)), lA, hA),
                                   Outside(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)), lB, hB));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(d, zero)));
  };
  for (; x + 7 <= last; x += 8) {
    const int bits = both(x) | both(x + 4) << 4;
    if (bits) return x + __builtin_ctz(static_cast<unsigned>(bits));
  }
#endif
  for (; x <= last; ++x)
    if (Within(a[x], loA, hiA) && Within(b[x], loB, hiB)) return x;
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

inline int NextEqual8(const uint8_t* a, const uint8_t* b, int from, int last, uint8_t va, uint8_t vb) {
  int x = from;
#ifdef ORBA_IMAGES_SSE2
  const __m128i vA = _mm_set1_epi8(static_cast<char>(va)), vB = _mm_set1_epi8(static_cast<char>(vb));
  for (; x + 15 <= last; x += 16) {
    const __m128i e = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)), vA),
                                    _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)), vB));
    const int bits = _mm_movemask_epi8(e);
    if (bits) return x + __builtin_ctz(static_cast<unsigned>(bits));
  }
#endif
  for (; x <= last; ++x)
    if (a[x] == va && b[x] == vb) return x;
  return last + 1;
}

inline bool RowEqual8(const uint8_t* p, const uint8_t* value, int n) {
  return std::memcmp(p, value, static_cast<size_t>(n)) == 0;
}

}  // namespace orba::images::kernels
