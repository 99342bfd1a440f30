// The package's command line: --target, --list, --check, --help and their
// options, run as a publisher's users would run them, with no dialog; and a
// tree that ships software (programs, read-only files, links, empty
// folders) through korvex-pack and back out by the package, unzip and
// bsdtar alike.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "tests/e2e/e2e_fixture.h"

namespace {

// The environment of a run from a shell or a cron job: no script, no
// folder; on Linux no display (Wine's windows need the test's).
const std::map<std::string, std::string> PLAIN_ANYWHERE = {
    {"KORVEX_SCRIPT", support::UNSET}, {"KORVEX_FOLDER", support::UNSET}, {"KORVEX_OVERWRITE", support::UNSET}};
std::map<std::string, std::string> Plain(bool onWindows) {
  std::map<std::string, std::string> env = PLAIN_ANYWHERE;
  if (!onWindows) env.insert({{"DISPLAY", support::UNSET}, {"WAYLAND_DISPLAY", support::UNSET}});
  return env;
}

// Windows text ends its lines in CR LF.
std::string Lines(std::string text) {
  std::erase(text, '\r');
  return text;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The NAME of a --list line: what follows SIZE, the date and the time.
std::string NameOfListLine(const std::string& line) {
  size_t at = 0;
  for (int field = 0; field < 3 && at != std::string::npos; field++) at = line.find(' ', at + 1);
  return at == std::string::npos ? "" : line.substr(at + 1);
}

bool IsEmptyFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec) && std::filesystem::is_empty(path, ec);
}

}  // namespace

// --help and every refusal of the command line: text only, no dialog (a
// script's transcript is never written), nothing unzipped.
TEST_F(E2eTest, HelpAndRefusedOptionsShowNoDialogAndWriteNothing) {
  std::string package = Pack({});
  std::string transcript = dir / "transcript";
  support::WriteFile(dir / "script", "click 1\n");
  std::map<std::string, std::string> env = Plain(OnWindows());
  env["KORVEX_SCRIPT"] = dir / "script";
  env["KORVEX_TRANSCRIPT"] = transcript;

  support::ProcessResult help = Start({package, "--help"}, env);
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(Lines(help.out).rfind("Usage: package [OPTION]...\n", 0), 0u) << help.out;
  for (const char* option : {"--target DIR", "--overwrite", "--no-run", "--quiet", "--list", "--check"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }

  struct Refusal {
    std::vector<std::string> words;
    std::string why;
  };
  const Refusal refusals[] = {
      {{"--frobnicate", "--target", out}, "unknown option \"--frobnicate\""},
      {{"--list", "--check"}, "--list and --check cannot go together"},
      {{"--target", out, "--quiet", "stray"}, "unexpected argument \"stray\""},
      {{"--list", "--overwrite"}, "--overwrite does not go with --list"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.why);
    std::vector<std::string> argv = {package};
    argv.insert(argv.end(), r.words.begin(), r.words.end());
    support::ProcessResult refused = Start(argv, env);
    EXPECT_EQ(refused.exitCode, 255);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(Lines(refused.err), "Korvex Self-Extractor: " + r.why + " (--help lists the options)\n");
  }
  EXPECT_FALSE(support::FileExists(transcript)) << "the script's dialog ran";
  EXPECT_FALSE(support::FileExists(out));
}

// --list against unzip's own list; --check of a sound package and of one
// with a damaged entry, which it names. Neither writes anything.
TEST_F(E2eTest, ListAndCheckReadEveryEntryAndWriteNothing) {
  support::WriteFile(input + "/middle.txt", std::string(3000, 'm'));
  // Stored, so that a byte of an entry's data can be found and damaged.
  std::string package = Pack({"-0"});
  std::string work = dir / "work";
  support::MakeDirs(work);

  support::ProcessResult list = Start({package, "--list"}, Plain(OnWindows()), work);
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.err, "");
  support::ProcessResult unzipList = support::Run({"/usr/bin/unzip", "-Z1", package});
  std::vector<std::string> names;
  for (const std::string& line : Split(Lines(list.out))) names.push_back(NameOfListLine(line));
  EXPECT_EQ(names, Split(unzipList.out)) << list.out;
  // SIZE YYYY-MM-DD HH:MM NAME, the date and time the file's own.
  struct stat st;
  ASSERT_EQ(stat((input + "/middle.txt").c_str(), &st), 0);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&st.st_mtime));
  EXPECT_NE(Lines(list.out).find("\n3000 " + std::string(when) + " middle.txt\n"), std::string::npos) << list.out;

  support::ProcessResult sound = Start({package, "--check"}, Plain(OnWindows()), work);
  EXPECT_EQ(sound.exitCode, 0) << sound.err;
  EXPECT_EQ(Lines(sound.out), std::to_string(names.size()) + " entries checked, all sound\n");
  support::ProcessResult quiet = Start({package, "--check", "--quiet"}, Plain(OnWindows()), work);
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.out + quiet.err, "");

  std::string bytes = support::ReadFile(package);
  size_t data = bytes.find(std::string(3000, 'm'));
  ASSERT_NE(data, std::string::npos);
  bytes[data + 1500] = 'X';
  std::string damaged = dir / "damaged";
  support::WriteFile(damaged, bytes);
  chmod(damaged.c_str(), 0755);
  support::ProcessResult bad = Start({damaged, "--check"}, Plain(OnWindows()), work);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(Split(Lines(bad.err)).size(), 1u) << bad.err;
  EXPECT_NE(bad.err.find("ZIP damaged: file middle.txt: Bad CRC"), std::string::npos) << bad.err;
  EXPECT_TRUE(IsEmptyFolder(work));
}

// --target unzips without a dialog; --overwrite replaces, --no-run leaves the
// after-unzip command alone, --quiet writes only errors. The command line
// comes before KORVEX_FOLDER.
TEST_F(E2eTest, TargetUnzipsWithItsOptions) {
  std::string package = Pack({"--run", "kxrec ran"});
  std::map<std::string, std::string> env = Plain(OnWindows());
  env["KXREC_OUT"] = recordFile;
  env["PATH"] = binDir + ":/usr/bin:/bin";
  if (OnWindows()) env["WINEPATH"] = Shown(std::string(std::getenv("KORVEX_E2E_WINDOWS")) + "/wine-helpers");

  support::ProcessResult first = Start({package, "--target", Shown(out), "--no-run"}, env);
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(Lines(first.err), "3 file(s) unzipped successfully\n");
  EXPECT_EQ(support::ReadFile(out + "/docs/guide.txt"), support::ReadFile(input + "/docs/guide.txt"));

  support::WriteFile(out + "/readme.txt", "changed");
  support::ProcessResult kept = Start({package, "--target=" + Shown(out), "--no-run"}, env);
  EXPECT_EQ(kept.exitCode, 0);
  EXPECT_NE(Lines(kept.err).find("readme.txt already exists.  Overwrite file? No: kept (--overwrite replaces files)\n"),
            std::string::npos)
      << kept.err;
  EXPECT_EQ(support::ReadFile(out + "/readme.txt"), "changed");
  EXPECT_EQ(Recorded(0.5), "") << "--no-run ran the command";

  // Before KORVEX_FOLDER; the command runs without --no-run.
  if (!OnWindows()) env["KORVEX_FOLDER"] = dir / "elsewhere";
  support::ProcessResult replaced = Start({package, "--quiet", "--overwrite", "--target", Shown(out)}, env);
  EXPECT_EQ(replaced.exitCode, 0);
  EXPECT_EQ(replaced.err, "");
  EXPECT_EQ(support::ReadFile(out + "/readme.txt"), support::ReadFile(input + "/readme.txt"));
  EXPECT_EQ(Recorded(), "cwd " + Shown(out) + "\narg ran\n");
  EXPECT_FALSE(support::FileExists(dir / "elsewhere"));

  // An error still shows under --quiet.
  support::WriteFile(dir / "file", "in the way");
  support::ProcessResult failed = Start({package, "--quiet", "--target", Shown(dir / "file/sub")}, env);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("Could not create"), std::string::npos) << failed.err;
}

// With a user at the dialog, --overwrite ticks its box and --no-run unticks
// the run-after box; the script still drives it.
TEST_F(E2eTest, OverwriteAndNoRunSetTheDialogsBoxes) {
  std::string package = Pack({"--run", "setup.exe"});
  support::WriteFile(dir / "script", "");
  std::map<std::string, std::string> env = {
      {"KORVEX_SCRIPT", dir / "script"}, {"KORVEX_TRANSCRIPT", dir / "transcript"}, {"TEMP", dir / "temp"}};
  for (bool options : {false, true}) {
    SCOPED_TRACE(options);
    std::vector<std::string> argv = {package};
    if (options) argv.insert(argv.end(), {"--overwrite", "--no-run"});
    support::ProcessResult r = Start(argv, env, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string transcript = Lines(support::ReadFile(dir / "transcript"));
    const std::string overwrite = "control 102 \"&Overwrite Files Without Prompting\"";
    const std::string runAfter = "control 111 \"When Done Unzipping &Run: setup.exe\"";
    EXPECT_NE(transcript.find(overwrite + (options ? " checked\n" : "\n")), std::string::npos) << transcript;
    EXPECT_NE(transcript.find(runAfter + (options ? "\n" : " checked\n")), std::string::npos) << transcript;
  }
}

// A tree that ships software, packed and unzipped by the package (as an
// unprivileged user, its umask taken off each mode), by unzip and by
// bsdtar: the same modes, links, empty folder and dates.
TEST_F(E2eTest, AShippedTreeComesOutWithItsModesLinksAndFolders) {
  POSIX_HOST_ONLY("permission bits and symbolic links are the Linux stub's");
  std::string tree = dir / "tree";
  support::WriteFile(tree + "/bin/run.sh", "#!/bin/sh\necho run\n");
  support::WriteFile(tree + "/bin/prog", support::ReadFile("/bin/true"));
  support::WriteFile(tree + "/etc/ro.conf", "ro\n");
  support::WriteFile(tree + "/notes/12:30 notes.txt", "at half past\n");
  support::MakeDirs(tree + "/empty");
  ASSERT_EQ(symlink("run.sh", (tree + "/bin/start").c_str()), 0);
  ASSERT_EQ(symlink("/etc/hostname", (tree + "/hostname").c_str()), 0);
  ASSERT_EQ(symlink("missing/file", (tree + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink("notes", (tree + "/docs").c_str()), 0);
  struct Entry {
    std::string name;
    mode_t type;
    mode_t mode;  // as packed
    std::string target;  // of a link
  };
  const std::vector<Entry> entries = {
      {"bin", S_IFDIR, 0755, ""},
      {"bin/run.sh", S_IFREG, 0755, ""},
      {"bin/prog", S_IFREG, 0711, ""},
      {"bin/start", S_IFLNK, 0, "run.sh"},
      {"etc", S_IFDIR, 0755, ""},
      {"etc/ro.conf", S_IFREG, 0444, ""},
      {"notes", S_IFDIR, 0750, ""},
      {"notes/12:30 notes.txt", S_IFREG, 0640, ""},
      {"empty", S_IFDIR, 0700, ""},
      {"hostname", S_IFLNK, 0, "/etc/hostname"},
      {"dangling", S_IFLNK, 0, "missing/file"},
      {"docs", S_IFLNK, 0, "notes"},
  };
  // Dates in even seconds, which DOS dates keep exactly.
  const time_t when = 1592224496;  // 2020-06-15, an even second
  for (const Entry& e : entries) {
    if (e.type == S_IFLNK) continue;
    chmod((tree + "/" + e.name).c_str(), e.mode);
    if (e.type == S_IFREG) {
      struct utimbuf times = {when, when};
      utime((tree + "/" + e.name).c_str(), &times);
    }
  }
  std::string package = Pack({}, tree);

  auto check = [&](const std::string& root, mode_t umaskOff) {
    for (const Entry& e : entries) {
      SCOPED_TRACE(root + "/" + e.name);
      struct stat st;
      ASSERT_EQ(lstat((root + "/" + e.name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & S_IFMT, e.type);
      if (e.type == S_IFLNK) {
        std::error_code ec;
        EXPECT_EQ(std::filesystem::read_symlink(root + "/" + e.name, ec).string(), e.target);
        continue;
      }
      EXPECT_EQ(st.st_mode & 07777, e.mode & ~umaskOff);
      if (e.type == S_IFREG) {
        EXPECT_EQ(st.st_mtime, when);
        EXPECT_EQ(support::ReadFile(root + "/" + e.name), support::ReadFile(tree + "/" + e.name));
      }
    }
    EXPECT_TRUE(IsEmptyFolder(root + "/empty"));
  };

  // The package, run by a user whom permissions bind, with a umask that
  // takes something off.
  support::OpenToAll(dir.path());
  mode_t mask = umask(027);
  support::ProcessResult r = Start(support::Unprivileged({package, "--target", out}), Plain(OnWindows()));
  umask(022);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "8 file(s) unzipped successfully\n");
  check(out, 027);
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, geteuid() == 0 ? 65534u : geteuid()) << "made by the user who ran it";
  support::ProcessResult ran = support::Run({out + "/bin/start"});
  EXPECT_EQ(ran.out, "run\n");

  // unzip (which warns of the stub before the archive) and bsdtar.
  std::string unzipped = dir / "unzip";
  support::ProcessResult u = support::Run({"/usr/bin/unzip", "-q", package, "-d", unzipped});
  EXPECT_LE(u.exitCode, 1) << u.err;
  check(unzipped, 0);
  std::string untarred = dir / "bsdtar";
  support::MakeDirs(untarred);
  support::ProcessResult b = support::Run({"/usr/bin/bsdtar", "-xf", package, "-C", untarred});
  EXPECT_EQ(b.exitCode, 0) << b.err;
  check(untarred, 0);
  umask(mask);
}

// On a terminal, --target shows how far it has got on standard error,
// redrawn in place and wiped at the end; --quiet shows none.
TEST_F(E2eTest, TargetShowsProgressOnATerminal) {
  POSIX_HOST_ONLY("the terminal's progress line");
  std::string package = Pack({});
  // script(1) gives the package a terminal for all three streams.
  auto onTerminal = [&](const std::string& options) {
    return support::Run({"/usr/bin/script", "-qec", package + " --target " + out + options, "/dev/null"},
                        Plain(OnWindows()));
  };
  support::ProcessResult shown = onTerminal("");
  EXPECT_EQ(shown.exitCode, 0) << shown.out;
  EXPECT_NE(shown.out.find("% Unzipping "), std::string::npos) << shown.out;
  // Wiped before the result line.
  EXPECT_NE(shown.out.find("\r\x1b[K3 file(s) unzipped successfully"), std::string::npos) << shown.out;
  support::ProcessResult quiet = onTerminal(" --quiet --overwrite");
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.out, "");
}
