// Hand-made deflate streams: fields and codes written bit by bit, so a test
// can say exactly what a damaged or unusual stream holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StreamWriter {
 public:
  // A field of n bits, its least significant bit first (RFC 1951, 3.1.1).
  StreamWriter& Bits(uint32_t value, unsigned n);
  // A Huffman code of the given length, its most significant bit first.
  StreamWriter& Code(uint32_t code, unsigned length);
  // Zero bits up to the next byte boundary.
  StreamWriter& Align();
  StreamWriter& Bytes(const std::string& bytes);

  // A block header: the final-block bit and the type.
  StreamWriter& Header(bool last, unsigned type) { return Bits(last ? 1 : 0, 1).Bits(type, 2); }
  // A stored block (header, alignment, LEN, NLEN, data); nlen < 0 means
  // the complement of the length.
  StreamWriter& Stored(bool last, const std::string& data, long nlen = -1);
  // Symbols of the fixed codes.
  StreamWriter& FixedLiteral(unsigned symbol);
  StreamWriter& FixedDistance(unsigned symbol) { return Code(symbol, 5); }

  // The stream, its last byte padded with zero bits.
  std::string Finish() const;
  size_t BitCount() const { return bitCount_; }

 private:
  std::string bytes_;
  size_t bitCount_ = 0;
};

// The canonical codes of a list of code lengths (RFC 1951, 3.2.2).
std::vector<uint32_t> CanonicalCodes(const std::vector<uint16_t>& lengths);

// The lengths of a dynamic block's codes and how they are written.
struct DynamicCodes {
  std::vector<uint16_t> literal;  // HLIT of them (257 to 286, or more to test the limit)
  std::vector<uint16_t> distance;  // HDIST of them (1 to 30, or more)
  std::vector<uint16_t> codeLength;  // 19 lengths of the code-length code, by symbol
  // The code-length symbols with their extra bits; empty: each length
  // written as itself.
  struct Run {
    unsigned symbol;
    unsigned extra;
  };
  std::vector<Run> runs;
};

// A code-length code that gives every symbol 0 to 18 a code (13 of 4 bits,
// 6 of 5 bits).
std::vector<uint16_t> FullCodeLengthCode();

// Writes a dynamic block's header up to its first symbol. `hclen` is the
// number of code-length code lengths written (4 to 19).
void WriteDynamicHeader(StreamWriter& w, const DynamicCodes& codes, unsigned hclen = 19);
