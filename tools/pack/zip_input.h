// A ZIP file as input: its entries are wrapped as they are, with offsets
// made absolute in the package.
//
// The archive is read through its end record and central directory, which
// give each entry's real CRC and sizes; every local header is written anew
// from them, without the data-descriptor flag, and the descriptors of
// streamed entries are dropped. The data bytes are copied unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/entry_name.h"
#include "tools/pack/input_file.h"
#include "tools/pack/zip_format.h"

struct ZipEntry {
  CentralRecord record;  // as it will be written; localOffset is set then
  std::string localExtra;
  uint64_t dataOffset = 0;  // in the input file
  bool link = false;  // a symbolic link: made by Unix with a link's mode
};

struct ZipInput {
  InputFile file;
  std::vector<ZipEntry> entries;
  std::string comment;
};

// Reads and checks the whole central directory; fails on anything the
// stub cannot take: sizes past 4 GB, encryption, methods other
// than stored and deflated, unsafe names, names that are not UTF-8 where
// they say so, symbolic links the stub would not make. Entries made by Unix
// keep their mode, which their local headers repeat for the stub.
ZipInput ReadZip(const std::string& path);

void WriteZipEntries(ZipInput& zip, std::vector<CentralRecord>& records);
