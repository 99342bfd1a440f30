// Helpers shared by the tests: temporary folders, files, child processes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace support {

// The programs under test, as built.
std::string PackProgram();  // build/korvex-pack
std::string StubProgram();  // build/korvex-sfx

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
// Writes the file, making its folders.
void WriteFile(const std::string& path, const std::string& content);
bool FileExists(const std::string& path);

// The file type and permission bits of a path itself (a link not
// followed), 0 when there is nothing there.
unsigned ModeOf(const std::string& path);

// The target a symbolic link holds, empty when the path is not one.
std::string LinkTarget(const std::string& path);
void MakeDirs(const std::string& path);
// A path as the stub holds it and its messages show it: backslashes throughout.
std::string DosPath(std::string path);

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not end normally
  std::string out;
  std::string err;
};

// An environment value for Run that removes the variable.
extern const char* const UNSET;

// Runs a program directly (no shell) with the arguments, in folder cwd (if
// not empty), with the environment changed as given (UNSET removes a
// variable), standard input from /dev/null, detached from any terminal.
ProcessResult Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                  const std::string& cwd = "");

// The command line that runs argv as an unprivileged user (nobody) when the
// tests run as root, as CI does, so that file permissions hold; argv itself
// otherwise. The files the program needs must be open to that user.
std::vector<std::string> Unprivileged(std::vector<std::string> argv);
// Opens a test's temporary folder to every user (mkdtemp makes it private),
// so that an unprivileged program can reach and write what the test made.
void OpenToAll(const std::string& folder);

// Packs input into package with korvex-pack's options; a failure is a
// test failure. Returns package.
std::string Pack(const std::vector<std::string>& options, const std::string& package, const std::string& input);

// Little-endian fields, as ZIP archives and packages hold them. Reading is
// bounds-checked: a test must not read past a package it has got wrong.
void Put16(std::string& out, uint32_t v);
void Put32(std::string& out, uint32_t v);
uint16_t Get16(const std::string& s, size_t at);
uint32_t Get32(const std::string& s, size_t at);

// A stand-in for a Windows program: the headers of a PE image as a linker
// writes them (PE32, or PE32+ when `plus`), the PE header at PE_HEADER_AT,
// 16 data directories, the checksum and the certificate table's entry zero,
// then random bytes up to `size`.
constexpr size_t PE_HEADER_AT = 0x80;
std::string FakePeImage(bool plus, size_t size, uint32_t seed);
// Where its checksum and certificate entry stand.
constexpr size_t PeChecksumAt() { return PE_HEADER_AT + 24 + 64; }
constexpr size_t PeCertificateEntryAt(bool plus) { return PE_HEADER_AT + 24 + (plus ? 112 : 96) + 4 * 8; }

// Deterministic test data.
std::string RandomBytes(size_t size, uint32_t seed);
std::string TextLike(size_t size, uint32_t seed);
// The folder the end-to-end tests pack unless they need another: three
// files, text and binary, two of them in subfolders.
void WriteSampleInput(const std::string& folder);

}  // namespace support
