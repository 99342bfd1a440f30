// Local dates and times of the host's time zone, for the DOS services.
#pragma once

#include <ctime>

namespace host {

// The seconds since the epoch of a local date and time (tm_year ...
// tm_sec; the rest is not read), as mktime with tm_isdst = -1 gives them;
// -1 when there are none.
time_t EpochOfLocalTime(const struct tm& local);

}  // namespace host
