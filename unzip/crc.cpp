// CRC-32 of ZIP (ISO 3309, reflected polynomial 0xEDB88320).
//
// crcTable is the standard byte-at-a-time table. The update does not walk it
// a byte at a time, which costs about a quarter of a second per 100 MB.
// Where the processor multiplies without carries (checked once, at
// start-up), whole 16-byte blocks go through crc_clmul.cpp at several GB/s;
// elsewhere, and for the few bytes left over, seven more tables derived from
// the first take eight bytes per step ("slicing by 8"). Either way the
// register ends exactly as the byte-wise update would leave it.
#include "unzip/crc.h"

#include <cstring>

#include "base/state.h"

uint32_t crcTable[256];

namespace {

// crcSlices[k][n] is the register change of byte n followed by k zero bytes.
uint32_t crcSlices[8][256];
// Whether the carry-less multiply may be used: decided by BuildCrcTable.
bool useClmul = false;
// Below this the folding's fixed cost outweighs what it saves.
constexpr uint32_t CLMUL_MINIMUM = 64;

}  // namespace

uint32_t CrcTableEntry(uint8_t n) {
  uint32_t c = n;
  for (int bit = 0; bit < 8; bit++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  return c;
}

void BuildCrcTable() {
  for (int n = 0; n < 256; n++) crcTable[n] = CrcTableEntry(static_cast<uint8_t>(n));
  for (int n = 0; n < 256; n++) {
    crcSlices[0][n] = crcTable[n];
    for (int k = 1; k < 8; k++) {
      uint32_t prev = crcSlices[k - 1][n];
      crcSlices[k][n] = (prev >> 8) ^ crcTable[prev & 0xFF];
    }
  }
  useClmul = CrcClmulAvailable();
}

void UpdateCrc(const void* bytes, uint32_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  if (useClmul && count >= CLMUL_MINIMUM) {
    uint32_t blocks = count & ~15u;
    state.crc = CrcFoldClmul(state.crc, p, blocks);
    p += blocks;
    count -= blocks;
  }
  state.crc = UpdateCrcPortable(state.crc, p, count);
}

uint32_t UpdateCrcPortable(uint32_t c, const uint8_t* p, size_t count) {
  while (count >= 8) {
    uint32_t lo;
    uint32_t hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= c;
    c = crcSlices[7][lo & 0xFF] ^ crcSlices[6][(lo >> 8) & 0xFF] ^ crcSlices[5][(lo >> 16) & 0xFF] ^
        crcSlices[4][lo >> 24] ^ crcSlices[3][hi & 0xFF] ^ crcSlices[2][(hi >> 8) & 0xFF] ^
        crcSlices[1][(hi >> 16) & 0xFF] ^ crcSlices[0][hi >> 24];
    p += 8;
    count -= 8;
  }
  while (count-- > 0) c = (c >> 8) ^ crcTable[(c ^ *p++) & 0xFF];
  return c;
}
