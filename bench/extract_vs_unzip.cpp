// Extracting a package of about 100 MB of text-like data: the stub, run
// unattended through its script front-end, against Info-ZIP's
// `unzip -o -qq` on the same package, in the same run. Once deflated, once
// stored. Prints wall time, MB/s and peak memory (max RSS) of each and the
// time ratio; the best of a few alternating runs counts.
//
//   build/bench/bench_extract_vs_unzip [MEGABYTES] [RUNS]
//
// The work folder is $TMPDIR (or /tmp). A benchmark: it never fails on its
// figures.
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Measure {
  double seconds;
  long maxRssKb;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

// The peak resident memory of a stopped process, from the kernel's own
// high-water mark of its memory.
long PeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Runs argv with the environment additions; standard output and error go
// to /dev/null. The peak memory is read when the program is about to exit
// (a ptrace stop at its exit), so it is the program's own: the rusage of a
// child would count the copy of this benchmark it was forked from.
Measure RunTimed(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    setsid();  // no terminal: the stub must not pick its terminal desktop
    FILE* null = std::fopen("/dev/null", "r+");
    dup2(fileno(null), 0);
    dup2(fileno(null), 1);
    dup2(fileno(null), 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  long peak = -1;
  // The first stop is the exec.
  if (waitpid(pid, &status, 0) < 0 || !WIFSTOPPED(status)) Fail("could not start " + argv[0]);
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  for (;;) {
    if (waitpid(pid, &status, 0) < 0) Fail("waitpid");
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    int signal = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peak = PeakKb(pid);
    } else if (WIFSTOPPED(status)) {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(signal)));
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("failed: " + argv[0]);
  return {seconds, peak};
}

// Text-like data: words of a small vocabulary in sentences and lines, about
// 3:1 under deflate, as prose and source code are.
void WriteTextLike(const fs::path& path, size_t size, uint32_t seed) {
  static const char* const WORDS[] = {
      "the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "with", "was", "on", "be", "at",
      "by", "this", "had", "not", "are", "but", "from", "or", "have", "an", "they", "which", "one", "you",
      "were", "all", "her", "she", "there", "would", "their", "we", "him", "been", "has", "when", "who",
      "will", "more", "no", "if", "out", "so", "said", "what", "up", "its", "about", "into", "than",
      "them", "can", "only", "other", "new", "some", "could", "time", "these", "two", "may", "then",
      "do", "first", "any", "my", "now", "such", "like", "our", "over", "man", "me", "even", "most",
      "made", "after", "also", "did", "many", "before", "must", "through", "back", "years", "where",
      "much", "your", "way", "well", "down", "should", "because", "each", "just", "those", "people",
      "archive", "folder", "package", "window", "stream", "record", "header", "offset", "extract"};
  constexpr size_t WORD_COUNT = sizeof WORDS / sizeof WORDS[0];
  std::mt19937 rng(seed);
  std::string text;
  text.reserve(size + 64);
  size_t line = 0;
  while (text.size() < size) {
    // Zipf-like: common words far more often than rare ones.
    size_t k = static_cast<size_t>(WORD_COUNT * std::pow(static_cast<double>(rng()) / rng.max(), 2.5));
    std::string word = WORDS[k < WORD_COUNT ? k : WORD_COUNT - 1];
    if (rng() % 40 == 0) word += std::to_string(rng() % 1000);
    text += word;
    line += word.size() + 1;
    if (rng() % 14 == 0) {
      text += '.';
    }
    if (line > 60 + rng() % 20) {
      text += '\n';
      line = 0;
    } else {
      text += ' ';
    }
  }
  text.resize(size);
  std::ofstream(path, std::ios::binary) << text;
}

void Report(const char* what, double megabytes, const Measure& ours, const Measure& unzip) {
  std::printf("%s\n", what);
  std::printf("  korvex-sfx  %7.3f s  %7.1f MB/s  peak %6.2f MB\n", ours.seconds, megabytes / ours.seconds,
              ours.maxRssKb / 1024.0);
  std::printf("  unzip       %7.3f s  %7.1f MB/s  peak %6.2f MB\n", unzip.seconds, megabytes / unzip.seconds,
              unzip.maxRssKb / 1024.0);
  std::printf("  time ratio  %.2f x unzip's\n", ours.seconds / unzip.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  fs::path self = fs::canonical("/proc/self/exe");
  fs::path build = self.parent_path().parent_path();
  std::string pack = (build / "korvex-pack").string();
  if (!fs::exists(pack)) Fail("korvex-pack not found beside " + build.string());

  const char* tmp = std::getenv("TMPDIR");
  fs::path work = fs::path(tmp && *tmp ? tmp : "/tmp") / ("korvex-bench-" + std::to_string(getpid()));
  fs::create_directories(work / "input");
  // Twenty files in two folders.
  const size_t files = 20;
  size_t total = megabytes << 20;
  for (size_t i = 0; i < files; i++) {
    fs::path dir = work / "input" / (i % 2 ? "docs" : "src");
    fs::create_directories(dir);
    WriteTextLike(dir / ("part" + std::to_string(i) + ".txt"), total / files, static_cast<uint32_t>(i + 1));
  }
  double mb = static_cast<double>(total) / (1 << 20);
  std::printf("data: %.0f MB of text-like data in %zu files; best of %d runs each\n", mb, files, runs);

  for (const char* level : {"-9", "-0"}) {
    fs::path package = work / (std::string("package") + level);
    RunTimed({pack, level, "-o", package.string(), (work / "input").string()});
    std::printf("package %s: %.1f MB\n", level, fs::file_size(package) / 1048576.0);
    fs::path script = work / "script";
    fs::path oursOut = work / "ours";
    fs::path unzipOut = work / "unzip";
    std::ofstream(script) << "type 106 " << oursOut.string() << "\nclick 1\n";
    Measure best[2] = {{1e9, 0}, {1e9, 0}};
    for (int r = 0; r < runs; r++) {
      fs::remove_all(oursOut);
      fs::remove_all(unzipOut);
      Measure u = RunTimed({"unzip", "-o", "-qq", package.string(), "-d", unzipOut.string()});
      Measure o = RunTimed({package.string()},
                           {"KORVEX_SCRIPT=" + script.string(), "KORVEX_TRANSCRIPT=/dev/null"});
      if (o.seconds < best[0].seconds) best[0] = o;
      if (u.seconds < best[1].seconds) best[1] = u;
    }
    // Same output, or the figures mean nothing.
    for (const auto& e : fs::recursive_directory_iterator(unzipOut)) {
      if (!e.is_regular_file()) continue;
      fs::path mine = oursOut / fs::relative(e.path(), unzipOut);
      if (!fs::exists(mine) || fs::file_size(mine) != e.file_size()) Fail("outputs differ: " + mine.string());
    }
    Report(std::string(level) == "-0" ? "stored:" : "deflated (level 9):", mb, best[0], best[1]);
  }
  fs::remove_all(work);
  return 0;
}
