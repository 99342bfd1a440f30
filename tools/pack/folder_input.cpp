#include "tools/pack/folder_input.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/common/dos_time.h"
#include "tools/pack/compress.h"
#include "tools/pack/entry_name.h"
#include "tools/pack/fail.h"
#include "tools/pack/input_file.h"
#include "tools/pack/package_file.h"
#include "tools/pack/progress.h"
#include "tools/pack/stub_image.h"

namespace {

// "Made by" MS-DOS, version 2.0: DOS attributes. Names that are not plain
// ASCII carry flag bit 11 (UTF-8), which unzip tools honour over the host.
constexpr uint16_t MADE_BY_DOS = 20;
constexpr uint32_t DOS_ATTRIBUTE_FOLDER = 0x10;
constexpr size_t PIECE_SIZE = 65536;

using FileId = std::pair<dev_t, ino_t>;

struct Walk {
  // The package about to be written, when it is there already.
  std::string output;
  FileId outputId;
  bool haveOutput = false;
  std::string root;  // the folder's real path, which links must stay under
  const std::vector<std::string>* excludes = nullptr;
  std::vector<FolderItem> items;
  std::vector<std::string> problems;
};

const char* SpecialKind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

void Problem(Walk& walk, const std::string& what) { walk.problems.push_back(what); }

bool Excluded(const Walk& walk, const std::string& name, const std::string& rel) {
  for (const std::string& pattern : *walk.excludes) {
    bool wholePath = pattern.find('/') != std::string::npos;
    if (fnmatch(pattern.c_str(), (wholePath ? rel : name).c_str(), FNM_PATHNAME) == 0) return true;
  }
  return false;
}

// The folder itself counts: a link to it is a link to a folder.
bool Under(const std::string& root, const std::string& path) {
  if (path == root) return true;
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
         (root.back() == '/' || path[root.size()] == '/');
}

void AddItem(Walk& walk, const std::string& hostPath, const std::string& utf8Name, bool isFolder, int64_t modified,
             uint64_t size) {
  if (walk.items.size() >= MAX_ENTRIES) {
    Fail("more than " + std::to_string(MAX_ENTRIES) + " entries, more than a ZIP without ZIP64 can hold");
  }
  try {
    CheckStoredName(utf8Name, Printable(utf8Name));
  } catch (const PackError& e) {
    Problem(walk, e.what());
    return;
  }
  FolderItem item;
  item.hostPath = hostPath;
  item.utf8Name = utf8Name;
  item.storedName = utf8Name;
  item.isFolder = isFolder;
  item.modified = modified;
  item.size = size;
  walk.items.push_back(item);
}

// What a symbolic link at `host` leads to, in `st`; false (and a problem
// named) when it is not packed.
bool FollowLink(Walk& walk, const std::string& host, const std::string& rel, struct stat& st) {
  char* real = realpath(host.c_str(), nullptr);
  if (!real) {
    if (errno == ENOENT || errno == ENOTDIR) {
      Problem(walk, rel + ": symbolic link leads nowhere");
    } else if (errno == ELOOP) {
      Problem(walk, rel + ": symbolic link loops");
    } else {
      Problem(walk, rel + ": cannot follow the symbolic link: " + SystemReason());
    }
    return false;
  }
  std::string target = real;
  std::free(real);
  if (!Under(walk.root, target)) {
    Problem(walk, rel + ": symbolic link leads out of the folder, to " + Printable(target));
    return false;
  }
  if (stat(target.c_str(), &st) != 0) {
    Problem(walk, rel + ": cannot read: " + SystemReason());
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    Problem(walk, rel + ": symbolic link to a folder, which is not followed");
    return false;
  }
  return true;
}

void WalkFolder(Walk& walk, const std::string& hostPath, const std::string& prefix, int64_t modified) {
  DIR* dir = opendir(hostPath.c_str());
  if (!dir) {
    Problem(walk, Printable(prefix.empty() ? hostPath : prefix) + ": cannot read the folder: " + SystemReason());
    return;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());

  size_t before = walk.items.size();
  size_t problemsBefore = walk.problems.size();
  for (const std::string& name : names) {
    std::string host = hostPath + "/" + name;
    std::string rel = prefix + name;
    if (Excluded(walk, name, rel)) continue;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
      Problem(walk, Printable(rel) + ": cannot read: " + SystemReason());
      continue;
    }
    if (S_ISLNK(st.st_mode) && !FollowLink(walk, host, Printable(rel), st)) continue;
    if (name.find('\\') != std::string::npos) {
      Problem(walk, Printable(rel) + ": file name holds a backslash, which the stub takes for a folder separator");
      continue;
    }
    FileId id{st.st_dev, st.st_ino};
    if (walk.haveOutput && id == walk.outputId) {
      // An older package is replaced and left out; any other file at the
      // package's name is input, which writing would destroy.
      if (!IsPackage(walk.output)) Problem(walk, Printable(walk.output) + ": is a file of the input; write the package elsewhere");
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // Every name below would be longer still: stop before walking deeper.
      // A stored name has one byte per character.
      size_t characters = std::count_if(rel.begin(), rel.end(), [](char c) { return (c & 0xC0) != 0x80; });
      if (characters + 1 > MAX_NAME_LENGTH) {
        Problem(walk, Printable(rel) + "/: name longer than " + std::to_string(MAX_NAME_LENGTH) + " bytes");
        continue;
      }
      WalkFolder(walk, host, rel + "/", st.st_mtime);
    } else if (S_ISREG(st.st_mode)) {
      if (static_cast<uint64_t>(st.st_size) > MAX_OFFSET) {
        Problem(walk, Printable(rel) + ": larger than 4 GB, too large for a ZIP without ZIP64");
        continue;
      }
      // A file that cannot be read is found now, with the other problems,
      // not halfway through writing the package.
      int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) {
        Problem(walk, Printable(rel) + ": cannot read: " + SystemReason());
        continue;
      }
      close(fd);
      AddItem(walk, host, rel, false, st.st_mtime, static_cast<uint64_t>(st.st_size));
    } else {
      Problem(walk, Printable(rel) + ": " + SpecialKind(st.st_mode) + "; only files and folders can be packed");
    }
  }
  // A folder whose contents were all refused is not empty.
  if (walk.items.size() == before && walk.problems.size() == problemsBefore && !prefix.empty())
    AddItem(walk, hostPath, prefix, true, modified, 0);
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
      AdvanceProgress(n);
      DeflatePiece(d, piece.data(), n, n == 0, out);
      WritePackage(out);
      out.clear();
      if (n == 0) break;
    }
    EndDeflate(d);
    uint64_t compressed = PackageSize() - start;
    if (compressed < size) {
      if (size > MAX_OFFSET) Fail(Printable(item.utf8Name) + ": grew past 4 GB while being read");
      r.method = METHOD_DEFLATED;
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
    // A file read again to be stored was counted on its first reading.
    if (level == 0) AdvanceProgress(n);
    WritePackage(piece.data(), n);
  }
  CloseInput(file);
  if (level > 0 && (storedCrc != crc || storedSize != size)) Fail(Printable(item.utf8Name) + ": changed while being read");
  if (storedSize > MAX_OFFSET) Fail(Printable(item.utf8Name) + ": grew past 4 GB while being read");
  r.method = METHOD_STORED;
  r.versionNeeded = VERSION_STORED;
  r.crc32 = static_cast<uint32_t>(storedCrc);
  r.compressedSize = static_cast<uint32_t>(storedSize);
  r.uncompressedSize = static_cast<uint32_t>(storedSize);
}

}  // namespace

std::vector<FolderItem> CollectFolder(const std::string& folder, const std::string& output,
                                      const std::vector<std::string>& excludes, std::vector<std::string>& problems) {
  Walk walk;
  walk.excludes = &excludes;
  struct stat st;
  if (!output.empty() && stat(output.c_str(), &st) == 0) {
    walk.output = output;
    walk.outputId = {st.st_dev, st.st_ino};
    walk.haveOutput = true;
  }
  if (stat(folder.c_str(), &st) != 0) Fail(Printable(folder) + ": " + SystemReason());
  char* root = realpath(folder.c_str(), nullptr);
  if (!root) Fail(Printable(folder) + ": " + SystemReason());
  walk.root = root;
  std::free(root);
  WalkFolder(walk, folder, "", st.st_mtime);
  problems.insert(problems.end(), walk.problems.begin(), walk.problems.end());
  return walk.items;
}

void WriteFolderEntries(const std::vector<FolderItem>& items, int level, std::vector<CentralRecord>& records) {
  uint64_t total = 0;
  for (const FolderItem& item : items) total += item.size;
  StartProgress(total);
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
  EndProgress();
}

void DosDateTime(int64_t seconds, uint16_t& date, uint16_t& time) {
  time_t t = static_cast<time_t>(seconds);
  struct tm local;
  if (localtime_r(&t, &local)) {
    DosDateTimeOfLocal(local, date, time);
  } else if (seconds < 0) {
    date = DOS_FIRST_DATE;
    time = DOS_FIRST_TIME;
  } else {
    date = DOS_LAST_DATE;
    time = DOS_LAST_TIME;
  }
}
