// The file calls as the extractor uses them: the package read in pieces of
// at most 2048 bytes with seeks, output files written 2048 bytes at a time,
// and every failure reported by the call that meets it.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "platform/common/host.h"
#include "platform/winapi.h"
#include "tests/support/support.h"

namespace {

const UINT ERROR_COUNT = static_cast<UINT>(HFILE_ERROR);

// expected < 0: no size said beforehand.
std::string WriteThroughCalls(const std::string& path, const std::string& data, size_t piece,
                              long long expected = -1) {
  HFILE f = _lcreat(path.c_str(), 0);
  if (f == HFILE_ERROR) return "create failed";
  if (expected >= 0) ExpectFileSize(f, static_cast<DWORD>(expected));
  for (size_t at = 0; at < data.size(); at += piece) {
    UINT n = static_cast<UINT>(std::min(piece, data.size() - at));
    if (_lwrite(f, data.data() + at, n) != n) return "short write";
  }
  if (_lclose(f) != 0) return "close failed";
  return "";
}

TEST(Files, WrittenInChunksIsByteIdentical) {
  support::TempDir dir;
  for (size_t size : {size_t{0}, size_t{1}, size_t{2048}, size_t{2049}, size_t{65536}, size_t{65537}, size_t{300001}}) {
    std::string data = support::RandomBytes(size, static_cast<uint32_t>(size));
    std::string path = dir / ("out" + std::to_string(size));
    ASSERT_EQ(WriteThroughCalls(path, data, 2048), "") << size;
    EXPECT_EQ(support::ReadFile(path), data) << size;
  }
  // One write larger than the buffer.
  std::string big = support::RandomBytes(200000, 7);
  ASSERT_EQ(WriteThroughCalls(dir / "big", big, big.size()), "");
  EXPECT_EQ(support::ReadFile(dir / "big"), big);
}

// Reads and seeks in a random order give what plain reads of the file give.
TEST(Files, ReadAheadMatchesTheFile) {
  support::TempDir dir;
  std::string data = support::RandomBytes(300000, 3);
  support::WriteFile(dir / "package", data);
  HFILE f = _lopen((dir / "package").c_str(), OF_READ | OF_SHARE_DENY_WRITE);
  ASSERT_NE(f, HFILE_ERROR);
  std::mt19937 rng(5);
  long position = 0;
  std::string buffer(140000, '\0');
  for (int step = 0; step < 3000; step++) {
    int what = static_cast<int>(rng() % 10);
    if (what < 6) {
      UINT count = what == 0 ? static_cast<UINT>(rng() % 140000) : static_cast<UINT>(rng() % 2049);
      UINT expected = position >= static_cast<long>(data.size())
                          ? 0
                          : static_cast<UINT>(std::min<long>(count, static_cast<long>(data.size()) - position));
      ASSERT_EQ(_lread(f, buffer.data(), count), expected) << step;
      ASSERT_EQ(buffer.substr(0, expected), data.substr(static_cast<size_t>(std::min<long>(position, static_cast<long>(data.size()))), expected));
      position += expected;
    } else {
      int origin = static_cast<int>(rng() % 3);
      LONG offset = static_cast<LONG>(rng() % 320000) - (origin == 0 ? 0 : 160000);
      long base = origin == 0 ? 0 : origin == 1 ? position : static_cast<long>(data.size());
      long target = base + offset;
      LONG result = _llseek(f, offset, origin);
      if (target < 0) {
        ASSERT_EQ(result, HFILE_ERROR);
      } else {
        ASSERT_EQ(result, target);
        position = target;
      }
    }
  }
  EXPECT_EQ(_lclose(f), 0);
}

TEST(Files, HandlesAreNeverZeroNorADescriptor) {
  support::TempDir dir;
  support::WriteFile(dir / "a", "abc");
  // With standard input closed, the next descriptor is 0.
  int saved = dup(0);
  close(0);
  HFILE f = _lopen((dir / "a").c_str(), OF_READ);
  int probe = open("/dev/null", O_RDONLY);
  EXPECT_NE(f, 0);
  EXPECT_NE(f, HFILE_ERROR);
  char c[4] = {};
  EXPECT_EQ(_lread(f, c, 3), 3u);
  EXPECT_STREQ(c, "abc");
  EXPECT_EQ(_lclose(f), 0);
  close(probe);
  dup2(saved, 0);
  close(saved);
  // Closed or unknown handles fail cleanly.
  EXPECT_EQ(_lclose(f), HFILE_ERROR);
  EXPECT_EQ(_lread(f, c, 1), ERROR_COUNT);
  EXPECT_EQ(_lwrite(0, c, 1), ERROR_COUNT);
  EXPECT_EQ(_llseek(12345, 0, 0), HFILE_ERROR);
  EXPECT_EQ(_lopen((dir / "missing").c_str(), OF_READ), HFILE_ERROR);
  EXPECT_EQ(_lopen(dir.path().c_str(), OF_READ), HFILE_ERROR);
}

TEST(Files, PathsTakeBackslashesAndUtf8) {
  support::TempDir dir;
  std::string ansi = dir.path() + "\\caf\xC3\xA9.txt";
  HFILE f = _lcreat(ansi.c_str(), 0);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(_lwrite(f, "x", 1), 1u);
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(support::ReadFile(dir / "caf\xC3\xA9.txt"), "x");
}

TEST(Files, CreateEmptiesAFileAndHonoursTheUmask) {
  support::TempDir dir;
  support::WriteFile(dir / "old", "previous content");
  mode_t old = umask(027);
  HFILE f = _lcreat((dir / "old").c_str(), 0);
  HFILE g = _lcreat((dir / "new").c_str(), 0);
  umask(old);
  ASSERT_NE(f, HFILE_ERROR);
  ASSERT_NE(g, HFILE_ERROR);
  EXPECT_EQ(_lwrite(f, "new", 3), 3u);
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(_lclose(g), 0);
  EXPECT_EQ(support::ReadFile(dir / "old"), "new");
  struct stat st;
  ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Every target that is not a regular file is refused without harm: the
// extractor reports "Can't create output file".
TEST(Files, CreateRefusesWhatIsNotARegularFile) {
  support::TempDir dir;
  support::WriteFile(dir / "victim", "keep me");
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  support::MakeDirs(dir / "folder");
  for (const std::string& target : {dir / "link", dir / "dangling", dir / "fifo", dir / "folder", std::string("/dev/null"),
                                    dir / "no/such/folder/file"}) {
    EXPECT_EQ(_lcreat(target.c_str(), 0), HFILE_ERROR) << target;
  }
  EXPECT_EQ(support::ReadFile(dir / "victim"), "keep me");
  EXPECT_FALSE(support::FileExists(dir / "nowhere"));
}

TEST(Files, SeekWhileWritingKeepsEveryByte) {
  support::TempDir dir;
  std::string path = dir / "f";
  HFILE f = _lcreat(path.c_str(), 0);
  ASSERT_NE(f, HFILE_ERROR);
  std::string data = support::RandomBytes(100000, 9);
  EXPECT_EQ(_lwrite(f, data.data(), 100000), 100000u);
  EXPECT_EQ(_llseek(f, 0, 1), 100000);
  EXPECT_EQ(_llseek(f, 10, 0), 10);
  EXPECT_EQ(_lwrite(f, "HELLO", 5), 5u);
  data.replace(10, 5, "HELLO");
  EXPECT_EQ(_llseek(f, 0, 2), 100000);
  EXPECT_EQ(_lwrite(f, "END", 3), 3u);
  data += "END";
  // Reading back through the same handle sees what was written.
  EXPECT_EQ(_llseek(f, -3, 2), 100000);
  char tail[4] = {};
  EXPECT_EQ(_lread(f, tail, 3), 3u);
  EXPECT_STREQ(tail, "END");
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(support::ReadFile(path), data);
}

// What the disk holds for the file: no reservation is left past its end.
long long AllocatedBytes(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_blocks) * 512;
}

// Whatever size was said beforehand: none, the right one, more (a damaged
// header) or less than is written.
TEST(Files, NoReservedSpaceIsLeftAfterClose) {
  support::TempDir dir;
  struct Case {
    size_t size;
    long long expected;
  };
  const Case cases[] = {{3000, -1}, {70000, -1}, {3000, 3000}, {70000, 70000}, {3000, 1 << 20}, {300000, 70000}};
  for (const Case& c : cases) {
    std::string path = dir / ("f" + std::to_string(c.size) + "-" + std::to_string(c.expected));
    std::string data = support::RandomBytes(c.size, 1);
    ASSERT_EQ(WriteThroughCalls(path, data, 2048, c.expected), "");
    EXPECT_EQ(support::ReadFile(path), data);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    long long rounded = (static_cast<long long>(c.size) + st.st_blksize - 1) / st.st_blksize * st.st_blksize;
    // One block more may be the file system's own: ext4 counts the block
    // that indexes the extents of a file reserved in several pieces.
    EXPECT_LE(AllocatedBytes(path), rounded + st.st_blksize) << c.size << " said " << c.expected;
  }
}

// The extractor's loop: 2048 bytes per _lwrite until one comes back short.
struct FillResult {
  long long accepted = 0;  // bytes the calls reported as written
  UINT lastResult = 0;  // the result of the call that came back short
  int calls = 0;
};

FillResult FillUntilShort(HFILE f, long long limit) {
  std::string chunk = support::RandomBytes(2048, 11);
  FillResult r;
  while (r.accepted < limit) {
    UINT n = _lwrite(f, chunk.data(), 2048);
    r.calls++;
    if (n != 2048) {
      r.lastResult = n;
      if (n != ERROR_COUNT) r.accepted += n;
      break;
    }
    r.accepted += 2048;
  }
  return r;
}

// A small file system of each kind the host meets: in memory (tmpfs, which
// gives back what a refused reservation took) and on disk (ext4, which
// keeps it). Mounted on mountPoint; false where this machine cannot (not
// root, no loop devices, no mkfs.ext4).
bool MountSmall(const std::string& kind, const std::string& mountPoint, const std::string& image) {
  if (kind == "tmpfs") return mount("korvex-test", mountPoint.c_str(), "tmpfs", 0, "size=1m") == 0;
  int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ftruncate(fd, 4 << 20) != 0) return false;
  close(fd);
  for (const char* mkfs : {"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"}) {
    if (access(mkfs, X_OK) != 0) continue;
    return support::Run({mkfs, "-q", "-F", image}).exitCode == 0 &&
           support::Run({"/bin/mount", "-o", "loop", image, mountPoint}).exitCode == 0;
  }
  return false;
}

TEST(Files, FullFileSystemIsReportedByTheWriteThatDoesNotFit) {
  for (const std::string kind : {"tmpfs", "ext4"}) {
    SCOPED_TRACE(kind);
    support::TempDir dir;
    std::string mountPoint = dir / "small";
    support::MakeDirs(mountPoint);
    if (!MountSmall(kind, mountPoint, dir / "image")) {
      std::printf("cannot mount a small %s here: not tested on it\n", kind.c_str());
      continue;
    }
    std::string path = mountPoint + "/big";
    // The file's size said beforehand: none, more than the disk holds, and
    // less than is then written (300 KB; 4 KB, a file written straight
    // through).
    for (long long expected : {-1LL, 4LL << 20, 300LL << 10, 4LL << 10}) {
      SCOPED_TRACE(expected);
      HFILE f = _lcreat(path.c_str(), 0);
      ASSERT_NE(f, HFILE_ERROR);
      if (expected >= 0) ExpectFileSize(f, static_cast<DWORD>(expected));
      FillResult r = FillUntilShort(f, 4LL << 20);
      EXPECT_TRUE(r.lastResult == ERROR_COUNT || r.lastResult < 2048) << r.lastResult;
      EXPECT_GT(r.accepted, 512 * 1024);
      EXPECT_EQ(_lclose(f), 0);
      // Every byte reported as written is in the file, and nothing more.
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_size, r.accepted);
      std::string content = support::ReadFile(path);
      std::string chunk = support::RandomBytes(2048, 11);
      for (long long at = 0; at + 2048 <= r.accepted; at += 2048) {
        ASSERT_EQ(content.compare(static_cast<size_t>(at), 2048, chunk), 0) << at;
      }
    }
    // A small file still fits after the big one is gone: no space is held
    // back.
    unlink(path.c_str());
    EXPECT_EQ(WriteThroughCalls(mountPoint + "/small", std::string(500000, 'x'), 2048), "");
    EXPECT_LE(AllocatedBytes(mountPoint + "/small"), 500000 + 4096);
    // Nor by a file said to be far larger than the room left (a damaged
    // header), whose reservation is refused: it keeps what it holds, and
    // the next file still fits.
    unlink((mountPoint + "/small").c_str());
    EXPECT_EQ(WriteThroughCalls(mountPoint + "/said-big", std::string(100000, 'y'), 2048, 64LL << 20), "");
    EXPECT_LE(AllocatedBytes(mountPoint + "/said-big"), 100000 + 4096);
    EXPECT_EQ(WriteThroughCalls(mountPoint + "/after", std::string(500000, 'z'), 2048), "");
    umount2(mountPoint.c_str(), MNT_DETACH);
  }
}

// Under a file size limit the write that crosses it comes back short and the
// next one fails; the program is not killed by SIGXFSZ.
TEST(Files, FileSizeLimitIsReportedByTheWriteThatCrossesIt) {
  support::TempDir dir;
  std::string path = dir / "limited";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit = {10000, 10000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
    HFILE f = _lcreat(path.c_str(), 0);
    if (f == HFILE_ERROR) _exit(11);
    FillResult r = FillUntilShort(f, 1 << 20);
    if (r.calls != 5 || r.lastResult != 10000 - 4 * 2048) _exit(12);
    std::string more(2048, 'y');
    if (_lwrite(f, more.data(), 2048) != ERROR_COUNT) _exit(13);
    if (_lclose(f) != 0) _exit(14);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 10000);
}

TEST(Files, CloseAllFilesWritesWhatIsBuffered) {
  support::TempDir dir;
  std::string path = dir / "pending";
  HFILE f = _lcreat(path.c_str(), 0);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(_lwrite(f, "pending data", 12), 12u);
  host::CloseAllFiles();
  EXPECT_EQ(support::ReadFile(path), "pending data");
  EXPECT_EQ(_lclose(f), HFILE_ERROR);
}

}  // namespace
