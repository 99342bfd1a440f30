// One unzip run: the second recovery point, armed around the walk of the
// archive (the first is WinMain's, around start-up).
#pragma once

#include <cstdint>

// Unzips every entry into the unzip folder: 0 when the run completed, else
// the abort code that ended it.
uint16_t UnzipAll();
