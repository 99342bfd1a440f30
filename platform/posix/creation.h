// Making files and folders below the unzip folder without ever passing a
// symbolic link, whatever changes while the program works.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The extractor asks about each target several times in a row before it
// creates it (is it a loaded module, a link, already there?), and almost
// every target is new. lstat finding nothing at a path, not even a link,
// answers all of those questions at once, so the answer is kept for that one
// path until the host next makes anything: the creation calls below forget
// it whenever they make a file or a folder, and a program the host starts
// (which may make anything) forgets it too. Something outside the program
// could put a file there in between, and could as well just after the last
// question: the create that follows (O_EXCL) notices either way.
//
// Most targets are in a folder the run has made, and a folder made empty
// holds only what the host makes in it after: so the last folders the host
// made below the creation folder are kept too, with the names it has tried
// to make in them since (successful or not), and any other name there is
// missing without a look. Only for a path below the creation folder, where
// no level is a link and so a path spelled without "." or ".." parts or
// doubled slashes names one place only, and only until the host makes
// something elsewhere by another spelling, changes folder, starts a run or
// a program. As with the kept path, something outside the program could
// put a file there meanwhile: the O_EXCL create notices it, and the answers
// that follow (DOS_FILE_EXISTS, the link refused) are the ones a look would
// have given.
//
// A target found missing is told apart from one whose folder is missing by
// a look at the folder, and the targets of a run come folder by folder: the
// folder last found there (or made) is kept too, until the host starts a
// program. The host itself removes no folder, and every caller of the answer
// tells only "there" from "not there"; a folder removed from outside in
// between still fails the create that follows.
class MissingTarget {
 public:
  // lstat found nothing at native.
  void Note(const std::string& native) { path_ = native; }
  // Whether native is the path found missing, or a name the host has not
  // tried to make in one of the folders it made last, with nothing made
  // since by another spelling.
  bool Holds(const std::string& native);
  // The host is about to make native (a file, folder or link); relative is
  // its part below the creation folder, nullptr when it is not below it.
  void Making(const std::string& native, const std::string* relative);
  // The host made the folder native (empty); relative as for Making.
  void MadeFolder(const std::string& native, const std::string* relative);
  // Forgets every kept answer about names (a change of folder, a new run).
  void ForgetNames() {
    path_.clear();
    made_.clear();
  }

  // stat found a folder at native.
  void NoteFolder(const std::string& native) { folder_ = native; }
  // Whether native is the folder last found there, no program started since.
  bool HoldsFolder(const std::string& native) const { return !folder_.empty() && folder_ == native; }
  // A program started may make or remove anything.
  void ForgetAll() {
    ForgetNames();
    folder_.clear();
  }

 private:
  static constexpr size_t KEPT_FOLDERS = 16;
  // The bit of the name just below one of made_ that native is, or false.
  bool BitInMade(const std::string& native, size_t& bit) const;

  std::string path_;
  std::string folder_;
  // The folders made last, the latest at the end, at most KEPT_FOLDERS,
  // each with the hash of its path.
  struct MadeFolderKept {
    std::string path;
    uint32_t hash;
  };
  std::vector<MadeFolderKept> made_;
  // The names tried in them: a bit for the hash of each folder and name, so
  // a name whose bit is set is looked at, whether it was tried or only
  // shares the bit. Allocated at the first folder made; when a sixteenth of
  // the bits are set, every bit and folder is forgotten and the count starts
  // again.
  std::vector<uint64_t> tried_;
  size_t setBits_ = 0;
};

// The file layer's one.
MissingTarget& Missing();

// Opens native with open(2)'s flags, O_NOFOLLOW and O_CLOEXEC added. Below
// the creation folder (SetCreationFolder) the path is resolved from that
// folder's descriptor at this moment, and a symbolic link at any level, or a
// ".." part, fails it (ELOOP, ENOTDIR or EXDEV). Elsewhere the folders on
// the way are taken as the path names them; only its last part may not be a
// link. -1 with errno set.
int OpenNoLink(const std::string& native, int flags, mode_t mode);

// The folder holding native's last part, reached as OpenNoLink reaches it,
// as a descriptor the caller closes; name gets that last part. -1 with
// errno set.
int OpenFolderOf(const std::string& native, std::string& name);

// Tells the kept answers (MissingTarget) that native is about to be made by
// a call other than those below (a link).
void NoteMaking(const std::string& native);

// Makes the folder native as mkdir(2) would, reaching its parent as
// OpenFolderOf does. 0, or -1 with errno set.
int MakeFolderNoLink(const std::string& native);

// Opens relative, a path relative to the current folder, only when it lies
// below the unzip folder of the last run (the creation folder, held or let
// go), which is the current folder: no "/" at its start, no ".." part, no
// link at any level. -1 with errno set (EXDEV when it is not below that
// folder).
int OpenInCreationFolder(const std::string& relative, int flags);

// The permission bits a new file gets (SetCreationPermissions), usual when
// none were set; a new folder's likewise.
mode_t FilePermissions(mode_t usual);
mode_t FolderPermissions();
// The process's umask.
mode_t Umask();

}  // namespace host
