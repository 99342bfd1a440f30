// korvex-pack: builds a self-extracting package.
//
//   korvex-pack [OPTIONS] -o PACKAGE INPUT
//
// A package is the korvex-sfx stub as given, then the settings block (raw
// deflate), then a ZIP archive of INPUT whose offsets are absolute in the
// package. The stub's configuration block is filled last: the offsets, the
// option bits, and the stub CRC over everything before the archive.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "base/format.h"
#include "tools/pack/fail.h"
#include "tools/pack/folder_input.h"
#include "tools/pack/package_file.h"
#include "tools/pack/progress.h"
#include "tools/pack/settings_block.h"
#include "tools/pack/stub_image.h"
#include "tools/pack/windows_skips.h"
#include "tools/pack/zip_format.h"
#include "tools/pack/zip_input.h"

namespace {

const char* const USAGE_LINE = "usage: korvex-pack [OPTIONS] -o PACKAGE INPUT  (korvex-pack --help for more)\n";

const char* const HELP_TEXT =
    "Usage: korvex-pack [OPTIONS] -o PACKAGE INPUT\n"
    "\n"
    "Builds a self-extracting package: the korvex-sfx stub, a settings block and\n"
    "a ZIP archive of INPUT. INPUT is a folder (its contents are packed, names\n"
    "relative to it) or a ZIP file (wrapped as it is, offsets adjusted).\n"
    "\n"
    "Options:\n"
    "  -o PACKAGE        the package to write; it replaces PACKAGE only when complete\n"
    "  --folder TEXT     the unzip folder the package offers\n"
    "  --run COMMAND     the command to run in the unzip folder after unzipping\n"
    "  --intro TEXT      a message shown before the dialog\n"
    "  --overwrite       \"Overwrite Files Without Prompting\" starts ticked\n"
    "  --3d              use the 3D-controls look\n"
    "  --allow-skipped   pack names the Windows stub would pass over (device names\n"
    "                    such as aux.c, characters such as ? or :, links, names\n"
    "                    that differ only in case), which are refused otherwise\n"
    "  --exclude PATTERN leave out what matches (repeatable): a PATTERN with a \"/\"\n"
    "                    is matched against the name relative to INPUT, one\n"
    "                    without against each file's and folder's own name;\n"
    "                    wildcards * ? [...], \"*\" not crossing \"/\"\n"
    "  --follow-links    pack what a folder's symbolic links lead to, not the links\n"
    "  -0 ... -9         deflate level for a folder's files (default 9, -0 stores);\n"
    "                    a file is stored whenever deflating does not make it smaller\n"
    "  --stub PATH       the stub (default: the korvex-sfx beside korvex-pack, else\n"
    "                    the installed " KORVEX_STUB_FROM_BIN "/korvex-sfx from there)\n"
    "  --quiet           print no summary line\n"
    "  -h, --help        show this text\n"
    "  --version         show the version\n"
    "\n"
    "Options for testing packages (a package made with them is not for users):\n"
    "  --fifth TEXT      a fifth settings string (sets its option bit)\n"
    "  --no-crc          store no stub CRC: the package skips its self-check\n"
    "  --no-end-check    store no end-record offset: the package skips that check\n"
    "\n"
    "Every file, folder and symbolic link is packed with its permission bits, as\n"
    "Info-ZIP's zip -y packs them; a folder's symbolic links are packed as links,\n"
    "wherever they lead. Text is given in UTF-8 and stored in UTF-8; names that\n"
    "are not plain ASCII carry ZIP flag bit 11. Names with control characters,\n"
    "names the package could not write safely (a colon, for a Windows stub) and\n"
    "names longer than 260 bytes are refused. A ZIP input must not need ZIP64,\n"
    "use encryption, or methods other than stored and deflated. Every problem\n"
    "of the input is listed before korvex-pack gives up.\n"
    "On a terminal, a long job shows how much of the input has been read. Done,\n"
    "korvex-pack prints one line: the entries, the input's size, the package's\n"
    "size, how much of the input the archive takes, and the stub used.\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (nothing written), 2 bad usage.\n";

// What ParseArguments gathers from the command line for Pack.
struct Options {
  std::string output;
  std::string input;
  std::string stub;  // empty: the korvex-sfx beside korvex-pack, else the installed one
  FolderOptions folder;
  Settings settings;
  // Option bits for the configuration block: OPT_OVERWRITE and OPT_3D_CONTROLS. Pack adds
  // OPT_FIFTH_STRING when a fifth string is given.
  uint8_t options = 0;
  bool withCrc = true;
  bool withEndCheck = true;
  bool allowSkipped = false;
  bool quiet = false;
  // Deflate level for a folder's files, 0 to 9. At 0 every file is stored.
  int level = 9;
};

// Exits at once with status 2, before any package is begun.
[[noreturn]] void UsageError(const std::string& what) {
  std::fprintf(stderr, "korvex-pack: %s\n%s", what.c_str(), USAGE_LINE);
  std::exit(2);
}

// Walks argv once. Anything not starting with "-", a lone "-", an empty argument and everything
// after "--" counts as an input. Options come in any order; the last of a repeated one wins,
// except --exclude, which adds a pattern. Exactly one input and a non-empty -o are required.
Options ParseArguments(int argc, char** argv) {
  Options o;
  bool haveOutput = false;
  std::vector<std::string> inputs;
  bool optionsEnded = false;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(HELP_TEXT, stdout);
      std::exit(0);
    }
    if (arg == "--version") {
      std::printf("korvex-pack %s\n", KORVEX_VERSION);
      std::exit(0);
    }
    // Options with a value take it as the next argument or after "=".
    std::string name = arg;
    std::string value;
    bool haveValue = false;
    size_t equals = arg.find('=');
    // Only long options split at "=". "--folder=x" gives the name "--folder" and the value "x",
    // while "-o=x" keeps the whole text as its name and is refused as unknown.
    if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      haveValue = true;
    }
    auto takeValue = [&]() -> std::string {
      if (haveValue) return value;
      if (i + 1 >= argc) UsageError(name + " needs a value");
      return argv[++i];
    };
    // A switch given with "=", such as "--quiet=1", matches no branch and ends as an unknown
    // option.
    bool flag = !haveValue;
    if (name == "-o") {
      o.output = takeValue();
      haveOutput = true;
    } else if (name == "--folder") {
      o.settings.folder = takeValue();
    } else if (name == "--run") {
      o.settings.command = takeValue();
    } else if (name == "--intro") {
      o.settings.intro = takeValue();
    } else if (name == "--fifth") {
      o.settings.fifth = takeValue();
      o.settings.haveFifth = true;
    } else if (name == "--exclude") {
      o.folder.excludes.push_back(takeValue());
      if (o.folder.excludes.back().empty()) UsageError("--exclude needs a pattern");
    } else if (name == "--stub") {
      o.stub = takeValue();
      if (o.stub.empty()) UsageError("--stub needs a path");
    } else if (flag && name == "--follow-links") {
      o.folder.followLinks = true;
    } else if (flag && name == "--overwrite") {
      o.options |= OPT_OVERWRITE;
    } else if (flag && name == "--3d") {
      o.options |= OPT_3D_CONTROLS;
    } else if (flag && name == "--quiet") {
      o.quiet = true;
    } else if (flag && name == "--allow-skipped") {
      o.allowSkipped = true;
    } else if (flag && name == "--no-crc") {
      o.withCrc = false;
    } else if (flag && name == "--no-end-check") {
      o.withEndCheck = false;
    } else if (name.size() == 2 && name[1] >= '0' && name[1] <= '9') {
      o.level = name[1] - '0';
    } else {
      UsageError("unknown option " + arg);
    }
  }
  // "-o" with an empty value counts as no package given.
  if (!haveOutput || o.output.empty()) UsageError("no package given (-o PACKAGE)");
  if (inputs.size() != 1) UsageError(inputs.empty() ? "no input given" : "more than one input given");
  o.input = inputs[0];
  return o;
}

// The korvex-sfx beside this program (a build folder), else the one an
// installation put where korvex-pack finds it.
std::string DefaultStub(const char* argv0) {
  std::string self;
  char buffer[4096];
  // The running program's path comes from /proc/self/exe where that exists. Otherwise argv0 serves
  // only when it holds a slash, since a bare name says nothing of the folder.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) {
    self.assign(buffer, static_cast<size_t>(n));
  } else if (std::strchr(argv0, '/')) {
    self = argv0;
  } else {
    Fail("cannot tell where korvex-pack lies to find its korvex-sfx stub; give --stub PATH");
  }
  // Keeps the trailing slash, so "/a/b/korvex-pack" gives "/a/b/".
  std::string folder = self.substr(0, self.rfind('/') + 1);
  const std::string candidates[] = {folder + "korvex-sfx", folder + KORVEX_STUB_FROM_BIN "/korvex-sfx"};
  for (const std::string& candidate : candidates) {
    // The first candidate that can be read wins, so a stub beside the program is taken before an
    // installed one.
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  Fail("no korvex-sfx stub beside korvex-pack (" + Printable(candidates[0]) + ") nor installed (" +
       Printable(candidates[1]) + "); give --stub PATH");
}

// Compares device and inode, so a hard link or a symbolic link to the file counts as the same
// file. Returns false when `path` cannot be stat'ed.
bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b;
  return stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The names the package stores, and which are symbolic links.
std::vector<PackedName> PackedNames(const std::vector<FolderItem>& items, const ZipInput& zip) {
  // In Pack only one of the two lists is filled: folder items for a folder input, ZIP entries
  // otherwise.
  std::vector<PackedName> names;
  for (const FolderItem& item : items) names.push_back({item.storedName, item.kind == ItemKind::LINK});
  for (const ZipEntry& entry : zip.entries) names.push_back({entry.record.name, entry.link});
  return names;
}

// The PE checksum of the package as written (its field still zero), put in
// its field: last, as it covers every byte, the stub CRC included.
void StampPeChecksum(uint32_t at) {
  PeChecksum checksum;
  std::vector<char> buffer(1 << 20);
  // Reads back the whole package as it now stands, a megabyte at a time.
  for (uint64_t offset = 0; offset < PackageSize();) {
    size_t n = ReadPackageAt(offset, buffer.data(), buffer.size());
    // A read that yields nothing before PackageSize() is reached means the file is shorter than
    // what was written.
    if (n == 0) Fail("the package was cut short while being written");
    checksum.Add(buffer.data(), n);
    offset += n;
  }
  std::string field;
  Put32(field, checksum.Result());
  WritePackageAt(at, field);
}

// A size for people: bytes, else kB, MB or GB (powers of 1000) to one
// decimal.
std::string ShownSize(uint64_t bytes) {
  // 999 gives "999 bytes" and 1000 gives "1.0 kB".
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* const units[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000;
  size_t unit = 0;
  // The limit is 999.95 because %.1f would print 999.95 as "1000.0". So 999950 bytes shows as "1.0
  // MB", not "1000.0 kB". The unit stops at TB however large the value.
  while (value >= 999.95 && unit + 1 < std::size(units)) {
    value /= 1000;
    unit++;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

// What was packed, in one line: "PACKAGE: 3 entries, input 12.0 kB, package
// 410.3 kB (archive 4.1 kB, 34% of the input), stub PATH".
std::string Summary(const std::string& package, size_t entries, uint64_t input, uint32_t archiveOffset,
                    const std::string& stubPath) {
  // Everything from the archive's start to the package's end, central directory included.
  uint64_t archive = PackageSize() - archiveOffset;
  std::string line = Printable(package) + ": " + std::to_string(entries) +
                     (entries == 1 ? " entry" : " entries") + ", input " + ShownSize(input) + ", package " +
                     ShownSize(PackageSize()) + " (archive " + ShownSize(archive);
  // The percentage is rounded to the nearest by adding half the divisor: 4100 archive bytes of
  // 12000 input give (410000 + 6000) / 12000 = 34. An empty input gets no percentage, which would
  // divide by zero.
  if (input > 0) line += ", " + std::to_string((archive * 100 + input / 2) / input) + "% of the input";
  return line + "), stub " + Printable(stubPath) + "\n";
}

void Pack(const Options& o, const char* argv0) {
  // Any failure from finding or loading the stub ends the run at once, before the input is looked
  // at.
  std::string stubPath = o.stub.empty() ? DefaultStub(argv0) : o.stub;
  StubImage stub = LoadStub(stubPath);
  // The texts are checked with the input, so that one run lists every
  // problem of both.
  std::vector<std::string> problems;
  std::string settings;
  try {
    // A refused settings text becomes one more problem instead of ending the run.
    settings = BuildSettingsBlock(o.settings);
  } catch (const PackError& e) {
    problems.push_back(e.what());
  }

  struct stat input;
  // stat follows symbolic links, so an input given as a link to a folder is read as a folder.
  if (stat(o.input.c_str(), &input) != 0) Fail(Printable(o.input) + ": " + SystemReason());
  bool folderInput = S_ISDIR(input.st_mode);
  struct stat output;
  if (stat(o.output.c_str(), &output) == 0) {
    if (S_ISDIR(output.st_mode)) Fail(Printable(o.output) + ": is a folder");
    // For a folder input, CollectFolder finds the output among its files instead and leaves an
    // older package out. Here a ZIP input that is the output file itself is refused, since writing
    // the package would destroy it.
    if (!folderInput && SameFile(output, o.input)) Fail(Printable(o.output) + ": is the input; write the package elsewhere");
    if (SameFile(output, stubPath)) Fail(Printable(o.output) + ": is the stub; write the package elsewhere");
  }

  std::vector<FolderItem> items;
  ZipInput zip;
  try {
    if (folderInput) {
      // A copy, because the walk also needs the output's name.
      FolderOptions folder = o.folder;
      folder.output = o.output;
      items = CollectFolder(o.input, folder, problems);
    } else {
      zip = ReadZip(o.input);
    }
  } catch (const PackError& e) {
    problems.push_back(e.what());
  }
  // A package of nothing would be no ZIP that unzip programs open.
  if (problems.empty() && folderInput && items.empty()) {
    problems.push_back(Printable(o.input) + ": no files or folders; nothing to pack");
  }
  // The Windows stub (a PE image) unzips fewer names than Linux stores.
  if (stub.pe.checkSumAt != 0 && !o.allowSkipped) {
    std::vector<std::string> skipped = WindowsStubSkips(PackedNames(items, zip));
    // The hint goes on the last line only, so it shows once after the list.
    if (!skipped.empty()) skipped.back() += " (--allow-skipped packs such names all the same)";
    problems.insert(problems.end(), skipped.begin(), skipped.end());
  }
  // Every problem of the settings, the input and the names goes out as one failure, before the
  // package file is created.
  if (!problems.empty()) FailAll(problems);

  CreatePackage(o.output);
  WritePackage(stub.bytes);
  WritePackage(settings);
  BlockFields fields;
  // The archive starts right after the stub and the settings block; the ZIP offsets written after
  // this are counted from the package's start.
  fields.archiveOffset = Offset32(PackageSize());
  // 0 when the settings block is empty.
  fields.settingsOffset = settings.empty() ? 0 : Offset32(stub.bytes.size());
  std::vector<CentralRecord> records;
  if (folderInput) {
    WriteFolderEntries(items, o.level, records);
  } else {
    WriteZipEntries(zip, records);
  }
  size_t entries = records.size();
  uint64_t inputBytes = 0;
  // The input's size for the summary is the sum of the entries' uncompressed sizes.
  for (const CentralRecord& r : records) inputBytes += r.uncompressedSize;
  uint32_t endRecord =
      WriteCentralDirectory(std::move(records), zip.comment, stub.pe.checkSumAt != 0 ? WINDOWS_PACKAGE_ALIGNMENT : 1);
  // 0 stores no end-record offset, and the package then skips that check.
  fields.endRecordOffset = o.withEndCheck ? endRecord : 0;
  fields.options = o.options | (o.settings.haveFifth ? OPT_FIFTH_STRING : 0);
  fields.withCrc = o.withCrc;

  // The stub and settings are rewritten together because the stub CRC in the configuration block
  // covers everything before the archive. FillConfigBlock fills the block in this copy, which then
  // replaces the package's first bytes.
  std::string region = stub.bytes + settings;
  FillConfigBlock(region, stub, fields);
  WritePackageAt(0, region);
  if (stub.pe.checkSumAt != 0) StampPeChecksum(stub.pe.checkSumAt);
  // Made before the package is committed, told once it is.
  std::string line = o.quiet ? "" : Summary(o.output, entries, inputBytes, fields.archiveOffset, stubPath);
  CommitPackage();
  std::fputs(line.c_str(), stdout);
  // Told after the summary, on stderr, since the package itself was still written.
  if (stub.signatureDropped) {
    std::fprintf(stderr, "korvex-pack: the stub's signature is left out of the package: sign the package itself\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Outside the try: a usage error exits with status 2 before any package exists.
  Options o = ParseArguments(argc, argv);
  try {
    Pack(o, argv[0]);
    return 0;
  } catch (const PackError& e) {
    // Each caught failure ends the progress display and discards the unfinished package before
    // anything is printed.
    EndProgress();
    DiscardPackage();
    // One line a problem.
    std::string lines = e.what();
    // Splits FailAll's text at newlines so every problem gets its own "korvex-pack:" prefix.
    for (size_t start = 0; start <= lines.size();) {
      size_t end = lines.find('\n', start);
      if (end == std::string::npos) end = lines.size();
      std::fprintf(stderr, "korvex-pack: %s\n", lines.substr(start, end - start).c_str());
      start = end + 1;
    }
  } catch (const std::bad_alloc&) {
    EndProgress();
    DiscardPackage();
    std::fprintf(stderr, "korvex-pack: out of memory\n");
  }
  // Reached only through a caught failure, so any refusal or error exits with 1.
  return 1;
}
