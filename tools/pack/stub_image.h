// The stub image and its configuration block.
//
// A package starts with the stub file as given, unchanged except for the
// 30-byte configuration block, which the stub carries blank in its data and
// the builder finds by the first occurrence of its signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/pack/entry_name.h"

struct StubImage {
  std::string bytes;
  size_t blockOffset;  // where the configuration block starts in `bytes`
  StubHost host;  // a Windows program (its DOS header) or the POSIX stub
};

// Reads the stub and finds its blank configuration block; fails on a file
// without one or on one that is already a package.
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
// over the whole region with its own four bytes zero.
void FillConfigBlock(std::string& region, size_t blockOffset, const BlockFields& fields);
