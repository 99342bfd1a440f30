// The CRC-32 register advanced over 16-byte blocks with carry-less
// multiplication (PCLMULQDQ), where the processor has it.
//
// The data is folded, 128 bits at a time, onto four accumulators spaced 512
// bits apart: multiplying an accumulator's two 64-bit halves by x^(512+64)
// and x^512 modulo the polynomial moves its remainder 512 bits further along,
// where it is added (XOR) to the next block. At the end the four are folded
// into one, that one down to 64 and then 32 bits, and a Barrett reduction
// gives the register. The constants are powers of x modulo the polynomial
// P, in the bit-reflected form the ZIP CRC uses (least significant bit
// first), as Intel's paper on CRC folding with PCLMULQDQ derives them:
//
//   FOLD_BY_4   the pair that moves an accumulator 512 bits along
//   FOLD_BY_1   the pair that moves it 128 bits along
//   FOLD_TO_64  the one that folds 96 bits into 64
//   BARRETT     P itself (33 bits) and floor(x^64 / P)
//
// A test compares every length and alignment with the table-driven update.
// The file compiles to nothing but "not available" on other processors.
#include "unzip/crc.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

namespace {

constexpr uint64_t FOLD_BY_4[2] = {0x154442bd4, 0x1c6e41596};
constexpr uint64_t FOLD_BY_1[2] = {0x1751997d0, 0x0ccaa009e};
constexpr uint64_t FOLD_TO_64 = 0x163cd6124;
constexpr uint64_t BARRETT[2] = {0x1db710641, 0x1f7011641};

#define KORVEX_CLMUL __attribute__((target("pclmul,sse4.1")))

KORVEX_CLMUL inline __m128i Constants(const uint64_t pair[2]) {
  return _mm_set_epi64x(static_cast<long long>(pair[1]), static_cast<long long>(pair[0]));
}

// acc * x^distance + next: the low half times the first constant, the high
// half times the second.
KORVEX_CLMUL inline __m128i Fold(__m128i acc, __m128i k, __m128i next) {
  __m128i low = _mm_clmulepi64_si128(acc, k, 0x00);
  __m128i high = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

KORVEX_CLMUL inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

}  // namespace

KORVEX_CLMUL uint32_t CrcFoldClmul(uint32_t crc, const uint8_t* p, size_t count) {
  __m128i a0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i a1 = Load(p + 16);
  __m128i a2 = Load(p + 32);
  __m128i a3 = Load(p + 48);
  p += 64;
  count -= 64;
  __m128i k = Constants(FOLD_BY_4);
  while (count >= 64) {
    a0 = Fold(a0, k, Load(p));
    a1 = Fold(a1, k, Load(p + 16));
    a2 = Fold(a2, k, Load(p + 32));
    a3 = Fold(a3, k, Load(p + 48));
    p += 64;
    count -= 64;
  }
  k = Constants(FOLD_BY_1);
  __m128i a = Fold(a0, k, a1);
  a = Fold(a, k, a2);
  a = Fold(a, k, a3);
  while (count >= 16) {
    a = Fold(a, k, Load(p));
    p += 16;
    count -= 16;
  }
  // 128 bits to 96: the low half, moved along, onto the high half.
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  a = _mm_xor_si128(_mm_srli_si128(a, 8), _mm_clmulepi64_si128(a, k, 0x10));
  // 96 bits to 64.
  __m128i k64 = _mm_set_epi64x(0, static_cast<long long>(FOLD_TO_64));  // (_mm_cvtsi64_si128 is 64-bit only)
  a = _mm_xor_si128(_mm_srli_si128(a, 4), _mm_clmulepi64_si128(_mm_and_si128(a, low32), k64, 0x00));
  // Barrett: q = (a mod x^32) * floor(x^64/P), then a - (q mod x^32) * P.
  __m128i barrett = Constants(BARRETT);
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(a, low32), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(a, q), 1));
}

// Asked of the processor directly: the compiler's own check links in a
// library table of every feature, 5 KB of the stub.
bool CrcClmulAvailable() {
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_PCLMUL) && (ecx & bit_SSE4_1);
}

#else

uint32_t CrcFoldClmul(uint32_t crc, const uint8_t*, size_t) { return crc; }

bool CrcClmulAvailable() { return false; }

#endif
