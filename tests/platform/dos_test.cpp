// The DOS services as the target preparation and the extraction use them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ctime>
#include <string>

#include "platform/winapi.h"
#include "tests/support/support.h"
#include "tests/support/zip_builder.h"

namespace {

const UINT HIDDEN_AND_FOLDERS = DOS_ATTR_HIDDEN | DOS_ATTR_DIRECTORY;

TEST(Dos, FindFirstMatchesHiddenSystemAndFolderBitsAgainstTheMask) {
  support::TempDir dir;
  support::WriteFile(dir / "plain.txt", "12345");
  support::WriteFile(dir / ".hidden", "");
  support::MakeDirs(dir / "folder");
  support::MakeDirs(dir / ".hiddenfolder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "linked").c_str()), 0);
  ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
  struct Case {
    std::string path;
    UINT mask;
    int expected;
  } cases[] = {
      {dir / "plain.txt", 0, 0},
      {dir / ".hidden", 0, 2},
      {dir / ".hidden", DOS_ATTR_HIDDEN, 0},
      {dir / "folder", DOS_ATTR_HIDDEN, 2},
      {dir / "folder", HIDDEN_AND_FOLDERS, 0},
      {dir / ".hiddenfolder", DOS_ATTR_DIRECTORY, 2},
      {dir / ".hiddenfolder", HIDDEN_AND_FOLDERS, 0},
      {dir / "linked", HIDDEN_AND_FOLDERS, 0},
      {dir / "linked", DOS_ATTR_HIDDEN, 2},
      {dir / "fifo", HIDDEN_AND_FOLDERS, 2},
      {dir / "fifo", HIDDEN_AND_FOLDERS | DOS_ATTR_SYSTEM, 0},
      {dir / "dangling", HIDDEN_AND_FOLDERS, 2},
      {dir / "missing", HIDDEN_AND_FOLDERS, 2},
      {dir / "missing/deeper", HIDDEN_AND_FOLDERS, 3},
      {dir / "plain.txt/deeper", HIDDEN_AND_FOLDERS, 3},
      {dir.path() + "\\folder", HIDDEN_AND_FOLDERS, 0},
  };
  for (const Case& c : cases) {
    DOSFINDDATA found;
    EXPECT_EQ(DosFindFirst(c.path.c_str(), c.mask, &found), c.expected) << c.path << " mask " << c.mask;
    // Without a transfer area, the same answer.
    EXPECT_EQ(DosFindFirst(c.path.c_str(), c.mask, nullptr), c.expected) << c.path << " mask " << c.mask;
  }
}

TEST(Dos, FindFirstFillsTheTransferArea) {
  support::TempDir dir;
  support::WriteFile(dir / "plain.txt", "12345");
  DOSFINDDATA found;
  ASSERT_EQ(DosFindFirst((dir / "plain.txt").c_str(), 0, &found), 0);
  EXPECT_EQ(found.size, 5u);
  EXPECT_STREQ(found.name, "plain.txt");
  EXPECT_EQ(found.attribute & (DOS_ATTR_DIRECTORY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM), 0);
  EXPECT_GE(found.date >> 9, 40);  // written after 2020
  if (geteuid() != 0) {
    chmod((dir / "plain.txt").c_str(), 0444);
    ASSERT_EQ(DosFindFirst((dir / "plain.txt").c_str(), 0, &found), 0);
    EXPECT_NE(found.attribute & DOS_ATTR_READONLY, 0);
  }
}

// Times outside what DOS can say read as its first or its last moment, never
// as another date within the range.
TEST(Dos, FindFirstHoldsTheDateWithinTheDosRange) {
  support::TempDir dir;
  struct Case {
    const char* name;
    int year;
    WORD date;
    WORD time;
  } cases[] = {
      {"before1980", 1975, support::DosDate(1980, 1, 1), support::DosTime(0, 0, 0)},
      {"within", 2001, support::DosDate(2001, 6, 15), support::DosTime(12, 30, 44)},
      {"after2107", 2150, support::DosDate(2107, 12, 31), support::DosTime(23, 59, 58)},
  };
  for (const Case& c : cases) {
    std::string path = dir / c.name;
    support::WriteFile(path, "x");
    std::tm local = {};
    local.tm_year = c.year - 1900;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 12;
    local.tm_min = 30;
    local.tm_sec = 45;
    local.tm_isdst = -1;
    struct timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << c.name;
    DOSFINDDATA found;
    ASSERT_EQ(DosFindFirst(path.c_str(), 0, &found), 0) << c.name;
    EXPECT_EQ(found.date, c.date) << c.name;
    EXPECT_EQ(found.time, c.time) << c.name;
  }
}

TEST(Dos, MakeDirAndChangeDir) {
  support::TempDir dir;
  support::WriteFile(dir / "file", "");
  EXPECT_EQ(DosMakeDir((dir / "new").c_str()), 0);
  EXPECT_EQ(DosMakeDir((dir / "new").c_str()), 5);  // exists
  EXPECT_EQ(DosMakeDir((dir / "file").c_str()), 5);
  EXPECT_EQ(DosMakeDir((dir / "no/such").c_str()), 3);
  EXPECT_EQ(DosMakeDir((dir.path() + "\\new\\inner").c_str()), 0);
  struct stat st;
  EXPECT_EQ(stat((dir / "new/inner").c_str(), &st), 0);

  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  EXPECT_EQ(DosChangeDir((dir / "missing").c_str()), 3);
  EXPECT_EQ(DosChangeDir((dir.path() + "\\new").c_str()), 0);
  char now[PATH_MAX];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  char expected[PATH_MAX];
  ASSERT_NE(realpath((dir / "new").c_str(), expected), nullptr);
  EXPECT_STREQ(now, expected);
  ASSERT_EQ(chdir(before), 0);
}


// The extractor's questions about one target in a row (in use? a link?
// there?): a missing target answers them at one look, and whatever the host
// makes in between is seen by the next question.
TEST(Dos, TargetQuestionsSeeWhatTheHostMakesInBetween) {
  support::TempDir dir;
  ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
  // A link to nothing is not missing: it is a link.
  EXPECT_EQ(GetModuleHandle((dir / "dangling").c_str()), nullptr);
  EXPECT_TRUE(DosIsLink((dir / "dangling").c_str()));
  EXPECT_EQ(DosFindFirst((dir / "dangling").c_str(), HIDDEN_AND_FOLDERS, nullptr), 2);

  const std::string file = dir / "file";
  EXPECT_EQ(GetModuleHandle(file.c_str()), nullptr);
  EXPECT_FALSE(DosIsLink(file.c_str()));
  EXPECT_EQ(DosFindFirst(file.c_str(), HIDDEN_AND_FOLDERS, nullptr), 2);
  EXPECT_EQ(DosFindFirst((file + "/deeper").c_str(), HIDDEN_AND_FOLDERS, nullptr), 3);

  // Every call of the host that makes something, making the path the first
  // question found missing: the next questions see it.
  struct Case {
    const char* call;
    std::function<void(const std::string& path)> make;
    bool link;  // what it makes is a symbolic link
  };
  auto waitFor = [](const std::string& path) {
    struct stat st;
    for (int i = 0; i < 2000 && lstat(path.c_str(), &st) != 0; i++) usleep(5000);
  };
  const Case cases[] = {
      {"_lcreat", [](const std::string& p) { _lclose(_lcreat(p.c_str(), 0)); }, false},
      {"DosCreateNew",
       [](const std::string& p) {
         HFILE made = HFILE_ERROR;
         EXPECT_EQ(DosCreateNew(p.c_str(), 0, &made), 0);
         _lclose(made);
       },
       false},
      {"DosMakeDir", [](const std::string& p) { EXPECT_EQ(DosMakeDir(p.c_str()), 0); }, false},
      {"DosMakeLink", [](const std::string& p) { EXPECT_EQ(DosMakeLink(p.c_str(), "elsewhere", FALSE), 0); }, true},
      // A program the host starts may make anything.
      {"WinExec",
       [&](const std::string& p) {
         EXPECT_GE(WinExec(("/bin/ln -s elsewhere " + p).c_str(), SW_SHOWNORMAL), 32u);
         waitFor(p);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const std::string path = dir / (std::string("made-by-") + c.call);
    EXPECT_EQ(GetModuleHandle(path.c_str()), nullptr);
    c.make(path);
    EXPECT_EQ(DosIsLink(path.c_str()), c.link ? TRUE : FALSE);
    if (!c.link) {
      EXPECT_EQ(DosFindFirst(path.c_str(), HIDDEN_AND_FOLDERS, nullptr), 0);
    }
  }
}

// Below the creation folder, a name in a folder the host has just made is
// missing until the host tries to make it, whatever call tries and whether
// it succeeds, or makes something by another spelling; what another program
// puts there meanwhile is refused by the create, and looked at after it.
TEST(Dos, NamesInAFolderTheHostMadeAreSeenOnceTried) {
  support::TempDir dir;
  SetCreationFolder(dir.path().c_str());
  const std::string made = dir / "made";
  ASSERT_EQ(DosMakeDir(made.c_str()), 0);
  auto missing = [](const std::string& path) {
    return GetModuleHandle(path.c_str()) == nullptr && !DosIsLink(path.c_str()) &&
           DosFindFirst(path.c_str(), HIDDEN_AND_FOLDERS, nullptr) == 2;
  };
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool link;  // what is there after is a symbolic link
  };
  const Case cases[] = {
      {"file", [](const std::string& p) { _lclose(_lcreat(p.c_str(), 0)); }, false},
      {"new",
       [](const std::string& p) {
         HFILE file = HFILE_ERROR;
         EXPECT_EQ(DosCreateNew(p.c_str(), 0, &file), 0);
         _lclose(file);
       },
       false},
      {"folder", [](const std::string& p) { EXPECT_EQ(DosMakeDir(p.c_str()), 0); }, false},
      {"link", [](const std::string& p) { EXPECT_EQ(DosMakeLink(p.c_str(), "elsewhere", FALSE), 0); }, true},
      // Made by another spelling of the same place.
      {"spelled",
       [](const std::string& p) {
         size_t slash = p.rfind('/');
         _lclose(_lcreat((p.substr(0, slash) + "/." + p.substr(slash)).c_str(), 0));
       },
       false},
      // Planted by another program after the folder was made: the create
      // refuses it, and the next questions look.
      {"planted",
       [](const std::string& p) {
         support::WriteFile(p, "theirs");
         HFILE file = HFILE_ERROR;
         EXPECT_EQ(DosCreateNew(p.c_str(), 0, &file), DOS_FILE_EXISTS);
       },
       false},
      {"planted-link",
       [](const std::string& p) {
         ASSERT_EQ(symlink("elsewhere", p.c_str()), 0);
         HFILE file = HFILE_ERROR;
         EXPECT_NE(DosCreateNew(p.c_str(), 0, &file), 0);
       },
       true},
  };
  bool madeLast = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (madeLast ? ", in the folder made last" : ", in one made before it"));
    const std::string folder = made + "/" + c.name + "-folder";
    ASSERT_EQ(DosMakeDir(folder.c_str()), 0);
    if (!madeLast) {
      ASSERT_EQ(DosMakeDir((folder + "/later").c_str()), 0);
    }
    madeLast = !madeLast;
    const std::string path = folder + "/" + c.name;
    EXPECT_TRUE(missing(path));
    c.make(path);
    EXPECT_EQ(DosIsLink(path.c_str()), c.link ? TRUE : FALSE);
    if (!c.link) {
      EXPECT_EQ(DosFindFirst(path.c_str(), HIDDEN_AND_FOLDERS, nullptr), 0);
    }
  }
  SetCreationFolder(nullptr);
}

// A missing target in a folder found there before answers "file not
// found" without a look at the folder; a program the host starts may remove
// the folder, and the next answer looks again.
TEST(Dos, AFolderFoundThereIsLookedAtAgainAfterAProgramStarts) {
  support::TempDir dir;
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
  const std::string target = dir / "sub/file";
  EXPECT_EQ(DosFindFirst(target.c_str(), HIDDEN_AND_FOLDERS, nullptr), 2);
  EXPECT_EQ(DosFindFirst((dir / "sub/other").c_str(), HIDDEN_AND_FOLDERS, nullptr), 2);
  EXPECT_GE(WinExec(("/bin/rmdir " + (dir / "sub")).c_str(), SW_SHOWNORMAL), 32u);
  struct stat st;
  for (int i = 0; i < 2000 && stat((dir / "sub").c_str(), &st) == 0; i++) usleep(5000);
  EXPECT_EQ(DosFindFirst(target.c_str(), HIDDEN_AND_FOLDERS, nullptr), 3);
}

// The time is set after the buffered data is written, so it stays.
TEST(Dos, SetFileTimeStampsLocalTimeAfterTheLastWrite) {
  support::TempDir dir;
  std::string path = dir / "stamped";
  HFILE f = _lcreat(path.c_str(), 0);
  ASSERT_NE(f, HFILE_ERROR);
  std::string data = support::RandomBytes(5000, 2);
  ASSERT_EQ(_lwrite(f, data.data(), 5000), 5000u);
  // 2001-02-03 04:05:06
  WORD date = static_cast<WORD>(((2001 - 1980) << 9) | (2 << 5) | 3);
  WORD time = static_cast<WORD>((4 << 11) | (5 << 5) | (6 / 2));
  EXPECT_TRUE(DosSetFileTime(f, time, date));
  EXPECT_EQ(_lclose(f), 0);
  // Before reading it back, which may move the access time.
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_atime, st.st_mtime);
  EXPECT_EQ(support::ReadFile(path), data);
  struct tm local;
  localtime_r(&st.st_mtime, &local);
  EXPECT_EQ(local.tm_year, 101);
  EXPECT_EQ(local.tm_mon, 1);
  EXPECT_EQ(local.tm_mday, 3);
  EXPECT_EQ(local.tm_hour, 4);
  EXPECT_EQ(local.tm_min, 5);
  EXPECT_EQ(local.tm_sec, 6);

  // A date no calendar has is refused and leaves the time alone.
  f = _lopen(path.c_str(), OF_READ);
  EXPECT_FALSE(DosSetFileTime(f, 0, 0));
  EXPECT_FALSE(DosSetFileTime(f, time, static_cast<WORD>((21 << 9) | (13 << 5) | 1)));
  _lclose(f);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtime, st.st_mtime);
  EXPECT_FALSE(DosSetFileTime(9999, time, date));
}

}  // namespace
