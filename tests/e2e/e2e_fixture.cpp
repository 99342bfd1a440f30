#include "tests/e2e/e2e_fixture.h"

#include <chrono>
#include <sstream>
#include <thread>

void E2eTest::SetUp() {
  input = dir / "input";
  support::WriteSampleInput(input);
  out = dir / "out";
  home = dir / "home";
  support::MakeDirs(home);
  recordFile = dir / "recorded";
  binDir = std::string(KORVEX_BUILD_DIR) + "/tests/bin";
}

std::string E2eTest::Pack(const std::vector<std::string>& options, const std::string& folder) {
  return support::Pack(options, dir / "package", folder.empty() ? input : folder);
}

RunResult E2eTest::Run(const std::string& package, const std::vector<std::string>& script,
                       std::map<std::string, std::string> env) {
  std::string scriptFile = dir / "script";
  std::string transcriptFile = dir / "transcript";
  std::string text;
  for (const std::string& line : script) text += line + "\n";
  support::WriteFile(scriptFile, text);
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
  for (const auto& [name, value] : env) full[name] = value;
  support::ProcessResult p = support::Run({package}, full, dir.path());
  RunResult r;
  r.exitCode = p.exitCode;
  r.out = p.out;
  r.err = p.err;
  std::istringstream lines(support::FileExists(transcriptFile) ? support::ReadFile(transcriptFile) : "");
  for (std::string line; std::getline(lines, line);) r.transcript.push_back(line);
  return r;
}

void E2eTest::WriteWinIni(const std::string& content) { support::WriteFile(home + "/.config/korvex/WIN.INI", content); }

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

int E2eTest::Find(const RunResult& r, const std::string& prefix) {
  for (size_t i = 0; i < r.transcript.size(); i++) {
    if (r.transcript[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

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
