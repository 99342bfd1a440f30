// Placeholders until the engine lands.
#include <cstdlib>
#include "app/abort.h"
#include "app/startup.h"
#include "app/state.h"
#include "package/config_block.h"
#include "package/messages.h"
#include "package/package.h"
#include "ui/ui.h"
#include "unzip/byte_source.h"
#include "unzip/crc.h"
#include "unzip/unzip.h"

// The signature bytes come first, and every offset and option after them is zero.
ConfigBlock configBlock = {{'Q', 'R', 'T', 1, 's', 'f', 'x', 2}, 0, 0, 0, 0, 0, 0, 0};
void CheckEndRecord() {}
// Returns 0, which package.h gives as the result for an intact stub region, without reading the
// package file.
int VerifyPackage(const uint8_t*, uint32_t, uint32_t) { return 0; }
void LoadSettings() {}
void LoadMessages() {}
// Ignores k, so every item gets the same text, including the dialog template at 34.
const char* MessageText(int) { return ""; }
