// The start-up check that the archive's end record is where the
// configuration block says: a package cut short, or with bytes changed in
// front of the end record, is refused before the dialog is shown.
#include "base/abort.h"
#include "base/config_block.h"
#include "base/package_file.h"
#include "base/format.h"
#include "base/messages.h"
#include "base/state.h"
#include "package/package.h"

void CheckEndRecord() {
  uint32_t offset = configBlock.endRecordOffset;
  if (offset == 0) return;
  uint8_t signature[ZIP_SIGNATURE_SIZE];
  if (!SeekPackage(offset) || _lread(state.packageFile, signature, ZIP_SIGNATURE_SIZE) != ZIP_SIGNATURE_SIZE ||
      Le32(signature) != END_SIGNATURE) {
    ReportFatal(MessageText(MSG_DAMAGED_ARCHIVE));
  }
}
