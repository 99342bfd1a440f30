// Extraction side by side: the stub (run unattended through its script
// front-end) against bsdtar, 7-Zip and Info-ZIP unzip, each unpacking the
// same package, on five kinds of content the benchmark builds itself:
//
//   text    real text files copied from /usr/share and /usr/include
//   libs    shared libraries copied from /usr/lib
//   stored  incompressible data, packed with -0
//   small   5,000 small text files in nested folders
//   big     one big text-like file
//
// Rounds are interleaved (every program once per round, in a rotating
// order) and the median of the rounds counts; extraction goes into tmpfs and
// into a folder on the disk of the build folder (with a sync before each
// run). Printed: MB/s, the time ratio against bsdtar (on the clock, and of
// processor time, which other work on the machine disturbs far less) and the
// peak memory of each program. Then, unless left out: system calls per file (strace -c -f),
// instructions per MB and per file (callgrind), the terminal front-end
// against the script front-end on the small files (in tmux), and start-up.
//
//   build/bench/bench_extract_corpora [--rounds N] [--big MB] [--text MB]
//       [--stub PATH] [--only NAME,...] [--no-disk] [--no-syscalls] [--no-callgrind]
//       [--no-terminal]
//
// --stub packs with another stub (an older build, to compare before and
// after); the default is korvex-pack's own. --only builds and times only the
// corpora named (the sections after the table need "small" and "text").
//
// A benchmark: it prints figures and never fails on them (only on a
// program that fails or output that differs).
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Measure {
  double seconds;
  long peakKb;
  // The program's own processor time, user and system: on a machine shared
  // with other work it wanders far less than the time on the clock.
  double cpuSeconds;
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

// Runs argv with the environment additions, output to /dev/null, no
// terminal. With `trace`, the peak memory is read when the program is about
// to exit (a ptrace stop at its exit), so it is the program's own: the
// rusage of a child would count the copy of this benchmark it was forked
// from. Threads (7-Zip's) are summed by the kernel into the one figure.
Measure Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}, bool trace = true) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (trace) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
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
  struct rusage usage {};
  if (trace) {
    // The first stop is the exec.
    if (waitpid(pid, &status, 0) < 0 || !WIFSTOPPED(status)) Fail("could not start " + argv[0]);
    // A program that runs another in its place (taskset) stops at that exec
    // too, as an event rather than a signal to pass on.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  }
  for (;;) {
    if (wait4(pid, &status, 0, &usage) < 0) Fail("waitpid");
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    int signal = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peak = PeakKb(pid);
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
      signal = 0;
    } else if (WIFSTOPPED(status)) {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(signal)));
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("failed: " + argv[0]);
  auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return {seconds, peak, toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime)};
}

// The output of a command (through the shell), for tmux.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  return out;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Text-like data: words of a small vocabulary in sentences and lines, about
// 3:1 under deflate, as prose and source code are.
std::string TextLike(size_t size, uint32_t seed) {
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
    if (rng() % 14 == 0) text += '.';
    if (line > 60 + rng() % 20) {
      text += '\n';
      line = 0;
    } else {
      text += ' ';
    }
  }
  text.resize(size);
  return text;
}

void WriteFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// ---------------------------------------------------------------- Corpora

struct Corpus {
  std::string name;
  std::string level;  // korvex-pack's level option
  fs::path folder;
  fs::path package;
  size_t files = 0;
  uint64_t bytes = 0;
};

// Names every unzip program writes as they are: plain ASCII, no blanks.
bool PlainName(const std::string& name) {
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("._-+/", c)) return false;
  }
  return name.size() < 200;
}

bool LooksLikeText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char head[1024];
  in.read(head, sizeof head);
  std::streamsize n = in.gcount();
  return n > 0 && std::memchr(head, 0, static_cast<size_t>(n)) == nullptr;
}

// Copies regular files from the roots, in name order, while the limits
// allow; `accept` picks them.
void CopyTree(Corpus& c, const std::vector<fs::path>& roots, size_t maxFiles, uint64_t maxBytes,
              uint64_t maxFileBytes, bool (*accept)(const fs::path&)) {
  for (const fs::path& root : roots) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->is_symlink() || !it->is_regular_file()) continue;
      found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& p : found) {
      if (c.files >= maxFiles || c.bytes >= maxBytes) return;
      std::string relative = (root.filename() / fs::relative(p, root)).string();
      uint64_t size = fs::file_size(p, ec);
      if (ec || size == 0 || size > maxFileBytes || !PlainName(relative) || !accept(p)) continue;
      if (access(p.c_str(), R_OK) != 0) continue;
      fs::create_directories((c.folder / relative).parent_path());
      fs::copy_file(p, c.folder / relative, ec);
      if (ec) continue;
      c.files++;
      c.bytes += size;
    }
  }
}

bool IsText(const fs::path& p) {
  static const char* const PACKED[] = {".gz", ".bz2", ".xz", ".zst", ".zip", ".png", ".jpg", ".gif", ".mo", ".ttf"};
  for (const char* e : PACKED) {
    if (p.extension() == e) return false;
  }
  return LooksLikeText(p);
}

// Real libraries, not the small stubs and links beside them.
bool IsLibrary(const fs::path& p) {
  return p.filename().string().find(".so") != std::string::npos && fs::file_size(p) >= 64 * 1024;
}

// ---------------------------------------------------------------- Peers

struct Tool {
  std::string name;
  std::vector<std::string> (*argv)(const Corpus&, const fs::path& out);
  std::vector<std::string> env;
};

std::string scriptPathFor;  // the stub's script, rewritten per target

std::vector<std::string> StubArgv(const Corpus& c, const fs::path& out) {
  std::ofstream(scriptPathFor) << "type 106 " << out.string() << "\nclick 1\n";
  return {c.package.string()};
}
// The stub held to one processor: it then starts no second thread.
std::vector<std::string> StubOneCoreArgv(const Corpus& c, const fs::path& out) {
  std::vector<std::string> argv = {"taskset", "-c", "0"};
  for (const std::string& a : StubArgv(c, out)) argv.push_back(a);
  return argv;
}
std::vector<std::string> BsdtarArgv(const Corpus& c, const fs::path& out) {
  return {"bsdtar", "-xf", c.package.string(), "-C", out.string()};
}
std::vector<std::string> SevenZipArgv(const Corpus& c, const fs::path& out) {
  return {"7zz", "x", "-tzip", "-y", "-bd", "-o" + out.string(), c.package.string()};
}
std::vector<std::string> UnzipArgv(const Corpus& c, const fs::path& out) {
  return {"unzip", "-o", "-qq", c.package.string(), "-d", out.string()};
}

// Same files, same sizes, or the figures mean nothing.
void Verify(const Corpus& c, const fs::path& out, const std::string& tool) {
  size_t files = 0;
  uint64_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (!e.is_regular_file()) continue;
    files++;
    bytes += e.file_size();
  }
  if (files != c.files || bytes != c.bytes) {
    Fail(tool + " on " + c.name + ": " + std::to_string(files) + " files, " + std::to_string(bytes) + " bytes; expected " +
         std::to_string(c.files) + ", " + std::to_string(c.bytes));
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The total of `strace -c` output: the number of calls.
long StraceCalls(const fs::path& report, std::vector<std::pair<long, std::string>>* top) {
  std::ifstream in(report);
  long total = -1;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.size() < 5 || !std::isdigit(static_cast<unsigned char>(w[0][0]))) continue;
    long calls = std::strtol(w[3].c_str(), nullptr, 10);
    if (w.back() == "total") {
      total = calls;
    } else if (top != nullptr) {
      top->push_back({calls, w.back()});
    }
  }
  if (top != nullptr) std::sort(top->rbegin(), top->rend());
  return total;
}

long CallgrindInstructions(const fs::path& out) {
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) return std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  uint64_t bigMb = 100;
  uint64_t textMb = 100;
  bool disk = true, syscalls = true, callgrind = true, terminal = true;
  std::vector<std::string> stubOption;
  std::string only;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (a == "--big" && i + 1 < argc) {
      bigMb = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--text" && i + 1 < argc) {
      textMb = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--stub" && i + 1 < argc) {
      stubOption = {"--stub", fs::absolute(argv[++i]).string()};
    } else if (a == "--only" && i + 1 < argc) {
      only = "," + std::string(argv[++i]) + ",";
    } else if (a == "--no-disk") {
      disk = false;
    } else if (a == "--no-syscalls") {
      syscalls = false;
    } else if (a == "--no-callgrind") {
      callgrind = false;
    } else if (a == "--no-terminal") {
      terminal = false;
    } else {
      Fail("usage: bench_extract_corpora [--rounds N] [--big MB] [--text MB] [--stub PATH] [--only NAME,...] [--no-disk] [--no-syscalls] "
           "[--no-callgrind] [--no-terminal]");
    }
  }
  fs::path self = fs::canonical("/proc/self/exe");
  fs::path build = self.parent_path().parent_path();
  std::string pack = (build / "korvex-pack").string();
  if (!fs::exists(pack)) Fail("korvex-pack not found beside " + build.string());

  fs::path shm = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  fs::path work = shm / ("korvex-bench-" + std::to_string(getpid()));
  fs::path diskWork = build / ("bench-work-" + std::to_string(getpid()));
  fs::create_directories(work);
  scriptPathFor = (work / "script").string();

  // ---- The corpora and their packages
  std::vector<Corpus> corpora;
  auto add = [&](const std::string& name, const std::string& level) -> Corpus& {
    corpora.push_back({name, level, work / "corpora" / name, work / ("package-" + name), 0, 0});
    fs::create_directories(corpora.back().folder);
    return corpora.back();
  };
  auto wanted = [&](const std::string& name) { return only.empty() || only.find("," + name + ",") != std::string::npos; };
  if (wanted("text")) CopyTree(add("text", "-9"), {"/usr/share", "/usr/include"}, 8000, textMb << 20, 4 << 20, IsText);
  if (wanted("libs")) {
    CopyTree(add("libs", "-9"), {"/usr/lib/x86_64-linux-gnu", "/usr/lib"}, 150, 100 << 20, 16 << 20, IsLibrary);
  }
  if (wanted("stored")) {
    Corpus& c = add("stored", "-0");
    std::mt19937 rng(7);
    for (int i = 0; i < 50; i++) {
      std::string data(2 << 20, '\0');
      for (char& ch : data) ch = static_cast<char>(rng());
      WriteFile(c.folder / ("set" + std::to_string(i % 5)) / ("blob" + std::to_string(i) + ".bin"), data);
      c.files++;
      c.bytes += data.size();
    }
  }
  if (wanted("small")) {
    Corpus& c = add("small", "-9");
    std::mt19937 rng(5);
    for (int i = 0; i < 5000; i++) {
      std::string data = TextLike(200 + rng() % 7800, static_cast<uint32_t>(i));
      fs::path p = c.folder / ("a" + std::to_string(i % 10)) / ("b" + std::to_string(i / 10 % 10)) /
                   ("c" + std::to_string(i / 100 % 5)) / ("file" + std::to_string(i) + ".txt");
      WriteFile(p, data);
      c.files++;
      c.bytes += data.size();
    }
  }
  if (wanted("big")) {
    Corpus& c = add("big", "-9");
    // Written in pieces so the benchmark's own memory stays small.
    fs::create_directories(c.folder);
    std::ofstream out(c.folder / "big.txt", std::ios::binary);
    for (uint64_t mb = 0; mb < bigMb; mb += 16) {
      std::string piece = TextLike(static_cast<size_t>(std::min<uint64_t>(16, bigMb - mb) << 20), static_cast<uint32_t>(mb));
      out << piece;
    }
    c.files = 1;
    c.bytes = bigMb << 20;
  }
  auto packCorpus = [&](const Corpus& c) {
    std::vector<std::string> args = {pack, c.level, "-o", c.package.string(), c.folder.string()};
    args.insert(args.begin() + 1, stubOption.begin(), stubOption.end());
    Run(args, {}, false);
  };
  for (Corpus& c : corpora) {
    packCorpus(c);
    std::printf("corpus %-6s %5zu files %8.1f MB, package %7.1f MB (%s)\n", c.name.c_str(), c.files,
                static_cast<double>(c.bytes) / 1048576.0,
                static_cast<double>(fs::file_size(c.package)) / 1048576.0, c.level.c_str());
    std::fflush(stdout);
  }

  std::vector<Tool> tools = {
      {"korvex", StubArgv, {"KORVEX_SCRIPT=" + scriptPathFor, "KORVEX_TRANSCRIPT=/dev/null"}},
      {"1 core", StubOneCoreArgv, {"KORVEX_SCRIPT=" + scriptPathFor, "KORVEX_TRANSCRIPT=/dev/null"}},
      {"bsdtar", BsdtarArgv, {}},
      {"7-Zip", SevenZipArgv, {}},
      {"unzip", UnzipArgv, {}},
  };

  // ---- Timing
  struct Place {
    std::string name;
    fs::path root;
    bool sync;
  };
  std::vector<Place> places = {{"tmpfs", work / "out", false}};
  if (disk) places.push_back({"disk", diskWork, true});
  // times[corpus][place][tool]
  std::map<std::string, std::map<std::string, std::map<std::string, std::vector<double>>>> times, cpuTimes;
  std::map<std::string, std::map<std::string, long>> peaks;  // [corpus][tool], the highest seen
  std::printf("\n%d interleaved rounds, medians\n", rounds);
  std::fflush(stdout);
  for (int r = 0; r < rounds; r++) {
    for (const Corpus& c : corpora) {
      for (const Place& place : places) {
        for (size_t k = 0; k < tools.size(); k++) {
          const Tool& t = tools[(k + r) % tools.size()];
          fs::path out = place.root / t.name;
          fs::remove_all(out);
          fs::create_directories(out);
          std::vector<std::string> args = t.argv(c, out);
          if (place.sync) sync();
          Measure m = Run(args, t.env);
          if (r == 0) Verify(c, out, t.name);
          times[c.name][place.name][t.name].push_back(m.seconds);
          cpuTimes[c.name][place.name][t.name].push_back(m.cpuSeconds);
          long& peak = peaks[c.name][t.name];
          peak = std::max(peak, m.peakKb);
          fs::remove_all(out);
        }
      }
    }
    std::fprintf(stderr, "round %d of %d done\n", r + 1, rounds);
  }
  std::printf("\n%-7s %-6s %9s %9s %9s %9s %9s  %-14s %-9s %-9s %s\n", "corpus", "place", "korvex", "1 core", "bsdtar",
              "7-Zip", "unzip", "korvex/bsdtar", "1 core", "processor", "peak MB (korvex 1-core bsdtar 7-Zip unzip)");
  for (const Corpus& c : corpora) {
    double mb = static_cast<double>(c.bytes) / 1048576.0;
    for (const Place& place : places) {
      std::map<std::string, double> median;
      for (const Tool& t : tools) median[t.name] = Median(times[c.name][place.name][t.name]);
      std::printf("%-7s %-6s", c.name.c_str(), place.name.c_str());
      for (const Tool& t : tools) std::printf(" %6.0f MB/s", mb / median[t.name]);
      std::printf("  %13.2f ", median["korvex"] / median["bsdtar"]);
      std::printf(" %9.2f", median["1 core"] / median["bsdtar"]);
      // The same ratio of processor time (user and system).
      std::printf(" %9.2f ",
                  Median(cpuTimes[c.name][place.name]["korvex"]) / Median(cpuTimes[c.name][place.name]["bsdtar"]));
      for (const Tool& t : tools) std::printf(" %5.2f", static_cast<double>(peaks[c.name][t.name]) / 1024.0);
      std::printf("\n");
    }
  }
  std::fflush(stdout);
  fs::remove_all(diskWork);

  const Corpus* smallOne = nullptr;
  std::vector<const Corpus*> manyFiles;
  for (const Corpus& c : corpora) {
    if (c.name == "small") smallOne = &c;
    if (c.name == "small" || c.name == "text") manyFiles.push_back(&c);
  }
  if (smallOne == nullptr) {
    fs::remove_all(work);
    return 0;
  }
  const Corpus& small = *smallOne;
  // ---- System calls per file
  if (syscalls) {
    std::printf("\nsystem calls per file (strace -c -f), extraction into tmpfs\n");
    for (const Corpus* c : manyFiles) {
      std::printf("  %-6s", c->name.c_str());
      std::vector<std::pair<long, std::string>> stubTop;
      for (const Tool& t : tools) {
        fs::path out = work / "out" / t.name;
        fs::remove_all(out);
        fs::create_directories(out);
        std::vector<std::string> args = t.argv(*c, out);
        fs::path report = work / "strace.txt";
        args.insert(args.begin(), {"strace", "-c", "-f", "-o", report.string()});
        Run(args, t.env, false);
        long calls = StraceCalls(report, t.name == "korvex" ? &stubTop : nullptr);
        std::printf("  %s %.1f", t.name.c_str(), static_cast<double>(calls) / static_cast<double>(c->files));
        fs::remove_all(out);
      }
      std::printf("\n    korvex's most frequent:");
      for (size_t i = 0; i < stubTop.size() && i < 8; i++) {
        std::printf(" %s %.1f", stubTop[i].second.c_str(),
                    static_cast<double>(stubTop[i].first) / static_cast<double>(c->files));
      }
      std::printf("\n");
    }
    std::fflush(stdout);
  }

  // ---- Instructions (callgrind): per file on the small files, per MB on
  // 32 MB of text-like data (deflated) and of random data (stored).
  if (callgrind) {
    Corpus cgText{"cg-text", "-9", work / "corpora" / "cg-text", work / "package-cg-text", 1, 32 << 20};
    WriteFile(cgText.folder / "text.txt", TextLike(32 << 20, 99));
    Corpus cgStored{"cg-stored", "-0", work / "corpora" / "cg-stored", work / "package-cg-stored", 1, 32 << 20};
    {
      std::mt19937 rng(3);
      std::string data(32 << 20, '\0');
      for (char& ch : data) ch = static_cast<char>(rng());
      WriteFile(cgStored.folder / "random.bin", data);
    }
    std::printf("\ninstructions of the stub (callgrind)\n");
    for (Corpus* c : {&cgText, &cgStored}) packCorpus(*c);
    for (const Corpus* c : {&small, static_cast<const Corpus*>(&cgText), static_cast<const Corpus*>(&cgStored)}) {
      fs::path out = work / "out" / "callgrind";
      fs::remove_all(out);
      fs::create_directories(out);
      fs::path report = work / "callgrind.out";
      std::vector<std::string> args = StubArgv(*c, out);
      args.insert(args.begin(), {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + report.string()});
      Run(args, tools[0].env, false);
      long ir = CallgrindInstructions(report);
      std::printf("  %-9s %14ld instructions: %10.0f per file, %10.0f per MB\n", c->name.c_str(), ir,
                  static_cast<double>(ir) / static_cast<double>(c->files),
                  static_cast<double>(ir) / (static_cast<double>(c->bytes) / 1048576.0));
      fs::remove_all(out);
    }
    std::fflush(stdout);
  }

  // ---- The terminal front-end in tmux against the script front-end, on
  // the small files: from Enter on Unzip until the package's last file is
  // there whole (watched with stat, which costs the machine far less than
  // asking tmux for its screen would), against the script front-end's whole
  // run.
  if (terminal && std::system("tmux -V > /dev/null 2>&1") == 0) {
    std::string socket = (work / "tmux.sock").string();
    std::string tmux = "tmux -S " + Quote(socket) + " -f /dev/null ";
    std::vector<double> term, script, termCpu, scriptCpu;
    std::string last = Capture("unzip -Z1 " + Quote(small.package.string()) + " 2>/dev/null | tail -n 1");
    while (!last.empty() && last.back() == '\n') last.pop_back();
    uintmax_t lastSize = last.empty() ? 0 : fs::file_size(small.folder / last);
    for (int r = 0; r < rounds && !last.empty(); r++) {
      fs::path out = work / "out" / "terminal";
      fs::remove_all(out);
      std::vector<std::string> args = StubArgv(small, out);
      Measure scriptRun = Run(args, tools[0].env, false);
      script.push_back(scriptRun.seconds);
      scriptCpu.push_back(scriptRun.cpuSeconds);
      fs::remove_all(out);
      std::string command = "exec env -u KORVEX_SCRIPT -u KORVEX_TRANSCRIPT TERM=xterm-256color LC_ALL=C.UTF-8 " +
                            Quote(small.package.string());
      if (std::system((tmux + "new-session -d -x 100 -y 30 " + Quote(command)).c_str()) != 0) break;
      auto waitFor = [&](const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (Capture(tmux + "capture-pane -p").find(text) == std::string::npos) {
          if (std::chrono::steady_clock::now() > deadline) Fail("the terminal never showed " + text);
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      };
      waitFor("Unzip To Folder");
      std::system((tmux + "send-keys -l " + Quote(out.string())).c_str());
      waitFor(out.filename().string());
      auto start = std::chrono::steady_clock::now();
      std::system((tmux + "send-keys Enter").c_str());
      for (;;) {
        std::error_code ec;
        if (fs::file_size(out / last, ec) == lastSize && !ec) break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120)) Fail("the terminal run never ended");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      term.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      waitFor("unzipped successfully");
      // The package's processor time so far, start-up included as in the
      // script front-end's figure: the pane's process is the package itself
      // (its command execs it), and its scheduler statistics count in ns.
      std::string pane = Capture(tmux + "list-panes -F '#{pane_pid}'");
      std::ifstream schedstat("/proc/" + std::to_string(std::atol(pane.c_str())) + "/schedstat");
      double onCpu = 0;
      if (schedstat >> onCpu) termCpu.push_back(onCpu / 1e9);
      std::system((tmux + "kill-server").c_str());
      fs::remove_all(out);
    }
    if (!term.empty()) {
      std::printf("\nterminal front-end (tmux) %.3f s, script front-end %.3f s, ratio %.2f (small files, medians)\n",
                  Median(term), Median(script), Median(term) / Median(script));
      if (termCpu.size() == scriptCpu.size()) {
        std::printf("  processor time of the whole program: terminal %.3f s, script %.3f s, ratio %.2f\n",
                    Median(termCpu), Median(scriptCpu), Median(termCpu) / Median(scriptCpu));
      }
    }
  }

  // ---- Start-up: the small files' package, its script pressing Close.
  {
    std::ofstream(work / "close") << "click 2\n";
    std::vector<double> t;
    for (int r = 0; r < 21; r++) {
      t.push_back(Run({small.package.string()}, {"KORVEX_SCRIPT=" + (work / "close").string(), "KORVEX_TRANSCRIPT=/dev/null"},
                      false).seconds);
    }
    std::printf("\nstart-up to Close and exit: %.2f ms (median of 21)\n", Median(t) * 1000);
  }
  fs::remove_all(work);
  return 0;
}
