// DOS dates and times, the form ZIP records and the DOS file calls use: a
// local time in two 16-bit words, from 1980-01-01 00:00:00 to 2107-12-31
// 23:59:58 in steps of two seconds.
//
//   date: bits 15-9 years since 1980, 8-5 month (1-12), 4-0 day (1-31)
//   time: bits 15-11 hour, 10-5 minute, 4-0 seconds / 2
//
// Host-neutral (a broken-down local time of the C library on either side),
// so that the hosts and korvex-pack convert alike.
#pragma once

#include <cstdint>
#include <ctime>

// DOS's first moment, 1980-01-01 00:00:00, which stands for anything earlier.
constexpr uint16_t DOS_FIRST_DATE = (0 << 9) | (1 << 5) | 1;
constexpr uint16_t DOS_FIRST_TIME = 0;
// Its last, 2107-12-31 23:59:58, which stands for anything later.
constexpr uint16_t DOS_LAST_DATE = (127 << 9) | (12 << 5) | 31;
constexpr uint16_t DOS_LAST_TIME = (23 << 11) | (59 << 5) | 29;

// The DOS date and time of a local time, held within what DOS can say. A
// leap second counts as the last second of its minute.
void DosDateTimeOfLocal(const std::tm& local, uint16_t& date, uint16_t& time);

// The local time a DOS date and time stand for (tm_isdst -1: the C library
// decides), or false for one no calendar has (month 0, 25 o'clock ...), which
// is never rolled over into another day.
bool LocalOfDosDateTime(uint16_t date, uint16_t time, std::tm& local);
