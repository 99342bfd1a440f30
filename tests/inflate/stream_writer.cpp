/*
 * Builds deflate streams bit by bit, with every writer ending in Bits, which packs fields into
 * bytes_ least significant bit first. CanonicalCodes turns code lengths into codes, and
 * WriteDynamicHeader uses them to write a dynamic block's counts, code-length code and runs.
 */
#include "tests/inflate/stream_writer.h"

StreamWriter& StreamWriter::Bits(uint32_t value, unsigned n) {
  for (unsigned i = 0; i < n; i++, bitCount_++) {
    // A zero byte is appended at each byte boundary, so set bits are only OR-ed in and unused high
    // bits stay zero.
    if (bitCount_ % 8 == 0) bytes_ += '\0';
    if ((value >> i) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (1 << (bitCount_ % 8)));
  }
  return *this;
}

StreamWriter& StreamWriter::Code(uint32_t code, unsigned length) {
  // Feeds Bits from bit length-1 down, so code 0b110 of length 3 goes out as 1, 1, 0.
  for (unsigned i = length; i-- > 0;) Bits((code >> i) & 1, 1);
  return *this;
}

StreamWriter& StreamWriter::Align() {
  while (bitCount_ % 8 != 0) Bits(0, 1);
  return *this;
}

StreamWriter& StreamWriter::Bytes(const std::string& bytes) {
  for (unsigned char c : bytes) Bits(c, 8);
  return *this;
}

StreamWriter& StreamWriter::Stored(bool last, const std::string& data, long nlen) {
  Header(last, 0).Align();
  const uint32_t len = static_cast<uint32_t>(data.size());
  // A negative nlen writes the complement of LEN: 5 data bytes give LEN 0x0005 and NLEN 0xFFFA.
  Bits(len, 16).Bits(nlen < 0 ? (~len & 0xFFFF) : static_cast<uint32_t>(nlen), 16);
  return Bytes(data);
}

StreamWriter& StreamWriter::FixedLiteral(unsigned symbol) {
  if (symbol < 144) return Code(0x30 + symbol, 8);
  if (symbol < 256) return Code(0x190 + symbol - 144, 9);
  if (symbol < 280) return Code(symbol - 256, 7);
  return Code(0xC0 + symbol - 280, 8);
}

std::string StreamWriter::Finish() const { return bytes_; }

std::vector<uint32_t> CanonicalCodes(const std::vector<uint16_t>& lengths) {
  unsigned count[16] = {};
  for (uint16_t len : lengths) count[len]++;
  // Length 0 means no code and must not shift the first codes of the other lengths.
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (unsigned bits = 1; bits < 16; bits++) {
    // Lengths {2,1,3,3} give next[1]=0, next[2]=2, next[3]=6, so codes 10, 0, 110, 111.
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<uint32_t> codes(lengths.size(), 0);
  for (size_t s = 0; s < lengths.size(); s++) {
    if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
  }
  return codes;
}

std::vector<uint16_t> FullCodeLengthCode() {
  std::vector<uint16_t> lengths(19, 4);
  for (unsigned s = 13; s < 19; s++) lengths[s] = 5;
  return lengths;
}

void WriteDynamicHeader(StreamWriter& w, const DynamicCodes& codes, unsigned hclen) {
  static const unsigned ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  w.Bits(static_cast<uint32_t>(codes.literal.size() - 257), 5);
  w.Bits(static_cast<uint32_t>(codes.distance.size() - 1), 5);
  w.Bits(hclen - 4, 4);
  for (unsigned j = 0; j < hclen; j++) w.Bits(codes.codeLength[ORDER[j]], 3);

  std::vector<DynamicCodes::Run> runs = codes.runs;
  // Without runs, each literal length and then each distance length is written as its own symbol.
  if (runs.empty()) {
    for (uint16_t len : codes.literal) runs.push_back({len, 0});
    for (uint16_t len : codes.distance) runs.push_back({len, 0});
  }
  const std::vector<uint32_t> clCodes = CanonicalCodes(codes.codeLength);
  for (const DynamicCodes::Run& run : runs) {
    w.Code(clCodes[run.symbol], codes.codeLength[run.symbol]);
    // Symbols 16, 17 and 18 take 2, 3 and 7 extra bits, written as given.
    if (run.symbol == 16) w.Bits(run.extra, 2);
    if (run.symbol == 17) w.Bits(run.extra, 3);
    if (run.symbol == 18) w.Bits(run.extra, 7);
  }
}
