// The package format: what korvex-pack writes and the stub reads, stated
// once for both.
//
// A package is the stub image, then an optional settings block, then an
// ordinary ZIP archive. The stub image carries the configuration block in
// its initialized data; the builder finds the block in the file by its
// signature and fills it in. Every integer in the package and the archive is
// little-endian, and every offset is absolute in the package file.
//
// Offsets of record fields are counted from the first byte of the record,
// its signature included, as ZIP's own description counts them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the configuration block is read in place, little-endian");

// ---------------------------------------------------------------------------
// Little-endian integers of the package
// ---------------------------------------------------------------------------

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// ---------------------------------------------------------------------------
// The configuration block: 30 bytes in the stub's initialized data
// ---------------------------------------------------------------------------

// "QRT", 0x01, "sfx", 0x02. Its first occurrence in the stub image is the
// block, so the stub must hold these bytes nowhere else: in the stub only
// the initializer of its own block reads this constant. (Inline, it is
// stored only in a program that takes its address, as tests do; a constant
// of each file would be stored by every file of an unoptimised build.)
constexpr int CONFIG_SIGNATURE_SIZE = 8;
inline constexpr uint8_t CONFIG_SIGNATURE[CONFIG_SIGNATURE_SIZE] = {'Q', 'R', 'T', 0x01, 's', 'f', 'x', 0x02};

#pragma pack(push, 1)
struct ConfigBlock {
  uint8_t signature[CONFIG_SIGNATURE_SIZE];
  uint32_t stubCrc;  // CRC-32 of file bytes [0, archiveOffset) with this field zero; 0 = no check
  uint32_t archiveOffset;  // the first ZIP record; also the end of the settings block
  uint32_t settingsOffset;  // the settings block; 0 = none
  uint32_t endRecordOffset;  // the end-of-central-directory record; 0 = no check
  uint32_t reserved;  // not read; any value
  uint8_t options;  // OPT_* bits
  uint8_t options2;  // not used
};
#pragma pack(pop)

constexpr int CONFIG_BLOCK_SIZE = 30;
constexpr int CONFIG_STUB_CRC_OFFSET = 8;
constexpr int CONFIG_ARCHIVE_OFFSET_OFFSET = 12;
constexpr int CONFIG_SETTINGS_OFFSET_OFFSET = 16;
constexpr int CONFIG_END_RECORD_OFFSET_OFFSET = 20;
constexpr int CONFIG_OPTIONS_OFFSET = 28;

static_assert(sizeof(ConfigBlock) == CONFIG_BLOCK_SIZE);
static_assert(offsetof(ConfigBlock, stubCrc) == CONFIG_STUB_CRC_OFFSET);
static_assert(offsetof(ConfigBlock, archiveOffset) == CONFIG_ARCHIVE_OFFSET_OFFSET);
static_assert(offsetof(ConfigBlock, settingsOffset) == CONFIG_SETTINGS_OFFSET_OFFSET);
static_assert(offsetof(ConfigBlock, endRecordOffset) == CONFIG_END_RECORD_OFFSET_OFFSET);
static_assert(offsetof(ConfigBlock, options) == CONFIG_OPTIONS_OFFSET);

// Bits of `options`; no others are defined.
constexpr uint8_t OPT_3D_CONTROLS = 0x01;
constexpr uint8_t OPT_OVERWRITE = 0x02;  // "Overwrite Files Without Prompting" starts ticked
constexpr uint8_t OPT_FIFTH_STRING = 0x10;  // the settings block carries a fifth string

// ---------------------------------------------------------------------------
// The settings block: raw deflate, between the stub image and the archive
// ---------------------------------------------------------------------------

// Inflated, the block is NUL-terminated strings back to back: the unzip
// folder, the after-unzip command, a string the stub reads past, the intro
// text, and a fifth one, read past as well, when OPT_FIFTH_STRING is set.

// The stub reads at most this many stored bytes and inflates into this many.
constexpr int SETTINGS_MAX_SIZE = 1000;
// The longest strings the stub's buffers take, in bytes.
constexpr int MAX_FOLDER_LENGTH = 261;
constexpr int MAX_COMMAND_LENGTH = 99;
constexpr int MAX_INTRO_LENGTH = 513;

// The longest path the stub takes: its own file's, and a target path (the
// unzip folder and an entry's name). So no stored name is longer either.
constexpr int MAX_PATH_LENGTH = 260;

// ---------------------------------------------------------------------------
// ZIP records
// ---------------------------------------------------------------------------

constexpr int ZIP_SIGNATURE_SIZE = 4;
constexpr uint32_t LOCAL_SIGNATURE = 0x04034B50;  // "PK\3\4"
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014B50;  // "PK\1\2"
constexpr uint32_t END_SIGNATURE = 0x06054B50;  // "PK\5\6"
// "PK00": a spanning marker with nothing after it, in front of the first
// local header of an archive once meant for several disks.
constexpr uint32_t SPANNING_SIGNATURE = 0x30304B50;
constexpr uint32_t DESCRIPTOR_SIGNATURE = 0x08074B50;  // "PK\7\x08", optional
constexpr uint32_t ZIP64_END_SIGNATURE = 0x06064B50;  // "PK\6\6"
constexpr uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064B50;  // "PK\6\7"

// Local file header, followed by the name, the extra field and the data.
constexpr int LOCAL_VERSION_NEEDED = 4;
constexpr int LOCAL_FLAGS = 6;
constexpr int LOCAL_METHOD = 8;
constexpr int LOCAL_MOD_TIME = 10;
constexpr int LOCAL_MOD_DATE = 12;
constexpr int LOCAL_CRC32 = 14;
constexpr int LOCAL_COMPRESSED_SIZE = 18;
constexpr int LOCAL_UNCOMPRESSED_SIZE = 22;
constexpr int LOCAL_NAME_LENGTH = 26;
constexpr int LOCAL_EXTRA_LENGTH = 28;
constexpr int LOCAL_RECORD_SIZE = 30;
// The part after the signature, which the stub reads as one block.
constexpr int LOCAL_HEADER_SIZE = LOCAL_RECORD_SIZE - ZIP_SIGNATURE_SIZE;

// Central directory header, followed by the name, the extra field and the
// comment.
constexpr int CENTRAL_VERSION_MADE_BY = 4;
constexpr int CENTRAL_VERSION_NEEDED = 6;
constexpr int CENTRAL_FLAGS = 8;
constexpr int CENTRAL_METHOD = 10;
constexpr int CENTRAL_MOD_TIME = 12;
constexpr int CENTRAL_MOD_DATE = 14;
constexpr int CENTRAL_CRC32 = 16;
constexpr int CENTRAL_COMPRESSED_SIZE = 20;
constexpr int CENTRAL_UNCOMPRESSED_SIZE = 24;
constexpr int CENTRAL_NAME_LENGTH = 28;
constexpr int CENTRAL_EXTRA_LENGTH = 30;
constexpr int CENTRAL_COMMENT_LENGTH = 32;
constexpr int CENTRAL_DISK = 34;
constexpr int CENTRAL_INTERNAL_ATTRIBUTES = 36;
constexpr int CENTRAL_EXTERNAL_ATTRIBUTES = 38;
constexpr int CENTRAL_LOCAL_OFFSET = 42;
constexpr int CENTRAL_RECORD_SIZE = 46;

// End-of-central-directory record, followed by the archive's comment.
constexpr int END_DISK = 4;
constexpr int END_CENTRAL_DISK = 6;
constexpr int END_DISK_ENTRIES = 8;
constexpr int END_ENTRIES = 10;
constexpr int END_CENTRAL_SIZE = 12;
constexpr int END_CENTRAL_OFFSET = 16;
constexpr int END_COMMENT_LENGTH = 20;
constexpr int END_RECORD_SIZE = 22;

// ZIP64 end-of-central-directory locator, just in front of the end record
// of an archive that has one.
constexpr int ZIP64_LOCATOR_SIZE = 20;

// Data descriptor, after the data of an entry whose FLAG_DATA_DESCRIPTOR is
// set: signature, CRC-32, compressed size, uncompressed size, 4 bytes each.
// The signature is optional in ZIP; the stub takes the sizes from the local
// header and passes over these 16 bytes unread, so the builder writes the
// real sizes into every local header and no descriptor.
constexpr int DATA_DESCRIPTOR_SIZE = 16;

// General-purpose flags.
constexpr uint16_t FLAG_ENCRYPTED = 0x0001;
constexpr uint16_t FLAG_DATA_DESCRIPTOR = 0x0008;  // the only bit the stub examines
constexpr uint16_t FLAG_STRONG_ENCRYPTION = 0x0040;
constexpr uint16_t FLAG_UTF8 = 0x0800;  // the name is UTF-8

// Unix metadata. A central record "made by" Unix (the high byte of its
// version made by) holds the Unix mode (file type and permission bits) in
// the high half of its external attributes, as Info-ZIP's zip writes it. The
// walk reads only local headers, so korvex-pack repeats the mode in a local
// extra field of its own: id EXTRA_UNIX_MODE ("KX"), 2 bytes of data, the
// 16-bit mode, little-endian. Other unzip programs pass over an id they do
// not know.
constexpr uint8_t HOST_UNIX = 3;
constexpr uint16_t EXTRA_UNIX_MODE = 0x584B;
constexpr uint16_t UNIX_MODE_FIELD_SIZE = 2;
constexpr uint16_t UNIX_TYPE_MASK = 0170000;
constexpr uint16_t UNIX_TYPE_FILE = 0100000;
constexpr uint16_t UNIX_TYPE_FOLDER = 0040000;
constexpr uint16_t UNIX_TYPE_LINK = 0120000;
// Read, write and execute of owner, group and others: what the stub applies.
constexpr uint16_t UNIX_PERMISSIONS = 0777;

// Compression methods the stub extracts.
constexpr uint16_t METHOD_STORED = 0;
constexpr uint16_t METHOD_DEFLATED = 8;

// The local header after its signature, as the stub holds the current
// entry's.
struct LocalHeader {
  uint16_t versionNeeded;
  uint16_t flags;  // only FLAG_DATA_DESCRIPTOR is examined
  uint16_t method;  // METHOD_STORED or METHOD_DEFLATED
  uint16_t modTime;  // DOS time
  uint16_t modDate;  // DOS date
  uint32_t crc32;
  uint32_t compressedSize;  // counts down while the data is read
  uint32_t uncompressedSize;  // only tells the host how much room the file needs
  uint16_t nameLength;
  uint16_t extraLength;
};
