// The CRC-32 of ZIP: the table, the check value of the standard, and the
// two ways the update goes (tables, carry-less multiply) agreeing on every
// length and alignment.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/state.h"
#include "tests/support/support.h"
#include "unzip/crc.h"

namespace {

// The definition, one bit at a time.
uint32_t BitwiseCrc(uint32_t crc, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; i++) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; bit++) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

uint32_t Crc(const std::string& data) {
  state.crc = 0xFFFFFFFF;
  UpdateCrc(data.data(), static_cast<uint32_t>(data.size()));
  return ~state.crc;
}

class CrcTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildCrcTable(); }
};

}  // namespace

TEST_F(CrcTest, TableIsTheStandardOne) {
  EXPECT_EQ(crcTable[0], 0u);
  EXPECT_EQ(crcTable[128], 0xEDB88320u);
  for (int n = 0; n < 256; n++) {
    uint8_t byte = static_cast<uint8_t>(n);
    ASSERT_EQ(crcTable[n], BitwiseCrc(0, &byte, 1)) << n;
    ASSERT_EQ(CrcTableEntry(byte), crcTable[n]) << n;
  }
}

TEST_F(CrcTest, KnownValuesAndPieces) {
  EXPECT_EQ(Crc(""), 0u);
  EXPECT_EQ(Crc("123456789"), 0xCBF43926u);
  state.crc = 0x12345678;
  UpdateCrc("x", 0);
  EXPECT_EQ(state.crc, 0x12345678u);
  // 2048-byte pieces, as the output sink passes them, and odd ones.
  std::string data = support::RandomBytes(70001, 4);
  uint32_t whole = Crc(data);
  for (size_t piece : {size_t{1}, size_t{15}, size_t{2048}, size_t{4099}}) {
    state.crc = 0xFFFFFFFF;
    for (size_t at = 0; at < data.size(); at += piece) {
      UpdateCrc(data.data() + at, static_cast<uint32_t>(std::min(piece, data.size() - at)));
    }
    EXPECT_EQ(~state.crc, whole) << piece;
  }
}

// Every length up to a few blocks past the folding's minimum, at every
// alignment, from registers that are not the preset: the fast path, the
// tables alone and the definition give the same register.
TEST_F(CrcTest, BothWaysAgreeWithTheDefinition) {
  std::string data = support::RandomBytes(4096 + 64, 9);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
  std::mt19937 rng(1);
  for (size_t offset = 0; offset < 16; offset++) {
    for (size_t length = 0; length <= 400; length++) {
      uint32_t start = static_cast<uint32_t>(rng());
      uint32_t expected = BitwiseCrc(start, bytes + offset, length);
      ASSERT_EQ(UpdateCrcPortable(start, bytes + offset, length), expected) << offset << " " << length;
      state.crc = start;
      UpdateCrc(bytes + offset, static_cast<uint32_t>(length));
      ASSERT_EQ(state.crc, expected) << offset << " " << length;
    }
  }
  if (!CrcClmulAvailable()) GTEST_SKIP() << "no carry-less multiply on this processor";
  for (size_t length : {size_t{64}, size_t{80}, size_t{128}, size_t{2048}, size_t{4096}}) {
    uint32_t start = static_cast<uint32_t>(rng());
    EXPECT_EQ(CrcFoldClmul(start, bytes + 3, length), BitwiseCrc(start, bytes + 3, length)) << length;
  }
}
