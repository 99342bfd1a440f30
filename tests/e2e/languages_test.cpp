// Names in any language, end to end: packed by korvex-pack, listed by
// Info-ZIP, unzipped through the script front-end into a folder typed as
// "~/..." under a home folder named in Chinese.
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>

#include "tests/e2e/e2e_fixture.h"

namespace {

const std::vector<std::string> NAMES = {
    "fran\xC3\xA7" "ais/r\xC3\xA9sum\xC3\xA9 \xC3\xA9t\xC3\xA9.txt",  // français/résumé été.txt
    "deutsch/Gr\xC3\xB6\xC3\x9F" "e \xC3\xA4nderung.txt",              // deutsch/Größe änderung.txt
    "\xE4\xB8\xAD\xE6\x96\x87/\xE6\x96\x87\xE4\xBB\xB6.txt",             // 中文/文件.txt
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt",  // 日本語/ファイル.txt
    "\xF0\x9F\x98\x80 \xF0\x9F\x8E\x89.txt",                            // 😀 🎉.txt
};

// 2021-06-15 10:20:30 local time: an even second, which DOS times keep.
time_t FixedTime() {
  std::tm tm = {};
  tm.tm_year = 121;
  tm.tm_mon = 5;
  tm.tm_mday = 15;
  tm.tm_hour = 10;
  tm.tm_min = 20;
  tm.tm_sec = 30;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace

TEST_F(E2eTest, NamesInEveryLanguageLandUnderAChineseHomeFolder) {
  std::string tree = dir / "tree";
  for (size_t i = 0; i < NAMES.size(); i++) {
    std::string path = tree + "/" + NAMES[i];
    support::WriteFile(path, support::TextLike(3000 + 1000 * i, static_cast<uint32_t>(i)));
    struct utimbuf times = {FixedTime(), FixedTime()};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
  }
  std::string package = Pack({}, tree);
  // Info-ZIP lists the names as they are.
  support::ProcessResult listed = support::Run({"/usr/bin/unzip", "-Z1", package});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  for (const std::string& name : NAMES) EXPECT_NE(listed.out.find(name + "\n"), std::string::npos) << name;

  std::string chineseHome = dir / "\xE4\xB8\xBB\xE7\x9B\xAE\xE5\xBD\x95";  // 主目录
  support::MakeDirs(chineseHome);
  std::string typed = "~/\xE8\xA7\xA3\xE5\x8E\x8B";  // ~/解压
  // "~" is the home folder on the POSIX host only.
  if (OnWindows()) typed = chineseHome + "/\xE8\xA7\xA3\xE5\x8E\x8B";
  RunResult r = Run(package, {"type 106 " + Shown(typed), "click 1"}, {{"HOME", chineseHome}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r, "status \"5 file(s) unzipped successfully\""));
  std::string target = chineseHome + "/\xE8\xA7\xA3\xE5\x8E\x8B";
  for (const std::string& name : NAMES) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(support::FileExists(target + "/" + name));
    EXPECT_EQ(support::ReadFile(target + "/" + name), support::ReadFile(tree + "/" + name));
    struct stat st;
    ASSERT_EQ(stat((target + "/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, FixedTime());
  }
  // Nothing was made under a folder called "~".
  EXPECT_FALSE(support::FileExists(dir / "~"));
}
