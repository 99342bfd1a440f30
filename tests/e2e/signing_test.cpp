// A package its publisher signs after korvex-pack made it. On Windows that
// is Authenticode: osslsigncode signs the package with a certificate made
// for the test, which changes two fields of the PE header and appends the
// certificate table after the archive. On Linux a signing tool for ELF files
// leaves its bytes after the end record. Either way the package still checks
// itself and unzips, every unzip program still reads it, and damage anywhere
// else is refused as before.
#include <sys/stat.h>

#include <cstdio>
#include <iostream>

#include "base/format.h"
#include "tests/e2e/e2e_fixture.h"

namespace {

const std::string HEADER_CORRUPT =
    "box none 0x10 \"Korvex Self-Extractor\" \"Korvex Self-Extractor header corrupt.  Possible cause:  bad disk or file "
    "transfer error\" -> OK";

// Runs the program; its command line and output go to the test's log.
std::string Logged(const std::vector<std::string>& argv, int status = 0) {
  support::ProcessResult r = support::Run(argv);
  std::cout << "$";
  for (const std::string& a : argv) std::cout << " " << a;
  std::cout << "\n" << r.out << r.err;
  EXPECT_EQ(r.exitCode, status) << argv[0];
  return r.out + r.err;
}

void ExpectSays(const std::string& output, const std::string& text) {
  EXPECT_NE(output.find(text), std::string::npos) << "no \"" << text << "\"";
}

// A certificate of a publisher made up for the test, and its key.
void MakeCertificate(const support::TempDir& dir) {
  support::ProcessResult r =
      support::Run({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=Korvex test publisher", "-keyout", dir / "key.pem", "-out", dir / "cert.pem"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

void Authenticode(const support::TempDir& dir, const std::string& file, const std::string& signedFile) {
  Logged({"/usr/bin/osslsigncode", "sign", "-certs", dir / "cert.pem", "-key", dir / "key.pem", "-n",
          "Korvex test package", "-in", file, "-out", signedFile});
  // The self-signed certificate is its own authority.
  ExpectSays(Logged({"/usr/bin/osslsigncode", "verify", "-CAfile", dir / "cert.pem", "-in", signedFile}),
             "Signature verification: ok");
}

// Signs `package` as its publisher would, into `signedPackage`.
void Sign(const support::TempDir& dir, const std::string& package, const std::string& signedPackage, bool windows) {
  if (!windows) {
    std::string bytes = support::ReadFile(package);
    support::WriteFile(signedPackage, bytes + support::RandomBytes(4096, 21));
    chmod(signedPackage.c_str(), 0755);
    return;
  }
  // Unsigned, the package's PE checksum is right already (and its length a
  // multiple of 8, so the table follows it with no padding).
  std::string unsignedCheck = Logged({"/usr/bin/osslsigncode", "verify", "-in", package}, 1);
  ExpectSays(unsignedCheck, "PE checksum");
  EXPECT_EQ(unsignedCheck.find("invalid PE checksum"), std::string::npos);
  MakeCertificate(dir);
  Authenticode(dir, package, signedPackage);
}

}  // namespace

TEST_F(E2eTest, ASignedPackageChecksItselfAndDamageIsStillRefused) {
  std::string package = Pack({"--folder", Shown(out)});
  std::string signedPackage = dir / "signed.exe";
  Sign(dir, package, signedPackage, OnWindows());
  std::string bytes = support::ReadFile(signedPackage);
  ASSERT_GT(bytes.size(), support::ReadFile(package).size());

  // Every unzip program reads the archive of the signed package.
  ExpectSays(Logged({"/usr/bin/unzip", "-t", signedPackage}), "No errors detected");
  ExpectSays(Logged({"/usr/bin/bsdtar", "-tf", signedPackage}), "docs/guide.txt");
#ifndef KORVEX_SANITIZE
  // 7-Zip looks for an archive only in a file's first 8 MB, and the sanitizer
  // build's stub alone is larger.
  ExpectSays(Logged({"/usr/bin/7zz", "t", signedPackage}), "Everything is Ok");
#endif

  RunResult r = Run(signedPackage, {"click 1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r, "status \"3 file(s) unzipped successfully\""));
  EXPECT_EQ(support::ReadFile(out + "/docs/guide.txt"), support::ReadFile(input + "/docs/guide.txt"));

  // Damage in each region of the signed package. The regions, from the
  // configuration block (the first copy of its signature is the block).
  size_t block = bytes.find(std::string(reinterpret_cast<const char*>(CONFIG_SIGNATURE), CONFIG_SIGNATURE_SIZE));
  ASSERT_NE(block, std::string::npos);
  uint32_t settingsOffset = support::Get32(bytes, block + CONFIG_SETTINGS_OFFSET_OFFSET);
  uint32_t archiveOffset = support::Get32(bytes, block + CONFIG_ARCHIVE_OFFSET_OFFSET);
  ASSERT_NE(settingsOffset, 0u);
  // The first entry with data (folders come first, with none).
  uint32_t entryAt = archiveOffset;
  while (support::Get32(bytes, entryAt + LOCAL_COMPRESSED_SIZE) == 0) {
    entryAt += LOCAL_RECORD_SIZE + support::Get16(bytes, entryAt + LOCAL_NAME_LENGTH) +
               support::Get16(bytes, entryAt + LOCAL_EXTRA_LENGTH);
  }
  uint32_t dataAt = entryAt + LOCAL_RECORD_SIZE + support::Get16(bytes, entryAt + LOCAL_NAME_LENGTH) +
                    support::Get16(bytes, entryAt + LOCAL_EXTRA_LENGTH);
  const std::string badCrc = "box dialog 0x10 \"Korvex Self-Extractor\" \"ZIP damaged: file ";
  struct Case {
    const char* what;
    size_t at;
    std::string box;  // the start of the box
  };
  const Case cases[] = {
      // Past the PE headers, in a part of the stub the loader does not need.
      {"a byte of the stub", settingsOffset - 16, HEADER_CORRUPT},
      {"a byte of the settings block", settingsOffset + 1, HEADER_CORRUPT},
      {"the first file's local CRC", entryAt + LOCAL_CRC32, badCrc},
      {"a byte of the first entry's data", dataAt + 1, badCrc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = bytes;
    damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x20);
    std::string path = dir / "damaged.exe";
    support::WriteFile(path, damaged);
    chmod(path.c_str(), 0755);
    RunResult d = Run(path, {"click 1"});
    EXPECT_EQ(d.exitCode, 1);
    std::string transcript;
    for (const std::string& line : d.transcript) transcript += line + "\n";
    EXPECT_NE(Find(d, c.box), -1) << transcript;
  }
}

// A stub that is itself signed: its signature cannot vouch for a package, so
// korvex-pack leaves its certificate table out and says so; the package
// works and is signed as any other.
TEST_F(E2eTest, ASignedStubMakesAnUnsignedPackage) {
  if (!OnWindows()) GTEST_SKIP() << "Authenticode signs Windows programs";
  MakeCertificate(dir);
  std::string signedStub = dir / "signed-stub.exe";
  Authenticode(dir, Stub(), signedStub);
  support::ProcessResult packed =
      support::Run({support::PackProgram(), "--stub", signedStub, "--folder", Shown(out), "-o", dir / "pkg.exe", input});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_NE(packed.err.find("the stub's signature is left out of the package"), std::string::npos) << packed.err;
  ExpectSays(Logged({"/usr/bin/osslsigncode", "verify", "-in", dir / "pkg.exe"}, 1), "No signature found");
  Authenticode(dir, dir / "pkg.exe", dir / "signed.exe");
  RunResult r = Run(dir / "signed.exe", {"click 1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r, "status \"3 file(s) unzipped successfully\""));
}
