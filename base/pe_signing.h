// The parts of a Windows program (a PE image) that signing it changes, as
// the stub's self-check and korvex-pack both find them.
//
// Authenticode signs a PE file by hashing all of it but three parts: the
// optional header's CheckSum, the certificate table's entry in the data
// directories, and the certificate table itself, which the signing tool
// appends at the end of the file. A package is a PE file when its stub is
// the Windows one, and its publisher signs it last, after korvex-pack: the
// self-check therefore takes the same two header fields as zero, as it does
// its own CRC field, so that a package checks itself signed or not. The
// certificate table lies past the archive, outside the checked region.
//
// A file is taken for a PE image when it starts with a DOS header whose
// word at 0x3C points to "PE\0\0" followed by a PE32 or PE32+ optional
// header, all within its first PE_HEADER_LIMIT bytes (linkers put the
// headers in the first page); any other file, the Linux stub's among them,
// has no such fields and is checked whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/format.h"

constexpr uint32_t PE_HEADER_LIMIT = 4096;
constexpr uint32_t PE_CHECKSUM_SIZE = 4;
// A data directory entry: the table's file offset and its size.
constexpr uint32_t PE_CERTIFICATE_ENTRY_SIZE = 8;

struct PeSigningFields {
  // File offsets of the two fields; 0 where the file has none (no PE image
  // has either field at offset 0).
  uint32_t checkSumAt = 0;
  uint32_t certificateEntryAt = 0;
};

// The fields of the image whose first `length` bytes are `head`.
inline PeSigningFields FindPeSigningFields(const uint8_t* head, size_t length) {
  // Offsets in the headers, as the PE format gives them.
  constexpr uint32_t LFANEW_AT = 0x3C;
  constexpr uint32_t FILE_HEADER_SIZE = 20;  // after the 4-byte "PE\0\0"
  constexpr uint32_t OPTIONAL_SIZE_AT = 16;  // in the file header
  constexpr uint32_t CHECKSUM_AT = 64;  // in the optional header, PE32 and PE32+
  constexpr uint16_t PE32_MAGIC = 0x10B;
  constexpr uint16_t PE32_PLUS_MAGIC = 0x20B;
  // Where the count of data directories and the directories stand in the
  // optional header, PE32 then PE32+, and the certificate table's index.
  constexpr uint32_t DIRECTORY_COUNT_AT[2] = {92, 108};
  constexpr uint32_t DIRECTORIES_AT[2] = {96, 112};
  constexpr uint32_t CERTIFICATE_DIRECTORY = 4;

  PeSigningFields fields;
  uint64_t limit = length < PE_HEADER_LIMIT ? length : PE_HEADER_LIMIT;
  if (limit < LFANEW_AT + 4 || head[0] != 'M' || head[1] != 'Z') return fields;
  uint64_t pe = Le32(head + LFANEW_AT);
  uint64_t optional = pe + 4 + FILE_HEADER_SIZE;
  if (optional + 2 > limit || Le32(head + pe) != 0x00004550) return fields;  // "PE\0\0"
  uint16_t magic = Le16(head + optional);
  if (magic != PE32_MAGIC && magic != PE32_PLUS_MAGIC) return fields;
  int kind = magic == PE32_PLUS_MAGIC ? 1 : 0;
  // Only what the optional header holds, by its own size, counts.
  uint64_t optionalSize = Le16(head + pe + 4 + OPTIONAL_SIZE_AT);
  uint64_t optionalEnd = optional + optionalSize;
  if (optionalEnd > limit) return fields;
  if (CHECKSUM_AT + PE_CHECKSUM_SIZE <= optionalSize) fields.checkSumAt = static_cast<uint32_t>(optional + CHECKSUM_AT);
  uint64_t entry = optional + DIRECTORIES_AT[kind] + CERTIFICATE_DIRECTORY * PE_CERTIFICATE_ENTRY_SIZE;
  if (DIRECTORY_COUNT_AT[kind] + 4 <= optionalSize && Le32(head + optional + DIRECTORY_COUNT_AT[kind]) > CERTIFICATE_DIRECTORY &&
      entry + PE_CERTIFICATE_ENTRY_SIZE <= optionalEnd) {
    fields.certificateEntryAt = static_cast<uint32_t>(entry);
  }
  return fields;
}
