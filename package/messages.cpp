// The message block: every text the program shows (but the few needed
// before it is loaded) and the dialog template, inflated once at start-up
// into a block that lives until the program ends.
#include <cstring>

#include "base/abort.h"
#include "base/messages.h"
#include "base/state.h"
#include "inflate/inflate.h"
#include "package/package.h"

namespace {

// The copy of the stored block, released however loading ends.
struct StoredCopy {
  uint8_t* bytes = nullptr;
  ~StoredCopy() {
    if (bytes) LocalFree(bytes);
  }
};

}  // namespace

void LoadMessages() {
  StoredCopy copy;
  copy.bytes = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, MESSAGE_BLOCK_STORED_SIZE));
  if (!copy.bytes) ReportBadPackage();
  std::memcpy(copy.bytes, MESSAGE_BLOCK_DEFLATED, MESSAGE_BLOCK_STORED_SIZE);
  state.messageBlock = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, MESSAGE_BLOCK_SIZE));
  if (!state.messageBlock) ReportBadPackage();

  // A damaged block is the self-check's to catch; whatever was decoded is used.
  size_t produced;
  CheckInflated(DecodeBuffer(state.decoder, copy.bytes, MESSAGE_BLOCK_STORED_SIZE,
                             reinterpret_cast<uint8_t*>(state.messageBlock), MESSAGE_BLOCK_SIZE, &produced));

  // The texts are stored in the OEM character set; the template is not text.
  OemToAnsiBuff(state.messageBlock, state.messageBlock, MessageTable[MSG_DIALOG_TEMPLATE]);
}

void CheckInflated(uint16_t result) {
  if (result == DECODE_NO_ROOM) ReportBadPackage();
  if (result == DECODE_NO_MEMORY) ReportFatal(NOT_ENOUGH_MEMORY_TEXT);
}
