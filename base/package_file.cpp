// The package file, open for reading from start-up to shutdown.
#include "base/package_file.h"

#include "base/state.h"

BOOL SeekPackage(uint32_t offset) {
  LONG at = _llseek(state.packageFile, static_cast<LONG>(offset), 0);
  return at != HFILE_ERROR && static_cast<uint32_t>(at) == offset;
}
