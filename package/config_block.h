// The configuration block: 30 bytes in the stub's initialized data that the
// package builder fills in. The stub reads it from memory, never from its
// file; the builder finds it in the file by its signature, whose first
// occurrence in the stub image is the block.
#pragma once

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the configuration block is read in place, little-endian");

#pragma pack(push, 1)
struct ConfigBlock {
  uint8_t signature[8];  // "QRT", 0x01, "sfx", 0x02
  uint32_t stubCrc;  // CRC-32 of file bytes [0, archiveOffset) with this field zero; 0 = no check
  uint32_t archiveOffset;  // the first ZIP record
  uint32_t settingsOffset;  // the settings block; 0 = none
  uint32_t endRecordOffset;  // the end-of-central-directory record; 0 = no check
  uint32_t reserved;
  uint8_t options;
  uint8_t options2;
};
#pragma pack(pop)

static_assert(sizeof(ConfigBlock) == 30);

constexpr int CONFIG_SIGNATURE_SIZE = 8;
constexpr int CONFIG_STUB_CRC_OFFSET = 8;
constexpr int CONFIG_ARCHIVE_OFFSET_OFFSET = 12;
constexpr int CONFIG_SETTINGS_OFFSET_OFFSET = 16;
constexpr int CONFIG_END_RECORD_OFFSET_OFFSET = 20;
constexpr int CONFIG_OPTIONS_OFFSET = 28;

constexpr uint8_t OPT_3D_CONTROLS = 0x01;
constexpr uint8_t OPT_OVERWRITE = 0x02;
constexpr uint8_t OPT_FIFTH_STRING = 0x10;

// The stub's own block. Only the stub image holds its signature bytes: no
// other copy of them may exist in the program, or the builder would find
// the wrong one.
extern ConfigBlock configBlock;
