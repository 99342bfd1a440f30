// Making files and folders below the unzip folder without ever passing a
// symbolic link, whatever changes while the program works.
#pragma once

#include <sys/types.h>

#include <string>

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
// A target found missing is told apart from one whose folder is missing by
// a look at the folder, and the targets of a run come folder by folder: the
// folder last found there is kept too, until the host starts a program. The
// host itself removes no folder, and every caller of the answer tells only
// "there" from "not there"; a folder removed from outside in between still
// fails the create that follows.
class MissingTarget {
 public:
  // lstat found nothing at native.
  void Note(const std::string& native) { path_ = native; }
  // Whether native is the path found missing, with nothing made since.
  bool Holds(const std::string& native) const { return !path_.empty() && path_ == native; }
  void Forget() { path_.clear(); }

  // stat found a folder at native.
  void NoteFolder(const std::string& native) { folder_ = native; }
  // Whether native is the folder last found there, no program started since.
  bool HoldsFolder(const std::string& native) const { return !folder_.empty() && folder_ == native; }
  // A program started may make or remove anything.
  void ForgetAll() {
    path_.clear();
    folder_.clear();
  }

 private:
  std::string path_;
  std::string folder_;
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
