// Local time to seconds since the epoch, once for every file extracted.
//
// mktime looks at the time zone file again on every call (a system call per
// file); localtime_r uses the zone as last loaded. The files of a package
// mostly come in runs from the same hour, so the start of the hour that
// mktime last gave serves the next times of that hour: such a time is taken
// only when localtime_r turns it back into exactly the date and time asked
// for, so an hour that holds a change of offset, or that the clock skips,
// goes to mktime as before. Only an hour the clock runs twice has two
// answers; the one mktime chose for its first time holds for the rest.
#include "platform/posix/local_time.h"

namespace host {

namespace {

bool SameHour(const struct tm& a, const struct tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour;
}

}  // namespace

time_t EpochOfLocalTime(const struct tm& local) {
  static bool known = false;  // whether hour and hourStart hold an hour
  static struct tm hour;
  static time_t hourStart;
  int intoHour = local.tm_min * 60 + local.tm_sec;
  if (known && SameHour(local, hour)) {
    time_t t = hourStart + intoHour;
    struct tm back;
    if (localtime_r(&t, &back) != nullptr && SameHour(back, local) && back.tm_min == local.tm_min &&
        back.tm_sec == local.tm_sec) {
      return t;
    }
  }
  struct tm asked = local;
  asked.tm_isdst = -1;
  time_t t = mktime(&asked);
  known = t != static_cast<time_t>(-1);
  if (known) {
    hour = local;
    hourStart = t - intoHour;
  }
  return t;
}

}  // namespace host
