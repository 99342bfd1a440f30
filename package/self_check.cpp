// The self-check: the part of the package in front of the archive (the stub
// with its messages and configuration block, and the settings block) must
// be exactly what the builder wrote. The builder stored the CRC-32 of that
// region, taken with the 4 bytes of the stored CRC itself as zero, in the
// configuration block; the region is read back, the field zeroed and the
// CRC compared.
//
// A region below 64 KB is read in one piece. A larger one (our stub is
// larger) is read in pieces of 32 KB: the search for the signature carries
// the last 7 bytes of each piece into the next, so a signature across a
// boundary is found, and those bytes reach the CRC only once the search has
// passed them, so the CRC field is always zeroed before it is counted.
//
// A Windows package is a PE image that its publisher may sign after
// korvex-pack made it. Signing changes two fields of the PE header (its
// checksum and the certificate table's entry) and appends the certificate
// table after the archive: the check takes those two fields as zero, as
// Authenticode's hash leaves them out (base/pe_signing.h), signed or not.
// They lie in the first piece, which holds at least PE_HEADER_LIMIT bytes.
// A certificate table is never inside the region: signing appends it at the
// end of the file, so an entry that says otherwise is damage.
#include <algorithm>
#include <cstring>

#include "base/abort.h"
#include "base/config_block.h"
#include "base/package_file.h"
#include "base/pe_signing.h"
#include "base/state.h"
#include "package/package.h"
#include "unzip/crc.h"

namespace {

constexpr uint32_t ONE_READ_LIMIT = 0x10000;
constexpr uint32_t PIECE_SIZE = 0x8000;
constexpr uint32_t CARRIED = CONFIG_SIGNATURE_SIZE - 1;

// The working block, released however the check ends.
struct CheckBlock {
  HGLOBAL handle = nullptr;
  uint8_t* bytes = nullptr;
  ~CheckBlock() {
    if (bytes) GlobalUnlock(handle);
    if (handle) GlobalFree(handle);
  }
};

// The stub this program was loaded from is not what the builder wrote: its
// own code and data may be damaged anywhere, so the ending runs nothing of
// them it can avoid (no unwinding, no dialog machinery, no teardown).
[[noreturn]] void FoundDamaged() { FatalAppExit(0, HEADER_CORRUPT_TEXT); }

// Zeroes the PE header's checksum and certificate entry in the first piece
// of the region; refuses a certificate table said to lie inside the region.
void LeaveOutSigningFields(uint8_t* bytes, uint32_t have, uint32_t archiveOffset) {
  PeSigningFields pe = FindPeSigningFields(bytes, have);
  if (pe.checkSumAt != 0) std::memset(bytes + pe.checkSumAt, 0, PE_CHECKSUM_SIZE);
  if (pe.certificateEntryAt == 0) return;
  uint8_t* entry = bytes + pe.certificateEntryAt;
  if (Le32(entry + 4) != 0 && Le32(entry) < archiveOffset) FoundDamaged();
  std::memset(entry, 0, PE_CERTIFICATE_ENTRY_SIZE);
}

}  // namespace

int VerifyPackage(const uint8_t* signature, uint32_t stubCrc, uint32_t archiveOffset) {
  uint32_t pieceSize = archiveOffset < ONE_READ_LIMIT ? archiveOffset : PIECE_SIZE;
  CheckBlock block;
  block.handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, pieceSize + CARRIED);
  if (!block.handle) ReportBadPackage();
  block.bytes = static_cast<uint8_t*>(GlobalLock(block.handle));
  if (!block.bytes) ReportBadPackage();
  if (!SeekPackage(0) || archiveOffset == 0) FoundDamaged();

  uint8_t* bytes = block.bytes;
  uint32_t base = 0;  // file offset of bytes[0]
  uint32_t have = 0;  // bytes in the block
  uint32_t readPos = 0;
  bool found = false;
  uint32_t field = 0;  // file offset of the stored CRC
  state.crc = 0xFFFFFFFF;
  while (readPos < archiveOffset) {
    uint32_t n = std::min(pieceSize, archiveOffset - readPos);
    if (_lread(state.packageFile, bytes + have, n) != n) FoundDamaged();
    have += n;
    readPos += n;
    for (uint32_t i = 0; !found && i + CONFIG_SIGNATURE_SIZE <= have; i++) {
      if (bytes[i] == signature[0] && std::memcmp(bytes + i, signature, CONFIG_SIGNATURE_SIZE) == 0) {
        found = true;
        field = base + i + CONFIG_SIGNATURE_SIZE;
      }
    }
    for (uint32_t k = field; found && k < field + 4; k++) {
      if (k >= base && k < base + have) bytes[k - base] = 0;
    }
    if (base == 0) LeaveOutSigningFields(bytes, have, archiveOffset);
    uint32_t keep = readPos == archiveOffset ? 0 : std::min(have, CARRIED);
    UpdateCrc(bytes, have - keep);
    std::memmove(bytes, bytes + have - keep, keep);
    base += have - keep;
    have = keep;
  }
  if (!found) FoundDamaged();
  state.crc = ~state.crc;
  if (state.crc != stubCrc) FoundDamaged();
  return 0;
}
