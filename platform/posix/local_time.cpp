// Local time to seconds since the epoch, once for every file extracted.
//
// mktime looks at the time zone file again on every call (a system call per
// file); localtime_r uses the zone as last loaded. So mktime is asked only
// when the offset from UTC that the last answer had does not serve: the
// date and time read as UTC, less that offset, is taken when localtime_r
// turns it back into exactly the date and time asked for. That is the
// first guess mktime itself tries (the offset of its previous answer) and
// the answer it gives when the guess fits, so the result is mktime's; a
// time across a change of offset, or one the clock skips, goes to mktime as
// before. Only a time the clock runs twice has two answers; like mktime,
// the offset of the answer before decides.
#include "platform/posix/local_time.h"

namespace host {

namespace {

// The seconds since the epoch of the date and time read as UTC (the
// proleptic Gregorian calendar, without the time zone).
long long SecondsAsUtc(const struct tm& t) {
  long long year = t.tm_year + 1900LL;
  int month = t.tm_mon + 1;
  // Days from 1970-01-01, counting years from March so the leap day is last.
  year -= month <= 2;
  long long era = (year >= 0 ? year : year - 399) / 400;
  long long yearOfEra = year - era * 400;
  long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + t.tm_mday - 1;
  long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  long long days = era * 146097 + dayOfEra - 719468;
  return days * 86400 + t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec;
}

bool SameTime(const struct tm& a, const struct tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// Whether t is a time whose local date and time are exactly local's.
bool Names(time_t t, const struct tm& local) {
  struct tm back;
  return localtime_r(&t, &back) != nullptr && SameTime(back, local);
}

}  // namespace

time_t EpochOfLocalTime(const struct tm& local) {
  static bool known = false;  // whether offset holds the last answer's
  static long long offset;  // local time read as UTC, less the instant
  long long asUtc = SecondsAsUtc(local);
  if (known) {
    time_t t = static_cast<time_t>(asUtc - offset);
    if (Names(t, local)) return t;
  }
  struct tm asked = local;
  asked.tm_isdst = -1;
  time_t t = mktime(&asked);
  // An answer that does not name the time asked for (one the clock skips)
  // gives no offset to go on.
  known = t != static_cast<time_t>(-1) && Names(t, local);
  if (known) offset = asUtc - static_cast<long long>(t);
  return t;
}

}  // namespace host
