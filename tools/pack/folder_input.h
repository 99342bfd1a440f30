// A folder as input: its contents become the archive, with names relative
// to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/entry_name.h"
#include "tools/pack/zip_format.h"

enum class ItemKind { REGULAR, FOLDER, LINK };

struct FolderItem {
  std::string hostPath;  // where to read it
  std::string utf8Name;  // relative, "/" separators; folders end in "/"
  std::string storedName;  // as stored: the same UTF-8
  ItemKind kind = ItemKind::REGULAR;
  uint16_t mode = 0;  // the Unix mode: file type and permission bits
  int64_t modified = 0;  // seconds since 1970
  uint64_t size = 0;  // of a file, as the walk found it
  std::string linkTarget;  // of a symbolic link
};

struct FolderOptions {
  // Names matching a pattern are left out unseen: a pattern with a "/" is
  // matched (shell wildcards, "*" not crossing "/") against the name
  // relative to the folder, one without against each file's and folder's own
  // name.
  std::vector<std::string> excludes;
  // Symbolic links are packed as links, whatever they lead to; with
  // followLinks, what they lead to is packed in their place.
  bool followLinks = false;
  // The package about to be written: left out when it is an older package,
  // and a problem when it is any other file of the input.
  std::string output;
};

// Walks the folder in sorted order, every folder before what it holds, and
// checks every name; anything the stub could not take is added to
// `problems`, and the walk goes on.
std::vector<FolderItem> CollectFolder(const std::string& folder, const FolderOptions& options,
                                      std::vector<std::string>& problems);

// Writes the entries at the end of the package, files deflated at `level`
// (0 to 9) unless storing is smaller, and adds their central records. Every
// entry is made by Unix, with its mode in the central record and in the
// local extra field the stub reads.
void WriteFolderEntries(const std::vector<FolderItem>& items, int level, std::vector<CentralRecord>& records);

// DOS date and time (local time, 2-second steps) of a time, held within
// what the format can say: 1980-01-01 00:00:00 to 2107-12-31 23:59:58.
void DosDateTime(int64_t seconds, uint16_t& date, uint16_t& time);
