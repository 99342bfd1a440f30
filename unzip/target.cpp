// Preparing an entry's target: the full path under the unzip folder, the
// check against loaded programs, the folders on the way, and the question
// before an existing file is replaced.
//
// An entry is never written outside the unzip folder: a name with a ".."
// part, or one that (after the one leading separator dropped) still names
// a root or a drive, is turned away with a notice, as is a target longer
// than the file calls take. Names are never cut short to fit. Below the
// unzip folder no level of the target may be a symbolic link, so that a link
// already on disk cannot carry an entry, or the folders made for it, out of
// the folder; the host makes each file and folder without following a link
// at any level (SetCreationFolder), so that one put there while the run goes
// on fails the creation, and the entry then gets the same notice. The
// program's character set is UTF-8 on every host, so a name that is not
// UTF-8 (only a hand-made archive holds one) is turned away too, never
// written as raw bytes that the file system would show as something else,
// and so is a name the host cannot store as a file of that very name (on
// Windows a device name such as aux.c, a "?" or ":", a trailing dot), and
// on every host a name holding a control character (C0, DEL or C1), which a
// terminal listing the folder would act on.
#include <cstring>

#include "base/abort.h"
#include "base/messages.h"
#include "base/state.h"
#include "platform/common/utf8.h"
#include "unzip/unzip.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Whether the name stays inside the folder it is appended to.
bool StaysInside(const char* name) {
  if (IsSeparator(name[0]) || (name[0] && name[1] == ':')) return false;
  for (const char* part = name; *part;) {
    size_t length = std::strcspn(part, "\\/");
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    part += length;
    if (*part) part++;
  }
  return true;
}

}  // namespace

int RefuseEntry(PromptOf notice) {
  char name[ENTRY_PATH_SIZE];
  OemToAnsi(state.entryPath, name);
  wnsprintf(state.formatBuffer, FORMAT_BUFFER_SIZE, MessageText((*notice).message), name);
  if (Ask(notice, state.formatBuffer) != IDOK) StopRun(ABORT_CANCELLED);
  state.skippedCount++;
  return 0;
}

const char* FileNamePart(const char* path) {
  const char* part = path;
  for (const char* p = path + (path[0] ? 1 : 0); *p; p++) {
    if (IsSeparator(*p)) part = p + 1;
  }
  return part;
}

char* FileNamePart(char* path) { return const_cast<char*>(FileNamePart(static_cast<const char*>(path))); }

int BuildTargetPath() {
  const char* name = state.entryPath;
  char target[UNZIP_FOLDER_SIZE + ENTRY_PATH_SIZE] = "";
  if (state.unzipFolder[0]) {
    std::strcpy(target, state.unzipFolder);
    if (!IsSeparator(target[std::strlen(target) - 1])) std::strcat(target, "\\");
    if (IsSeparator(name[0])) name++;
  }
  if (!StaysInside(name) || !utf8::IsWellFormed(name) || utf8::HasControl(name) || !DosIsStorableName(name)) {
    return RefuseEntry(MSG_UNSAFE_NAME);
  }
  std::strcat(target, name);
  if (std::strlen(target) > static_cast<size_t>(MAX_TARGET_PATH)) return RefuseEntry(MSG_NAME_TOO_LONG);

  std::strcpy(state.entryPath, target);
  for (char* p = state.entryPath; *p; p++) {
    if (*p == '/') *p = '\\';
  }
  return 1;
}

int CheckInUse(const char* path) {
  char moduleName[MAX_TARGET_PATH + 1] = "";
  HMODULE module = GetModuleHandle(path);
  if (module) GetModuleFileName(module, moduleName, sizeof moduleName);
  if (lstrcmpi(path, moduleName) != 0) return 0;
  // The path is shown as the walk holds it, in the OEM character set.
  wnsprintf(state.formatBuffer, FORMAT_BUFFER_SIZE, MessageText(MSG_IN_USE), path);
  if (Ask(MSG_IN_USE, state.formatBuffer) == IDOK) {
    state.skippedCount++;
    return 1;
  }
  StopRun(ABORT_CANCELLED);
}

namespace {

// Whether the folder `level` is knownFolder or one of the levels above it.
bool IsKnownLevel(const char* level, size_t length) {
  return std::strncmp(state.knownFolder, level, length) == 0 &&
         (state.knownFolder[length] == '\0' || IsSeparator(state.knownFolder[length]));
}

}  // namespace

namespace {

// The levels of entryPath below the unzip folder, each refused when it is a
// symbolic link (wherever it leads, as bsdtar does); the last level itself
// only with `itself`.
int AvoidLinksAt(bool itself) {
  char work[ENTRY_PATH_SIZE];
  std::strcpy(work, state.entryPath);
  // The unzip folder is the user's choice and may itself be reached through
  // links; only the levels the entry's name adds are examined.
  char* below = work + std::strlen(state.unzipFolder);
  const char* name = FileNamePart(work);
  for (char* p = below;; p++) {
    char c = *p;
    if (c != '\\' && c != '\0') continue;
    if (c == '\0' && !itself) return 1;
    *p = '\0';
    // A folder of knownFolder passed this test for an earlier entry of the
    // run, or the run made it: only something outside the program could
    // have put a link there since, and that could happen as well between
    // this test and the file's creation. The file itself is always tested.
    bool known = p < name && IsKnownLevel(work, static_cast<size_t>(p - work));
    if (p > below && !known && DosIsLink(work)) return RefuseEntry(MSG_UNSAFE_NAME);
    *p = c;
    if (c == '\0') return 1;
  }
}

}  // namespace

int AvoidLinks() { return AvoidLinksAt(true); }

int AvoidLinksOnTheWay() { return AvoidLinksAt(false); }

namespace {

// Makes the levels of the target's folder that are missing. With `known`,
// levels of knownFolder are taken as there; false (the failed level in
// `work`) when one cannot be made.
bool MakeLevels(char* work, bool known) {
  std::strcpy(work, state.entryPath);
  // The root itself is never tested or made.
  char* scan = IsSeparator(work[0]) ? work + 1 : work;
  char* end = FileNamePart(work);
  // Levels from the outermost inwards, so each is made before the next.
  while (scan < end) {
    char* separator = scan + std::strcspn(scan, "\\/");
    *separator = '\0';
    size_t length = static_cast<size_t>(separator - work);
    bool bareDrive = length == 2 && work[1] == ':';
    if (known && IsKnownLevel(work, length)) {
      state.usedKnownFolder = 1;
    } else {
      // Past the known levels nothing more is taken from them.
      known = false;
      if (DosFindFirst(work, DOS_ATTR_HIDDEN | DOS_ATTR_DIRECTORY, nullptr) != 0 && !bareDrive &&
          DosMakeDir(work) != 0) {
        return false;
      }
    }
    *separator = '\\';
    scan = separator + 1;
  }
  if (end > work + 1) {
    std::memcpy(state.knownFolder, work, static_cast<size_t>(end - 1 - work));
    state.knownFolder[end - 1 - work] = '\0';
  }
  return true;
}

}  // namespace

// What knownFolder saves is never allowed to change an outcome: a level
// that cannot be made, or (ExtractEntry) a file that cannot be created,
// sends the entry through every level again, each tested as if nothing were
// known, and that decides.
int CreateFolders() {
  char work[ENTRY_PATH_SIZE];
  state.usedKnownFolder = 0;
  bool made = MakeLevels(work, state.knownFolder[0] != '\0');
  if (!made && state.usedKnownFolder) {
    state.knownFolder[0] = '\0';
    state.usedKnownFolder = 0;
    made = MakeLevels(work, false);
  }
  if (!made) {
    state.knownFolder[0] = '\0';
    // A level that became a link since AvoidLinks looked (another program
    // at work in the folder) is refused as one found there before.
    if (!AvoidLinks()) return 0;
    OemToAnsi(work, work);
    ReportFatalAbout(MSG_CANT_MAKE_FOLDER, work);
  }
  return 1;
}

void MakeFolderEntry() {
  if (!BuildTargetPath()) return;
  // The folder itself is the last level: its separators at the end go.
  size_t length = std::strlen(state.entryPath);
  size_t folderLength = std::strlen(state.unzipFolder);
  while (length > folderLength + 1 && IsSeparator(state.entryPath[length - 1])) state.entryPath[--length] = '\0';
  // "/" or "./": the unzip folder itself, the user's, whose mode it keeps.
  const char* last = FileNamePart(state.entryPath);
  if (length <= folderLength + 1 || std::strcmp(last, ".") == 0) return;
  if (!AvoidLinks() || !CreateFolders()) return;
  if (DosFindFirst(state.entryPath, DOS_ATTR_HIDDEN | DOS_ATTR_DIRECTORY, nullptr) != 0) {
    // Made no more open to others than stored, even for a moment, and open
    // to its owner until the end of the run, when it gets its mode.
    uint16_t permissions = state.entryMode & UNIX_PERMISSIONS;
    SetCreationPermissions(state.entryMode ? permissions | 0700u : DEFAULT_PERMISSIONS);
    int error = DosMakeDir(state.entryPath);
    SetCreationPermissions(DEFAULT_PERMISSIONS);
    if (error != 0) {
      // A level that became a link since AvoidLinks looked (another program
      // at work in the folder) is refused as one found there before.
      state.knownFolder[0] = '\0';
      if (!AvoidLinks()) return;
      OemToAnsi(state.entryPath, state.entryPathAnsi);
      ReportFatalAbout(MSG_CANT_MAKE_FOLDER, state.entryPathAnsi);
    }
  }
  if (state.entryMode) RememberFolder(state.entryPath, state.entryMode & UNIX_PERMISSIONS);
}

int ConfirmOverwrite() {
  state.replaceTarget = 1;
  if (state.overwriteAll) return 1;
  // Only whether it is there counts: the transfer area is not asked for.
  // Hidden and system files are asked about like any other (the host then
  // replaces them), never replaced unasked.
  if (DosFindFirst(state.entryPath, DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM, nullptr) != 0) {
    state.replaceTarget = 0;
    return 1;
  }
  return AskOverwrite();
}

int AskOverwrite() {
  OemToAnsi(state.entryPath, state.entryPathAnsi);
  wnsprintf(state.formatBuffer, FORMAT_BUFFER_SIZE, MessageText(MSG_OVERWRITE), state.entryPathAnsi);
  switch (Ask(MSG_OVERWRITE, state.formatBuffer)) {
    case IDYES:
      return 1;
    case IDNO:
      return 0;
    default:
      StopRun(ABORT_CANCELLED);
  }
}
