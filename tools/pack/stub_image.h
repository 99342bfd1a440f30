// The stub image and its configuration block.
//
// A package starts with the stub file as given, unchanged except for the
// 30-byte configuration block, which the stub carries blank in its data and
// the builder finds by the first occurrence of its signature.
//
// The Windows stub is a PE image, and so is its package: the package's
// publisher signs it last, and the stub's self-check leaves out the header
// fields signing changes (base/pe_signing.h). korvex-pack computes the
// stub CRC by the same rule, then the PE checksum of the whole package. A
// stub that is itself signed loses its certificate table: the package is a
// new file, which only its own signature can vouch for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/pe_signing.h"

struct StubImage {
  std::string bytes;
  size_t blockOffset;  // where the configuration block starts in `bytes`
  PeSigningFields pe;  // none for a stub that is not a PE image
  bool signatureDropped = false;  // the stub was signed; its certificate table is left out
};

// Reads the stub and finds its blank configuration block; fails on a file
// without one or on one that is already a package. A signed PE stub is
// taken without its certificate table, its entry zeroed; one whose table is
// not at the end of the file, where signing puts it, is refused.
StubImage LoadStub(const std::string& path);

// Whether the file is a package that korvex-pack made: a stub whose
// configuration block is filled in, within the file's first megabytes.
bool IsPackage(const std::string& path);

struct BlockFields {
  uint32_t archiveOffset;
  uint32_t settingsOffset;  // 0: no settings block
  uint32_t endRecordOffset;  // 0: the stub skips its end-record check
  uint8_t options;
  bool withCrc;  // false: stubCrc 0, the stub skips its self-check
};

// Fills the configuration block inside `region`, the package bytes from 0
// to archiveOffset (stub image and settings block). The stub CRC comes last,
// over the whole region with its own four bytes zero and, in a PE image,
// the checksum and certificate entry zero too, as the stub checks it; the
// checksum is left zero here (StampPeChecksum writes it once the package is
// whole).
void FillConfigBlock(std::string& region, const StubImage& stub, const BlockFields& fields);

// The PE checksum of the whole package, as the optional header's CheckSum
// holds it: the file's 16-bit little-endian words (an odd last byte as the
// low byte of one) summed with each carry out of 16 bits added back in,
// the field itself taken as zero, plus the file's length.
class PeChecksum {
 public:
  void Add(const char* data, size_t size);
  uint32_t Result() const;

 private:
  uint64_t sum_ = 0;
  uint64_t length_ = 0;
};
