// File dates in a time zone with summer time: one file after another, as a
// run stamps them, each gets the one instant its local date and time names,
// on either side of a change of offset and in an hour that holds one.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/winapi.h"
#include "tests/support/support.h"

namespace {

// The zone for the test, restored afterwards. POSIX rules need no zone files.
class ZoneTest : public testing::Test {
 protected:
  void Use(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  void TearDown() override {
    if (had) {
      setenv("TZ", previous.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had = std::getenv("TZ") != nullptr;
  std::string previous = had ? std::getenv("TZ") : "";
};

struct Stamp {
  int year, month, day, hour, minute, second;
  int utcOffset;  // of the instant meant: UTC = local - offset
};

// Stamps a file with the local time through the DOS service and returns
// its modification time.
time_t StampedTime(const std::string& path, const Stamp& s) {
  HFILE f = _lcreat(path.c_str(), 0);
  EXPECT_NE(f, HFILE_ERROR);
  WORD date = static_cast<WORD>(((s.year - 1980) << 9) | (s.month << 5) | s.day);
  WORD time = static_cast<WORD>((s.hour << 11) | (s.minute << 5) | (s.second / 2));
  EXPECT_TRUE(DosSetFileTime(f, time, date));
  _lclose(f);
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mtime;
}

time_t Meant(const Stamp& s) {
  struct tm utc = {};
  utc.tm_year = s.year - 1900;
  utc.tm_mon = s.month - 1;
  utc.tm_mday = s.day;
  utc.tm_hour = s.hour;
  utc.tm_min = s.minute;
  utc.tm_sec = s.second;
  return timegm(&utc) - s.utcOffset;
}

TEST_F(ZoneTest, EachFileGetsTheInstantItsLocalTimeNames) {
  // Central European rules; in 2021 summer time began on 28 March at 02:00
  // and ended on 31 October at 03:00.
  Use("CET-1CEST,M3.5.0,M10.5.0/3");
  support::TempDir dir;
  const Stamp stamps[] = {
      {2021, 3, 28, 1, 10, 0, 3600},  {2021, 3, 28, 1, 59, 58, 3600}, {2021, 3, 28, 3, 0, 0, 7200},
      {2021, 3, 28, 3, 30, 2, 7200},  {2021, 6, 15, 12, 0, 0, 7200},  {2021, 6, 15, 12, 34, 56, 7200},
      {2021, 10, 31, 1, 59, 58, 7200}, {2021, 10, 31, 3, 0, 0, 3600}, {2021, 10, 31, 3, 20, 0, 3600},
      {2021, 12, 24, 18, 0, 0, 3600},
  };
  for (const Stamp& s : stamps) {
    SCOPED_TRACE(std::to_string(s.month) + "-" + std::to_string(s.day) + " " + std::to_string(s.hour) + ":" +
                 std::to_string(s.minute));
    EXPECT_EQ(StampedTime(dir / "f", s), Meant(s));
  }
}

TEST_F(ZoneTest, AnHourWithAChangeInsideItGivesEachTimeItsOwnOffset) {
  // Half an hour of summer time from 03:15: the clock goes from 03:15 to
  // 03:45, so 03:10 and 03:50 of that day both exist, half an hour apart in
  // their offsets.
  Use("AAA-1BBB-1:30,M3.5.0/3:15,M10.5.0/3");
  support::TempDir dir;
  const Stamp stamps[] = {{2021, 3, 28, 3, 10, 0, 3600}, {2021, 3, 28, 3, 50, 0, 5400}, {2021, 3, 28, 3, 12, 0, 3600}};
  for (const Stamp& s : stamps) {
    SCOPED_TRACE(std::to_string(s.hour) + ":" + std::to_string(s.minute));
    EXPECT_EQ(StampedTime(dir / "f", s), Meant(s));
  }
}

}  // namespace
