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

constexpr size_t PIECE_SIZE = 65536;

using FileId = std::pair<dev_t, ino_t>;

struct Walk {
  bool followLinks = false;
  // The package about to be written, when it is there already: what its
  // name leads to, and the name itself when that is a symbolic link.
  std::string output;
  std::vector<FileId> outputIds;
  std::vector<FileId> folders;  // the folders being walked, outermost first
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

// Adds the item unless its name is one the stub cannot take (a problem then).
bool AddItem(Walk& walk, FolderItem item) {
  if (walk.items.size() >= MAX_ENTRIES) {
    Fail("more than " + std::to_string(MAX_ENTRIES) + " entries, more than a ZIP without ZIP64 can hold");
  }
  try {
    CheckStoredName(item.utf8Name, Printable(item.utf8Name));
    if (item.kind == ItemKind::LINK) CheckLinkTarget(item.linkTarget, Printable(item.utf8Name));
  } catch (const PackError& e) {
    Problem(walk, e.what());
    return false;
  }
  item.storedName = item.utf8Name;
  walk.items.push_back(std::move(item));
  return true;
}

FolderItem ItemOf(const std::string& host, const std::string& name, ItemKind kind, const struct stat& st) {
  FolderItem item;
  item.hostPath = host;
  item.utf8Name = name;
  item.kind = kind;
  item.mode = static_cast<uint16_t>(st.st_mode & 0xFFFF);
  item.modified = st.st_mtime;
  return item;
}

// What the symbolic link at `host` leads to, in `st`, for --follow-links;
// false (and a problem named) when it leads nowhere.
bool FollowLink(Walk& walk, const std::string& host, const std::string& rel, struct stat& st) {
  if (stat(host.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) {
    Problem(walk, rel + ": symbolic link leads nowhere");
  } else if (errno == ELOOP) {
    Problem(walk, rel + ": symbolic link loops");
  } else {
    Problem(walk, rel + ": cannot follow the symbolic link: " + SystemReason());
  }
  return false;
}

bool IsOutput(const Walk& walk, FileId id) {
  return std::find(walk.outputIds.begin(), walk.outputIds.end(), id) != walk.outputIds.end();
}

void WalkFolder(Walk& walk, const std::string& hostPath, const std::string& prefix) {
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

  for (const std::string& name : names) {
    std::string host = hostPath + "/" + name;
    std::string rel = prefix + name;
    if (Excluded(walk, name, rel)) continue;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
      Problem(walk, Printable(rel) + ": cannot read: " + SystemReason());
      continue;
    }
    if (name.find('\\') != std::string::npos) {
      Problem(walk, Printable(rel) + ": file name holds a backslash, which the stub takes for a folder separator");
      continue;
    }
    if (S_ISLNK(st.st_mode) && walk.followLinks && !FollowLink(walk, host, Printable(rel), st)) continue;
    FileId id{st.st_dev, st.st_ino};
    if (IsOutput(walk, id)) {
      // An older package is replaced and left out; any other file at the
      // package's name is input, which writing would destroy.
      if (!S_ISREG(st.st_mode) || !IsPackage(walk.output)) {
        Problem(walk, Printable(walk.output) + ": is a file of the input; write the package elsewhere");
      }
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      // Packed as a link, whatever it leads to: the package makes it as it
      // is and never follows it.
      std::vector<char> target(MAX_LINK_TARGET + 2);
      ssize_t n = readlink(host.c_str(), target.data(), target.size());
      if (n < 0) {
        Problem(walk, Printable(rel) + ": cannot read the symbolic link: " + SystemReason());
        continue;
      }
      FolderItem item = ItemOf(host, rel, ItemKind::LINK, st);
      item.linkTarget.assign(target.data(), static_cast<size_t>(n));
      item.size = item.linkTarget.size();
      AddItem(walk, std::move(item));
    } else if (S_ISDIR(st.st_mode)) {
      if (std::find(walk.folders.begin(), walk.folders.end(), id) != walk.folders.end()) {
        Problem(walk, Printable(rel) + ": symbolic link loops (it leads to a folder it lies in)");
        continue;
      }
      // Its entry carries its mode; a name refused stops the walk there,
      // as every name below would be refused too.
      if (!AddItem(walk, ItemOf(host, rel + "/", ItemKind::FOLDER, st))) continue;
      walk.folders.push_back(id);
      WalkFolder(walk, host, rel + "/");
      walk.folders.pop_back();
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
      FolderItem item = ItemOf(host, rel, ItemKind::REGULAR, st);
      item.size = static_cast<uint64_t>(st.st_size);
      AddItem(walk, std::move(item));
    } else {
      Problem(walk, Printable(rel) + ": " + SpecialKind(st.st_mode) + "; only files, folders and symbolic links can be packed");
    }
  }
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

std::vector<FolderItem> CollectFolder(const std::string& folder, const FolderOptions& options,
                                      std::vector<std::string>& problems) {
  Walk walk;
  walk.followLinks = options.followLinks;
  walk.excludes = &options.excludes;
  struct stat st;
  if (!options.output.empty()) {
    walk.output = options.output;
    if (stat(options.output.c_str(), &st) == 0) walk.outputIds.push_back({st.st_dev, st.st_ino});
    if (lstat(options.output.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) walk.outputIds.push_back({st.st_dev, st.st_ino});
  }
  if (stat(folder.c_str(), &st) != 0) Fail(Printable(folder) + ": " + SystemReason());
  walk.folders.push_back({st.st_dev, st.st_ino});
  WalkFolder(walk, folder, "");
  problems.insert(problems.end(), walk.problems.begin(), walk.problems.end());
  return walk.items;
}

void WriteFolderEntries(const std::vector<FolderItem>& items, int level, std::vector<CentralRecord>& records) {
  uint64_t total = 0;
  for (const FolderItem& item : items) {
    if (item.kind == ItemKind::REGULAR) total += item.size;
  }
  StartProgress(total);
  for (const FolderItem& item : items) {
    CentralRecord r;
    r.versionMadeBy = MADE_BY_UNIX;
    r.externalAttributes = ExternalAttributesOf(item.mode);
    r.name = item.storedName;
    r.flags = NameFlags(r.name);
    r.extra = UnicodePathExtra(r.name, r.name);
    std::string localExtra = r.extra + UnixModeExtra(item.mode);
    DosDateTime(item.modified, r.modDate, r.modTime);
    r.localOffset = Offset32(PackageSize());
    switch (item.kind) {
      case ItemKind::FOLDER:
        r.versionNeeded = VERSION_FOLDER;
        WritePackage(LocalHeaderBytes(r, localExtra));
        break;
      case ItemKind::LINK:
        // The target as the link's data, stored: it is a few bytes.
        r.versionNeeded = VERSION_STORED;
        r.crc32 = static_cast<uint32_t>(
            crc32_z(0, reinterpret_cast<const Bytef*>(item.linkTarget.data()), item.linkTarget.size()));
        r.compressedSize = r.uncompressedSize = static_cast<uint32_t>(item.linkTarget.size());
        WritePackage(LocalHeaderBytes(r, localExtra));
        WritePackage(item.linkTarget);
        break;
      case ItemKind::REGULAR:
        // The header goes first with its sizes still 0 and is written again
        // once the data is in.
        WritePackage(LocalHeaderBytes(r, localExtra));
        WriteFileData(item, level, r);
        WritePackageAt(r.localOffset, LocalHeaderBytes(r, localExtra));
        break;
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
