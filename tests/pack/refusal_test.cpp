// What the builder refuses: each case ends with exit status 1, one line on
// stderr naming the problem, and nothing written beside the package.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "tests/pack/pack_fixture.h"
#include "tests/support/zip_builder.h"

namespace {

using support::TempDir;

struct Env {
  TempDir dir;
  std::string stub = dir / "stub";
  std::string in = dir / "in";
  std::string outFolder = dir / "out";
  std::string package = outFolder + "/pkg.exe";

  Env() {
    support::WriteFile(stub, pack::FakeStub(3000, 500, 2));
    support::MakeDirs(outFolder);
  }
  std::vector<std::string> Args(const std::string& input, std::vector<std::string> options = {}) const {
    std::vector<std::string> args{"--stub", stub, "-o", package};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(input);
    return args;
  }
  // A folder holding one file as input.
  std::vector<std::string> Plain(std::vector<std::string> options = {}) const {
    support::WriteFile(in + "/a.txt", "a");
    return Args(in, options);
  }
  // A folder input holding one file of this name.
  std::vector<std::string> FolderWith(const std::string& name) const {
    support::WriteFile(in + "/" + name, "x");
    return Args(in);
  }
  // A ZIP input holding these entries.
  std::vector<std::string> RawZip(const std::string& bytes) const {
    support::WriteFile(dir / "input.zip", bytes);
    return Args(dir / "input.zip");
  }
  std::vector<std::string> ZipWith(const pack::InputZip& zip) const {
    support::WriteFile(dir / "input.zip", pack::MakeZip(zip));
    return Args(dir / "input.zip");
  }
  std::vector<std::string> ZipWith(const pack::InputEntry& entry) const {
    pack::InputZip zip;
    zip.entries.push_back({.name = "fine.txt", .data = "fine"});
    zip.entries.push_back(entry);
    return ZipWith(zip);
  }
};

// The bytes with the lowest bit flipped at `offset` after the first
// `signature` (a central record's or a local header's).
std::string Flipped(std::string bytes, const std::string& signature, size_t offset) {
  bytes[bytes.find(signature) + offset] ^= 0x01;
  return bytes;
}

std::string ZipOf(const pack::InputEntry& entry) {
  pack::InputZip zip;
  zip.entries.push_back(entry);
  return pack::MakeZip(zip);
}

// The external attributes of a link made by Unix: lrwxrwxrwx.
constexpr uint32_t LINK = 0120777u << 16;

const std::string CENTRAL = "PK\x01\x02";
const std::string LOCAL = "PK\x03\x04";

struct Case {
  const char* label;
  std::function<std::vector<std::string>(Env&)> setup;
  const char* error;  // a part of the one line
};

std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    out[e.path()] = e.is_regular_file() ? support::ReadFile(e.path()) : "<folder>";
  }
  return out;
}

const Case CASES[] = {
    // Names of a folder's files.
    {"backslash", [](Env& e) { return e.FolderWith("a\\b.txt"); }, "backslash"},
    {"drive", [](Env& e) { return e.FolderWith("c:d.txt"); }, "c:d.txt: name starts like a drive (\"X:\")"},
    {"control character", [](Env& e) { return e.FolderWith("a\nb.txt"); }, "control character"},
    {"C1 control character", [](Env& e) { return e.FolderWith("a\xC2\x85" "b.txt"); }, "control character"},
    {"not UTF-8", [](Env& e) { return e.FolderWith("\xFF.txt"); }, "not valid UTF-8"},
    // An overlong form is shown as bytes too, never written to the terminal.
    {"overlong UTF-8", [](Env& e) { return e.FolderWith("a\xC0\xAF" "b.txt"); },
     "a\\xC0\\xAFb.txt: name is not valid UTF-8"},
    {"too long", [](Env& e) { return e.FolderWith(std::string(200, 'd') + "/" + std::string(60, 'e')); },
     "longer than 260 bytes"},
    {"fifo",
     [](Env& e) {
       support::MakeDirs(e.in);
       mkfifo((e.in + "/pipe").c_str(), 0600);
       return e.Args(e.in);
     },
     "pipe: a named pipe"},
    {"link target with a control character",
     [](Env& e) {
       support::MakeDirs(e.in);
       symlink("a\x1B[2Jb", (e.in + "/link").c_str());
       return e.Args(e.in);
     },
     "link: symbolic link whose target holds a control character"},
    // With --follow-links, what links lead to.
    {"followed link to a folder above",
     [](Env& e) {
       support::MakeDirs(e.in + "/sub");
       symlink("..", (e.in + "/sub/up").c_str());
       return e.Args(e.in, {"--follow-links"});
     },
     "sub/up: symbolic link loops"},
    {"followed link leading nowhere",
     [](Env& e) {
       support::MakeDirs(e.in);
       symlink("nowhere", (e.in + "/dangling").c_str());
       return e.Args(e.in, {"--follow-links"});
     },
     "dangling: symbolic link leads nowhere"},

    // ZIP inputs.
    {"zip64 end record",
     [](Env& e) {
       pack::InputZip zip;
       zip.entries.push_back({.name = "a", .data = "a"});
       zip.zip64EndRecord = true;
       zip.zip64OffsetBias = uint64_t{1} << 32;
       return e.ZipWith(zip);
     },
     "ZIP64 sizes or offsets past 4 GB"},
    {"zip64 size", [](Env& e) { return e.ZipWith({.name = "big", .data = "b", .centralCompressedSize = 0xFFFFFFFF}); },
     "entry big: ZIP64"},
    {"encrypted", [](Env& e) { return e.ZipWith({.name = "secret", .data = "s", .flags = 0x0001}); },
     "entry secret: encrypted"},
    {"strong encryption", [](Env& e) { return e.ZipWith({.name = "secret", .data = "s", .flags = 0x0040}); },
     "encrypted"},
    {"encrypted by zip",
     [](Env& e) {
       support::WriteFile(e.dir / "plain.txt", "plain");
       EXPECT_EQ(pack::RunTool("zip", {"-q", "-P", "pw", "enc.zip", "plain.txt"}, e.dir.path()).exitCode, 0);
       return e.Args(e.dir / "enc.zip");
     },
     "entry plain.txt: encrypted"},
    {"bzip2", [](Env& e) { return e.ZipWith({.name = "b", .data = "b", .method = 12}); }, "compression method 12"},
    {"dot-dot", [](Env& e) { return e.ZipWith({.name = "../evil.txt", .data = "e"}); }, "climbs out"},
    {"inner dot-dot", [](Env& e) { return e.ZipWith({.name = "a/../../evil.txt", .data = "e"}); }, "climbs out"},
    {"backslash dot-dot", [](Env& e) { return e.ZipWith({.name = "a\\..\\..\\evil", .data = "e"}); }, "climbs out"},
    {"absolute", [](Env& e) { return e.ZipWith({.name = "/etc/evil", .data = "e"}); }, "absolute"},
    {"absolute backslash", [](Env& e) { return e.ZipWith({.name = "\\evil", .data = "e"}); }, "absolute"},
    {"drive", [](Env& e) { return e.ZipWith({.name = "C:evil", .data = "e"}); }, "entry C:evil: name starts like a drive"},
    // Symbolic links of a ZIP input (made by Unix, a link's mode) the stub
    // would not make.
    {"link with an empty target",
     [](Env& e) { return e.ZipWith({.name = "l", .data = "", .madeBy = 0x031E, .externalAttributes = LINK}); },
     "entry l: symbolic link with an empty target"},
    {"link with a target too long",
     [](Env& e) {
       return e.ZipWith({.name = "l", .data = std::string(4096, 't'), .madeBy = 0x031E, .externalAttributes = LINK});
     },
     "entry l: symbolic link whose target is longer than 4095 bytes"},
    {"link target with a NUL",
     [](Env& e) {
       return e.ZipWith({.name = "l", .data = std::string("a\0b", 3), .madeBy = 0x031E, .externalAttributes = LINK});
     },
     "entry l: symbolic link whose target holds a control character"},
    {"link named as a folder",
     [](Env& e) { return e.ZipWith({.name = "l/", .data = "", .madeBy = 0x031E, .externalAttributes = LINK}); },
     "entry l/: symbolic link named as a folder"},
    {"entry below a link",
     [](Env& e) {
       pack::InputZip zip;
       zip.entries.push_back({.name = "d", .data = "/etc", .madeBy = 0x031E, .externalAttributes = LINK});
       zip.entries.push_back({.name = "d/passwd", .data = "x"});
       return e.ZipWith(zip);
     },
     "entry d/passwd lies below the symbolic link d"},
    {"NUL", [](Env& e) { return e.ZipWith({.name = std::string("a\0b", 3), .data = "e"}); }, "NUL"},
    {"empty name", [](Env& e) { return e.ZipWith({.name = "", .data = "e"}); }, "empty name"},
    {"flagged UTF-8 that is not",
     [](Env& e) { return e.ZipWith({.name = "\xFF", .data = "e", .flags = 0x0800}); }, "not UTF-8"},
    {"folder with data", [](Env& e) { return e.ZipWith({.name = "dir/", .data = "data"}); },
     "entry dir/: folder entry that holds data"},
    // What the package would carry must be what the input holds: records that
    // agree, and data that decodes to the declared size and CRC.
    {"central CRC differs from the local one",
     [](Env& e) { return e.RawZip(Flipped(ZipOf({.name = "a.txt", .data = "text"}), CENTRAL, 16)); },
     "entry a.txt: local header and central directory disagree on the CRC-32"},
    {"central size differs from the local one",
     [](Env& e) { return e.RawZip(Flipped(ZipOf({.name = "a.txt", .data = "text"}), CENTRAL, 20)); },
     "entry a.txt: local header and central directory disagree on the compressed size"},
    {"local name differs from the central one",
     [](Env& e) { return e.RawZip(Flipped(ZipOf({.name = "a.txt", .data = "text"}), LOCAL, 30)); },
     "entry a.txt: local header and central directory disagree on the name"},
    {"CRC wrong in both records",
     [](Env& e) { return e.RawZip(Flipped(Flipped(ZipOf({.name = "a.txt", .data = "text"}), CENTRAL, 16), LOCAL, 14)); },
     "entry a.txt: its data has the CRC-32 "},
    {"extra block longer than its field",
     [](Env& e) { return e.ZipWith({.name = "x", .data = "x", .centralExtra = std::string("\x55\x54\x09\x00\x01", 5)}); },
     "entry x: damaged extra field in the central directory"},
    {"deflated data that does not decode",
     [](Env& e) { return e.ZipWith({.name = "bad", .data = "\xff\xff\xff\xff", .method = 8}); },
     "entry bad: deflated data does not decode"},
    {"deflated data longer than its stream",
     [](Env& e) { return e.ZipWith({.name = "long", .data = support::RawDeflate("abc") + "xyz", .method = 8}); },
     "entry long: deflated data does not decode"},
    // Two end records where unzip would take another than the one found: the
    // last one's comment runs past the end of the file, or the one whose
    // comment ends with the file lies before another.
    {"end record whose comment runs past the end",
     [](Env& e) {
       pack::InputZip zip;
       zip.entries.push_back({.name = "a", .data = "a"});
       std::string bytes = pack::MakeZip(zip);
       std::string stray = bytes.substr(bytes.size() - 22);
       stray[20] = 40;
       return e.RawZip(bytes + stray);
     },
     "ambiguous"},
    {"end record inside the comment of another",
     [](Env& e) {
       pack::InputZip inner;
       inner.entries.push_back({.name = "inner", .data = "inner"});
       pack::InputZip outer;
       outer.entries.push_back({.name = "outer", .data = "outer"});
       outer.comment = pack::MakeZip(inner) + "tail";
       return e.ZipWith(outer);
     },
     "ambiguous"},
    {"empty zip", [](Env& e) { return e.ZipWith(pack::InputZip{}); }, "input.zip: no entries; nothing to pack"},
    {"not a zip",
     [](Env& e) {
       support::WriteFile(e.dir / "random.zip", support::RandomBytes(5000, 1));
       return e.Args(e.dir / "random.zip");
     },
     "not a ZIP file"},
    {"entry count",
     [](Env& e) {
       pack::InputZip zip;
       zip.entries.push_back({.name = "a", .data = "a"});
       std::string bytes = pack::MakeZip(zip);
       bytes[bytes.size() - 14] = bytes[bytes.size() - 12] = 2;
       support::WriteFile(e.dir / "count.zip", bytes);
       return e.Args(e.dir / "count.zip");
     },
     "damaged central directory"},

    // Settings.
    {"folder too long", [](Env& e) { return e.Plain({"--folder", std::string(262, 'f')}); },
     "--folder: 262 bytes, the stub takes at most 261"},
    {"command too long", [](Env& e) { return e.Plain({"--run", std::string(100, 'r')}); },
     "--run: 100 bytes"},
    {"intro too long", [](Env& e) { return e.Plain({"--intro", std::string(514, 'i')}); },
     "--intro: 514 bytes"},
    {"command with a line break", [](Env& e) { return e.Plain({"--run", "a\nb"}); }, "--run: holds a control character"},
    {"command not UTF-8", [](Env& e) { return e.Plain({"--run", "\xC3"}); }, "--run: not valid UTF-8"},
    {"block over 1000 inflated", [](Env& e) { return e.Plain({"--fifth", std::string(996, 'x')}); },
     "settings block is 1001 bytes"},

    // The stub, the input and the package.
    {"stub without block",
     [](Env& e) {
       support::WriteFile(e.stub, support::RandomBytes(3000, 3));
       return e.Plain();
     },
     "no configuration block"},
    {"stub already a package",
     [](Env& e) {
       support::WriteFile(e.in + "/a.txt", "a");
       EXPECT_EQ(pack::Pack({"--stub", e.stub, "-o", e.dir / "first.exe", e.in}).exitCode, 0);
       return std::vector<std::string>{"--stub", e.dir / "first.exe", "-o", e.package, e.in};
     },
     "first.exe: already a package"},
    {"stub missing", [](Env& e) { return std::vector<std::string>{"--stub", e.dir / "none", "-o", e.package, e.stub}; },
     "none: cannot open"},
    {"input missing", [](Env& e) { return e.Args(e.dir / "missing"); }, "missing: No such file or directory"},
    {"package is a folder",
     [](Env& e) {
       support::MakeDirs(e.package);
       return e.Plain();
     },
     "pkg.exe: is a folder"},
    {"package is the input",
     [](Env& e) {
       pack::InputZip zip;
       zip.entries.push_back({.name = "a", .data = "a"});
       support::WriteFile(e.package, pack::MakeZip(zip));
       return e.Args(e.package);
     },
     "is the input"},
    {"package is a file of the input folder",
     [](Env& e) {
       support::WriteFile(e.in + "/f", "an input file");
       e.outFolder = e.in;
       e.package = e.in + "/f";
       return e.Args(e.in);
     },
     "f: is a file of the input; write the package elsewhere"},
    {"package is a link to a file of the input",
     [](Env& e) {
       support::WriteFile(e.in + "/f", "an input file");
       symlink((e.in + "/f").c_str(), e.package.c_str());
       return e.Args(e.in);
     },
     "pkg.exe: is a file of the input; write the package elsewhere"},
    {"empty folder",
     [](Env& e) {
       support::MakeDirs(e.in);
       return e.Args(e.in);
     },
     "in: no files or folders; nothing to pack"},
    {"everything excluded",
     [](Env& e) {
       support::WriteFile(e.in + "/a.txt", "a");
       return e.Args(e.in, {"--exclude", "*.txt"});
     },
     "in: no files or folders; nothing to pack"},
    {"package folder missing",
     [](Env& e) {
       e.package = e.outFolder + "/none/pkg.exe";
       return e.Plain();
     },
     "cannot create"},
};

TEST(Refusals, OneLineExitOneAndNothingWritten) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.label);
    Env env;
    std::vector<std::string> args = c.setup(env);
    std::map<std::string, std::string> before = Contents(env.outFolder);
    support::ProcessResult r = pack::Pack(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("korvex-pack: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(Contents(env.outFolder), before) << "the package folder changed";
  }
}

// Every problem of a tree is listed in one run, one line each and their
// count last; nothing is written. Left out with --exclude, the same tree packs.
TEST(Refusals, EveryProblemOfATreeInOneRunAndExcludedTheTreePacks) {
  Env env;
  support::WriteFile(env.in + "/fine.txt", "fine");
  support::WriteFile(env.in + "/other/passwd", "a file of its own");
  support::WriteFile(env.in + "/a\\b.txt", "x");
  support::WriteFile(env.in + "/C:drive", "x");
  support::WriteFile(env.in + "/deep/er/c:d.txt", "x");
  mkfifo((env.in + "/deep/pipe").c_str(), 0600);
  symlink("nowhere", (env.in + "/dangling").c_str());
  symlink("/etc/passwd", (env.in + "/deep/passwd").c_str());
  symlink("x\ay", (env.in + "/deep/bell").c_str());
  symlink("deep", (env.in + "/folder-link").c_str());
  support::ProcessResult r = pack::Pack(env.Args(env.in, {"--folder", "a\x01b"}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "korvex-pack: --folder: holds a control character\n"
            "korvex-pack: C:drive: name starts like a drive (\"X:\")\n"
            "korvex-pack: a\\b.txt: file name holds a backslash, which the stub takes for a folder separator\n"
            "korvex-pack: deep/bell: symbolic link whose target holds a control character\n"
            "korvex-pack: deep/pipe: a named pipe; only files, folders and symbolic links can be packed\n"
            "korvex-pack: 5 problems; nothing written\n");
  EXPECT_TRUE(Contents(env.outFolder).empty());

  // Own names (at any depth) and paths relative to the input; links are
  // packed as links wherever they lead.
  r = pack::Pack(env.Args(env.in, {"--exclude", "*\\\\*", "--exclude", "C:*", "--exclude", "pipe", "--exclude",
                                   "deep/bell"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(pack::UnzipNames(env.package),
            (std::vector<std::string>{"dangling", "deep/", "deep/er/", "deep/er/c:d.txt", "deep/passwd", "fine.txt",
                                      "folder-link", "other/", "other/passwd"}));
  // An excluded folder is not walked.
  r = pack::Pack(env.Args(env.in, {"--exclude", "deep", "--exclude", "a?b.txt", "--exclude", "C:*", "--exclude",
                                   "dangling", "--exclude", "folder-link", "--exclude", "other"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(pack::UnzipNames(env.package), (std::vector<std::string>{"fine.txt"}));
}

// A file the user cannot read is a problem of the input like the others:
// listed in the same run, before anything is written.
TEST(Refusals, UnreadableFilesAreListedWithTheOtherProblems) {
  Env env;
  support::OpenToAll(env.dir.path());
  support::OpenToAll(env.outFolder);
  support::WriteFile(env.in + "/fine.txt", "fine");
  support::WriteFile(env.in + "/secret.txt", "secret");
  support::WriteFile(env.in + "/sub/private", "private");
  chmod((env.in + "/secret.txt").c_str(), 0200);
  chmod((env.in + "/sub/private").c_str(), 0);
  mkfifo((env.in + "/pipe").c_str(), 0600);
  std::vector<std::string> argv{support::PackProgram()};
  for (const std::string& a : env.Args(env.in)) argv.push_back(a);
  support::ProcessResult r = support::Run(support::Unprivileged(argv));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "korvex-pack: pipe: a named pipe; only files, folders and symbolic links can be packed\n"
            "korvex-pack: secret.txt: cannot read: Permission denied\n"
            "korvex-pack: sub/private: cannot read: Permission denied\n"
            "korvex-pack: 3 problems; nothing written\n");
  EXPECT_TRUE(Contents(env.outFolder).empty());
}

// The limits are inclusive: a name of exactly 260 bytes is packed.
TEST(Refusals, NameOfTheLongestLengthIsTaken) {
  Env env;
  std::string name = std::string(200, 'd') + "/" + std::string(59, 'e');
  ASSERT_EQ(name.size(), 260u);
  support::ProcessResult r = pack::Pack(env.FolderWith(name));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(pack::UnzipNames(env.package), (std::vector<std::string>{std::string(200, 'd') + "/", name}));
}

}  // namespace
