#include "tools/pack/folder_input.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include "tools/pack/compress.h"
#include "tools/pack/entry_name.h"
#include "tools/pack/fail.h"
#include "tools/pack/input_file.h"
#include "tools/pack/package_file.h"

namespace {

// "Made by" MS-DOS, version 2.0: DOS attributes. Names that are not plain
// ASCII carry flag bit 11 (UTF-8), which unzip tools honour over the host.
constexpr uint16_t MADE_BY_DOS = 20;
constexpr uint16_t VERSION_STORED = 10;
constexpr uint16_t VERSION_DEFLATED = 20;
constexpr uint16_t VERSION_FOLDER = 20;
constexpr uint32_t DOS_ATTRIBUTE_FOLDER = 0x10;
constexpr size_t PIECE_SIZE = 65536;

using FileId = std::pair<dev_t, ino_t>;

struct Walk {
  FileId skip;
  bool haveSkip = false;
  std::vector<FileId> ancestors;  // the folders on the way down, to catch link loops
  std::vector<FolderItem> items;
};

const char* SpecialKind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

void AddItem(Walk& walk, const std::string& hostPath, const std::string& utf8Name, bool isFolder, int64_t modified) {
  if (walk.items.size() >= MAX_ENTRIES) {
    Fail("more than " + std::to_string(MAX_ENTRIES) + " entries, more than a ZIP without ZIP64 can hold");
  }
  FolderItem item;
  item.hostPath = hostPath;
  item.utf8Name = utf8Name;
  CheckStoredName(utf8Name, Printable(utf8Name));
  item.storedName = utf8Name;
  item.isFolder = isFolder;
  item.modified = modified;
  walk.items.push_back(item);
}

void WalkFolder(Walk& walk, const std::string& hostPath, const std::string& prefix, int64_t modified) {
  DIR* dir = opendir(hostPath.c_str());
  if (!dir) Fail(Printable(hostPath) + ": cannot read the folder: " + SystemReason());
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());

  size_t before = walk.items.size();
  for (const std::string& name : names) {
    std::string host = hostPath + "/" + name;
    std::string rel = prefix + name;
    if (name.find('\\') != std::string::npos) {
      Fail(Printable(rel) + ": file name holds a backslash, which the stub takes for a folder separator");
    }
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
      struct stat link;
      if (lstat(host.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) Fail(Printable(rel) + ": symbolic link leads nowhere");
      Fail(Printable(rel) + ": cannot read: " + SystemReason());
    }
    FileId id{st.st_dev, st.st_ino};
    if (walk.haveSkip && id == walk.skip) continue;
    if (S_ISDIR(st.st_mode)) {
      if (std::find(walk.ancestors.begin(), walk.ancestors.end(), id) != walk.ancestors.end()) {
        Fail(Printable(rel) + ": symbolic link loops back to a folder that holds it");
      }
      // Every name below would be longer still: stop before walking deeper.
      // A stored name has one byte per character.
      size_t characters = std::count_if(rel.begin(), rel.end(), [](char c) { return (c & 0xC0) != 0x80; });
      if (characters + 1 > MAX_NAME_LENGTH) {
        Fail(Printable(rel) + "/: name longer than " + std::to_string(MAX_NAME_LENGTH) + " bytes");
      }
      walk.ancestors.push_back(id);
      WalkFolder(walk, host, rel + "/", st.st_mtime);
      walk.ancestors.pop_back();
    } else if (S_ISREG(st.st_mode)) {
      if (static_cast<uint64_t>(st.st_size) > MAX_OFFSET) Fail(Printable(rel) + ": larger than 4 GB, too large for a ZIP without ZIP64");
      AddItem(walk, host, rel, false, st.st_mtime);
    } else {
      Fail(Printable(rel) + ": " + SpecialKind(st.st_mode) + "; only files and folders can be packed");
    }
  }
  if (walk.items.size() == before && !prefix.empty()) AddItem(walk, hostPath, prefix, true, modified);
}

// Writes the file's data at the end of the package and fills in its CRC,
// sizes and method: deflated, unless that is not smaller or the level is 0.
void WriteFileData(const FolderItem& item, int level, CentralRecord& r) {
  InputFile file = OpenInput(item.hostPath);
  uint64_t start = PackageSize();
  std::string piece(PIECE_SIZE, '\0');
  uLong crc = crc32_z(0, nullptr, 0);
  uint64_t size = 0;
  if (level > 0) {
    Deflater d;
    BeginDeflate(d, level);
    std::string out;
    for (;;) {
      size_t n = ReadSome(file, piece.data(), piece.size());
      crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), n);
      size += n;
      DeflatePiece(d, piece.data(), n, n == 0, out);
      WritePackage(out);
      out.clear();
      if (n == 0) break;
    }
    EndDeflate(d);
    uint64_t compressed = PackageSize() - start;
    if (compressed < size) {
      if (size > MAX_OFFSET) Fail(Printable(item.utf8Name) + ": grew past 4 GB while being read");
      r.method = 8;
      r.versionNeeded = VERSION_DEFLATED;
      r.crc32 = static_cast<uint32_t>(crc);
      r.compressedSize = static_cast<uint32_t>(compressed);
      r.uncompressedSize = static_cast<uint32_t>(size);
      CloseInput(file);
      return;
    }
    CutPackage(start);
    if (lseek(file.fd, 0, SEEK_SET) != 0) Fail(Printable(item.hostPath) + ": cannot read: " + SystemReason());
  }
  uLong storedCrc = crc32_z(0, nullptr, 0);
  uint64_t storedSize = 0;
  for (;;) {
    size_t n = ReadSome(file, piece.data(), piece.size());
    if (n == 0) break;
    storedCrc = crc32_z(storedCrc, reinterpret_cast<const Bytef*>(piece.data()), n);
    storedSize += n;
    WritePackage(piece.data(), n);
  }
  CloseInput(file);
  if (level > 0 && (storedCrc != crc || storedSize != size)) Fail(Printable(item.utf8Name) + ": changed while being read");
  if (storedSize > MAX_OFFSET) Fail(Printable(item.utf8Name) + ": grew past 4 GB while being read");
  r.method = 0;
  r.versionNeeded = VERSION_STORED;
  r.crc32 = static_cast<uint32_t>(storedCrc);
  r.compressedSize = static_cast<uint32_t>(storedSize);
  r.uncompressedSize = static_cast<uint32_t>(storedSize);
}

}  // namespace

std::vector<FolderItem> CollectFolder(const std::string& folder, const std::string& skipPath) {
  Walk walk;
  struct stat st;
  if (!skipPath.empty() && stat(skipPath.c_str(), &st) == 0) {
    walk.skip = {st.st_dev, st.st_ino};
    walk.haveSkip = true;
  }
  if (stat(folder.c_str(), &st) != 0) Fail(Printable(folder) + ": " + SystemReason());
  walk.ancestors.push_back({st.st_dev, st.st_ino});
  WalkFolder(walk, folder, "", st.st_mtime);
  return walk.items;
}

void WriteFolderEntries(const std::vector<FolderItem>& items, int level, std::vector<CentralRecord>& records) {
  for (const FolderItem& item : items) {
    CentralRecord r;
    r.versionMadeBy = MADE_BY_DOS;
    r.name = item.storedName;
    r.flags = NameFlags(r.name);
    r.extra = UnicodePathExtra(r.name, r.name);
    DosDateTime(item.modified, r.modDate, r.modTime);
    r.localOffset = Offset32(PackageSize());
    if (item.isFolder) {
      r.versionNeeded = VERSION_FOLDER;
      r.externalAttributes = DOS_ATTRIBUTE_FOLDER;
      WritePackage(LocalHeaderBytes(r, r.extra));
    } else {
      // The header goes first with its sizes still 0 and is written again
      // once the data is in.
      WritePackage(LocalHeaderBytes(r, r.extra));
      WriteFileData(item, level, r);
      WritePackageAt(r.localOffset, LocalHeaderBytes(r, r.extra));
    }
    records.push_back(r);
  }
}

void DosDateTime(int64_t seconds, uint16_t& date, uint16_t& time) {
  time_t t = static_cast<time_t>(seconds);
  struct tm local;
  bool known = localtime_r(&t, &local) != nullptr;
  bool early = known ? local.tm_year + 1900 < 1980 : seconds < 0;
  if (early) {
    date = (0 << 9) | (1 << 5) | 1;
    time = 0;
    return;
  }
  if (!known || local.tm_year + 1900 > 2107) {
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date = static_cast<uint16_t>(((local.tm_year + 1900 - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // A leap second (60) would read as 30 two-second steps, past the minute.
  int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
}
