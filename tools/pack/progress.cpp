#include "tools/pack/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// A short job ends before anything is shown; a long one is redrawn often
// enough to be seen moving and seldom enough to cost nothing.
constexpr auto QUIET_START = std::chrono::seconds(1);
constexpr auto REDRAW_EVERY = std::chrono::milliseconds(250);

struct Progress {
  bool active = false;
  bool shown = false;
  uint64_t total = 0;
  uint64_t done = 0;
  Clock::time_point started;
  Clock::time_point drawn;
};

Progress progress;

void Draw() {
  double megabytes = 1024.0 * 1024.0;
  int percent = progress.total ? static_cast<int>(progress.done * 100 / progress.total) : 100;
  std::fprintf(stderr, "\rkorvex-pack: %.1f of %.1f MB read (%d%%) ", static_cast<double>(progress.done) / megabytes,
               static_cast<double>(progress.total) / megabytes, percent);
  std::fflush(stderr);
  progress.shown = true;
}

}  // namespace

void StartProgress(uint64_t totalBytes) {
  progress = Progress{};
  progress.active = isatty(STDERR_FILENO) == 1;
  progress.total = totalBytes;
  progress.started = Clock::now();
}

void AdvanceProgress(uint64_t bytes) {
  if (!progress.active) return;
  progress.done += bytes;
  Clock::time_point now = Clock::now();
  if (now - progress.started < QUIET_START || (progress.shown && now - progress.drawn < REDRAW_EVERY)) return;
  progress.drawn = now;
  Draw();
}

void EndProgress() {
  // The line is wiped so that what follows starts on a clean line.
  if (progress.shown) std::fprintf(stderr, "\r\033[K");
  progress = Progress{};
}
