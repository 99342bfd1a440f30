// A folder as input: its contents become the archive, with names relative
// to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/zip_format.h"

struct FolderItem {
  std::string hostPath;  // where to read it
  std::string utf8Name;  // relative, "/" separators; folders end in "/"
  std::string storedName;  // as stored: the same UTF-8
  bool isFolder = false;
  int64_t modified = 0;  // seconds since 1970
  uint64_t size = 0;  // of a file, as the walk found it
};

// Walks the folder in sorted order and checks every name; anything the stub
// could not take is added to `problems`, and the walk goes on. Names matching an exclude pattern are left out
// unseen: a pattern with a "/" is matched (shell wildcards, "*" not crossing
// "/") against the name relative to the folder, one without against each
// file's and folder's own name. A symbolic link to a file inside the folder
// is packed as that file; one to a folder, one leading out of the folder and
// one leading nowhere are problems. The package about to be written
// (`output`) is left out when it is an older package, and a problem when it
// is any other file of the input. Only empty folders get an entry of their own.
std::vector<FolderItem> CollectFolder(const std::string& folder, const std::string& output,
                                      const std::vector<std::string>& excludes, std::vector<std::string>& problems);

// Writes the entries at the end of the package, deflated at `level` (0 to
// 9) unless storing is smaller, and adds their central records.
void WriteFolderEntries(const std::vector<FolderItem>& items, int level, std::vector<CentralRecord>& records);

// DOS date and time (local time, 2-second steps) of a time, held within
// what the format can say: 1980-01-01 00:00:00 to 2107-12-31 23:59:58.
void DosDateTime(int64_t seconds, uint16_t& date, uint16_t& time);
