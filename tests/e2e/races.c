// A shim loaded with LD_PRELOAD into a package under test: another program
// changes the unzip folder at one exact moment of the package's work, so a
// race is met every time instead of by luck.
//
//   RACES_WHEN    "write:NAME": at the first write to the file NAME (the
//                 last part of its path, read from the descriptor);
//                 "create:NAME": just before the package makes a file NAME
//                 (open, openat or openat2 with O_CREAT)
//   RACES_DO      "swap": the folder RACES_FOLDER is renamed to
//                 RACES_FOLDER.moved and a symbolic link to RACES_LINK put in
//                 its place;
//                 "plant": the file RACES_FILE is written, holding
//                 RACES_CONTENT;
//                 "no memory": from then on every allocation of the C
//                 library fails (malloc, calloc, realloc), as when memory
//                 runs out
//   RACES_NO_OPENAT2  "1": the openat2 system call is missing (ENOSYS), as
//                 on a kernel before 5.6
//   RACES_DELETE_AT_START  a file removed as the package starts, before
//                 its own code runs (the package itself, deleted meanwhile)
//   RACES_NO_MEMORY_AT_START  "1": every allocation fails from the start
//                 of the package's own code
//
// What happens happens once, and is written to RACES_LOG if set.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

static int done;
static int noMemory;

static const char* Setting(const char* name) {
  const char* value = getenv(name);
  return value && *value ? value : NULL;
}

static const char* LastPart(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

static void Log(const char* what) {
  const char* log = Setting("RACES_LOG");
  if (!log) return;
  FILE* f = fopen(log, "a");
  if (!f) return;
  fprintf(f, "%s\n", what);
  fclose(f);
}

static void Act(void) {
  done = 1;
  const char* action = Setting("RACES_DO");
  if (!action) return;
  if (strcmp(action, "swap") == 0) {
    const char* folder = Setting("RACES_FOLDER");
    const char* link = Setting("RACES_LINK");
    if (!folder || !link) return;
    char moved[4096];
    snprintf(moved, sizeof moved, "%s.moved", folder);
    if (rename(folder, moved) == 0 && symlink(link, folder) == 0) Log("swapped");
  } else if (strcmp(action, "no memory") == 0) {
    Log("no memory");
    noMemory = 1;
  } else if (strcmp(action, "plant") == 0) {
    const char* file = Setting("RACES_FILE");
    const char* content = Setting("RACES_CONTENT");
    if (!file) return;
    FILE* f = fopen(file, "w");
    if (!f) return;
    if (content) fputs(content, f);
    fclose(f);
    Log("planted");
  }
}

// Whether the moment "KIND:NAME" has come for this name.
static int Now(const char* kind, const char* name) {
  const char* when = Setting("RACES_WHEN");
  size_t n = strlen(kind);
  if (done || !when || strncmp(when, kind, n) != 0 || when[n] != ':') return 0;
  return strcmp(when + n + 1, LastPart(name)) == 0;
}

// Only in the package's own process (a program that starts it, setsid
// say, has the shim too).
__attribute__((constructor)) static void AtStart(void) {
  const char* file = Setting("RACES_DELETE_AT_START");
  if (!file) return;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  self[n] = '\0';
  if (strcmp(self, file) == 0 && unlink(file) == 0) Log("deleted");
}

__attribute__((constructor)) static void NoMemoryAtStart(void) {
  if (Setting("RACES_NO_MEMORY_AT_START")) noMemory = 1;
}

// The C library's own allocator, behind the names the program calls.
extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size) {
  if (noMemory) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  if (noMemory) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  if (noMemory) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_realloc(block, size);
}

static void BeforeCreate(const char* path, int flags) {
  if ((flags & O_CREAT) && path && Now("create", path)) Act();
}

static void BeforeWrite(int fd) {
  if (done) return;
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return;
  path[n] = '\0';
  if (Now("write", path)) Act();
}

int open(const char* path, int flags, ...) {
  static int (*next)(const char*, int, ...);
  if (!next) next = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  BeforeCreate(path, flags);
  return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return open(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  static int (*next)(int, const char*, int, ...);
  if (!next) next = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  BeforeCreate(path, flags);
  return next(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return openat(folder, path, flags, mode);
}

// The package calls openat2 through syscall(2), which has no wrapper of
// its own in the C library.
struct OpenHow {
  unsigned long long flags;
  unsigned long long mode;
  unsigned long long resolve;
};

long syscall(long number, ...) {
  static long (*next)(long, ...);
  if (!next) next = (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall");
  va_list args;
  va_start(args, number);
  long a[6];
  for (int i = 0; i < 6; i++) a[i] = va_arg(args, long);
  va_end(args);
  if (number == SYS_openat2) {
    if (Setting("RACES_NO_OPENAT2")) {
      errno = ENOSYS;
      return -1;
    }
    const struct OpenHow* how = (const struct OpenHow*)a[2];
    if (how) BeforeCreate((const char*)a[1], (int)how->flags);
  }
  return next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static ssize_t (*next)(int, const void*, size_t, off_t);
  if (!next) next = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
  BeforeWrite(fd);
  return next(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) { return pwrite(fd, buffer, count, offset); }

ssize_t write(int fd, const void* buffer, size_t count) {
  static ssize_t (*next)(int, const void*, size_t);
  if (!next) next = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  BeforeWrite(fd);
  return next(fd, buffer, count);
}
