/*
 * Runs packages as separate processes and reads back what they did. SetUp lays out the folders
 * under the test's temporary folder. Pack builds a package from a folder, adding the Windows stub
 * where needed. Run writes the script file, builds the environment, starts the package through
 * Start and splits the transcript file into lines. Start prefixes Wine and, when fileSizeLimit is
 * set, a prlimit wrapper. Which host is in use rests on KORVEX_E2E_WINDOWS, read once, from which
 * Stub, Shown and OfferedTemp all follow.
 */
#include "tests/e2e/e2e_fixture.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

// An unset variable and an empty one both give "", so callers cannot tell them apart.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Read once during static initialisation; an empty value means the POSIX host.
const std::string WINDOWS_BUILD = Variable("KORVEX_E2E_WINDOWS");

// The value of a line "key=value" in the [section] of an INI text, and
// whether there is one.
bool IniValue(const std::string& text, const std::string& section, const std::string& key, std::string* value) {
  // Section headers must match exactly, brackets included, with no trimming. The first "key=" line
  // in the section wins. For example, "[extensions]\nzip=x.exe ^.zip" gives "x.exe ^.zip".
  std::istringstream lines(text);
  bool inSection = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] == '[') {
      inSection = line == "[" + section + "]";
    } else if (inSection && line.rfind(key + "=", 0) == 0) {
      *value = line.substr(key.size() + 1);
      return true;
    }
  }
  return false;
}

}  // namespace

bool E2eTest::OnWindows() { return !WINDOWS_BUILD.empty(); }

// Reads e_lfanew, the 4-byte offset at 0x3C of the DOS header, then the 2-byte Machine field 4
// bytes after it, past the "PE\0\0" signature. The size checks keep both reads inside the file.
bool E2eTest::On32BitWindows() {
  if (!OnWindows()) return false;
  std::string stub = support::ReadFile(Stub());
  if (stub.size() < 0x40) return false;
  auto le = [&](size_t at, int bytes) {
    uint32_t v = 0;
    // Little-endian: the bytes 4C 01 give 0x014C.
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(stub[at + static_cast<size_t>(i)]);
    return v;
  };
  size_t pe = le(0x3C, 4);
  return pe + 6 <= stub.size() && le(pe + 4, 2) == 0x14C;  // IMAGE_FILE_MACHINE_I386
}

// The table runs again with the second thread forced on for every entry and
// forced off (KORVEX_TEST_THREADS, see tests/e2e/CMakeLists.txt): only the
// tests' own stub has that switch.
bool E2eTest::ThreadsForced() { return !OnWindows() && std::getenv("KORVEX_TEST_THREADS") != nullptr; }

// A Windows build takes precedence, so the forced-thread stub is only used on the POSIX host.
std::string E2eTest::Stub() {
  if (OnWindows()) return WINDOWS_BUILD + "/korvex-sfx.exe";
  if (ThreadsForced()) return KORVEX_BUILD_DIR "/tests/bin/korvex-sfx-test";
  return support::StubProgram();
}

// For example, "/tmp/d/out" becomes "Z:\tmp\d\out".
std::string E2eTest::Shown(const std::string& path) {
  if (!OnWindows()) return path;
  std::string shown = "Z:" + path;
  for (char& c : shown) c = c == '/' ? '\\' : c;
  return shown;
}

std::string E2eTest::OfferedTemp() const {
  // On POSIX this is the TEMP that Run sets by default, so a run without overrides offers it.
  return OnWindows() ? Variable("KORVEX_E2E_WINDOWS_TEMP") : dir / "temp";
}

support::ProcessResult E2eTest::Start(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                                      const std::string& cwd) {
  // Wine goes in first and the shell wrapper is then put before it, so prlimit limits Wine and the
  // program together. Inside sh -c, $0 is the limit and "$@" is the rest. The ignored SIGXFSZ
  // carries through exec.
  if (OnWindows()) argv.insert(argv.begin(), Variable("KORVEX_E2E_WINE"));
  if (!fileSizeLimit.empty()) {
    argv.insert(argv.begin(), {"/bin/sh", "-c", "trap '' XFSZ; exec /usr/bin/prlimit --fsize=\"$0\" \"$@\"",
                               fileSizeLimit});
  }
  return support::Run(argv, env, cwd);
}

void E2eTest::SetUp() {
  input = dir / "input";
  support::WriteSampleInput(input);
  out = dir / "out";
  home = dir / "home";
  support::MakeDirs(home);
  recordFile = dir / "recorded";
  // kxrec is found here because Run puts this folder first on PATH.
  binDir = std::string(KORVEX_BUILD_DIR) + "/tests/bin";
}

std::string E2eTest::Pack(const std::vector<std::string>& options, const std::string& folder) {
  std::vector<std::string> all = options;
  bool ownStub = false;
  for (const std::string& o : options) ownStub = ownStub || o == "--stub";
  // A --stub the caller passes wins. The output is always dir/package, so each call replaces the
  // previous package.
  if (OnWindows() && !ownStub) all.insert(all.end(), {"--stub", Stub()});
  return support::Pack(all, dir / "package", folder.empty() ? input : folder);
}

RunResult E2eTest::Run(const std::string& package, const std::vector<std::string>& script,
                       std::map<std::string, std::string> env) {
  std::string scriptFile = dir / "script";
  std::string transcriptFile = dir / "transcript";
  std::string text;
  for (const std::string& line : script) text += line + "\n";
  support::WriteFile(scriptFile, text);
  // Removing the old transcript makes a run that writes none give an empty transcript, not a stale
  // one.
  std::remove(transcriptFile.c_str());
  std::map<std::string, std::string> full = {
      {"KORVEX_SCRIPT", scriptFile},
      {"KORVEX_TRANSCRIPT", transcriptFile},
      {"HOME", home},
      {"XDG_CONFIG_HOME", support::UNSET},
      {"TEMP", dir / "temp"},
      {"KXREC_OUT", recordFile},
      {"PATH", binDir + ":/usr/bin:/bin"},
  };
  // Wine gives Windows programs a PATH of its prefix's, with WINEPATH's
  // folders first: the Windows build of kxrec is there.
  if (OnWindows()) full["WINEPATH"] = Shown(WINDOWS_BUILD + "/wine-helpers");
  // The caller's entries are applied last, so they override any default above.
  for (const auto& [name, value] : env) full[name] = value;
  // The package runs with the test's temporary folder as its working folder.
  support::ProcessResult p = Start({package}, full, dir.path());
  RunResult r;
  r.exitCode = p.exitCode;
  r.out = p.out;
  r.err = p.err;
  std::istringstream lines(support::FileExists(transcriptFile) ? support::ReadFile(transcriptFile) : "");
  for (std::string line; std::getline(lines, line);) r.transcript.push_back(line);
  return r;
}

// Windows reads WIN.INI's [extensions] from the registry.
void E2eTest::WriteWinIni(const std::string& content) {
  if (!OnWindows()) {
    support::WriteFile(home + "/.config/korvex/WIN.INI", content);
    return;
  }
  const std::string key = "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Extensions";
  std::string value;
  // Only the zip key of [extensions] is carried over: it is added when present and deleted
  // otherwise.
  support::ProcessResult r = IniValue(content, "extensions", "zip", &value)
                                 ? Start({"reg", "add", key, "/v", "zip", "/d", value, "/f"})
                                 : Start({"reg", "delete", key, "/v", "zip", "/f"});
  (void)r;
}

// Checks every 20 ms. kxrec renames its file into place, so once the file exists it is complete.
std::string E2eTest::Recorded(double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (support::FileExists(recordFile)) return support::ReadFile(recordFile);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

bool E2eTest::Has(const RunResult& r, const std::string& line) {
  for (const std::string& l : r.transcript) {
    if (l == line) return true;
  }
  return false;
}

// Matches a prefix, so lines can be found whose tail varies, such as the answer after " -> ".
int E2eTest::Find(const RunResult& r, const std::string& prefix) {
  for (size_t i = 0; i < r.transcript.size(); i++) {
    if (r.transcript[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Escapes newline as \n, and a quote or backslash with a backslash. For example, a"b becomes
// "a\"b".
std::string Quoted(const std::string& text) {
  std::string q = "\"";
  for (char c : text) {
    if (c == '\n') {
      q += "\\n";
    } else if (c == '"' || c == '\\') {
      q += '\\';
      q += c;
    } else {
      q += c;
    }
  }
  return q + "\"";
}
