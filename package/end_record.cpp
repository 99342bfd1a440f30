// The start-up check that the archive's end record is where the
// configuration block says: a package cut short, or with bytes changed in
// front of the end record, is refused before the dialog is shown.
#include "base/abort.h"
#include "base/config_block.h"
#include "base/format.h"
#include "base/messages.h"
#include "base/state.h"
#include "package/package.h"

void CheckEndRecord() {
  uint32_t offset = configBlock.endRecordOffset;
  if (offset == 0) return;
  uint8_t signature[ZIP_SIGNATURE_SIZE];
  // A refused seek gives -1, which is also the offset 0xFFFFFFFF in 32 bits.
  LONG at = _llseek(state.packageFile, static_cast<LONG>(offset), 0);
  if (at == HFILE_ERROR || static_cast<uint32_t>(at) != offset ||
      _lread(state.packageFile, signature, ZIP_SIGNATURE_SIZE) != ZIP_SIGNATURE_SIZE ||
      Le32(signature) != END_SIGNATURE) {
    ReportFatal(MessageText(MSG_DAMAGED_ARCHIVE));
  }
}
