/*
 * Packs a C library local time into the two DOS words and unpacks them again. Packing clamps years
 * before 1980 or after 2107 to DOS's first or last moment, while unpacking checks each field's
 * range and fails instead of normalising.
 */
#include "platform/common/dos_time.h"

#include <cstring>

namespace {

constexpr int DOS_EPOCH_YEAR = 1980;
constexpr int TM_BASE_YEAR = 1900;
// Seven bits of year: 1980 + 127 = 2107.
constexpr int DOS_LAST_YEAR = DOS_EPOCH_YEAR + 127;

}  // namespace

void DosDateTimeOfLocal(const std::tm& local, uint16_t& date, uint16_t& time) {
  int year = local.tm_year + TM_BASE_YEAR;
  if (year < DOS_EPOCH_YEAR) {
    date = DOS_FIRST_DATE;
    time = DOS_FIRST_TIME;
    return;
  }
  if (year > DOS_LAST_YEAR) {
    date = DOS_LAST_DATE;
    time = DOS_LAST_TIME;
    return;
  }
  // Example: 2024-03-15 gives (44 << 9) | (3 << 5) | 15 = 22639.
  date = static_cast<uint16_t>(((year - DOS_EPOCH_YEAR) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // A leap second (60) would read as 30 two-second steps, past the minute.
  int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  // Example: 14:30:45 gives (14 << 11) | (30 << 5) | 22 = 29654, the odd second dropped.
  time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
}

bool LocalOfDosDateTime(uint16_t date, uint16_t time, std::tm& local) {
  int month = (date >> 5) & 0x0F;
  int day = date & 0x1F;
  int hour = time >> 11;
  int minute = (time >> 5) & 0x3F;
  int halfSeconds = time & 0x1F;
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || halfSeconds > 29) return false;
  std::memset(&local, 0, sizeof local);
  local.tm_year = DOS_EPOCH_YEAR - TM_BASE_YEAR + (date >> 9);
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = halfSeconds * 2;
  local.tm_isdst = -1;
  return true;
}
