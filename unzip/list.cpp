// --list: a line for each entry as the walk meets it, nothing written.
#include "base/state.h"
#include "unzip/unzip.h"

namespace {

constexpr int LIST_LINE_SIZE = ENTRY_PATH_SIZE + 40;
constexpr int DOS_FIRST_YEAR = 1980;

}  // namespace

void ListEntry() {
  const LocalHeader& e = state.entry;
  // The DOS date and time as stored: year since 1980, month, day; hours,
  // minutes (the two-second field is not shown).
  const unsigned year = DOS_FIRST_YEAR + (e.modDate >> 9);
  const unsigned month = (e.modDate >> 5) & 0x0F;
  const unsigned day = e.modDate & 0x1F;
  const unsigned hour = e.modTime >> 11;
  const unsigned minute = (e.modTime >> 5) & 0x3F;
  char line[LIST_LINE_SIZE];
  char name[ENTRY_PATH_SIZE];
  OemToAnsi(state.entryPath, name);
  wnsprintf(line, LIST_LINE_SIZE, "%lu %04u-%02u-%02u %02u:%02u %s\n", static_cast<DWORD>(e.uncompressedSize), year,
            month, day, hour, minute, name);
  WriteStandardOutput(line);
  state.extractedCount++;
}
