// A shim loaded with LD_PRELOAD into a package under test: one write to one
// file fails, as a failing disk or a full one would make it.
//
//   FAIL_WRITES_NAME   the file's name (the last part of its path)
//   FAIL_WRITES_AT     "N": the N-th pwrite or write to that file fails;
//                      "N+": the N-th and every later one (a disk gone bad);
//                      "close": its close reports the error (and still closes)
//   FAIL_WRITES_ERRNO  the error number given
//
// The file is recognised by the path of the descriptor, so the shim needs no
// knowledge of how the program opened it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static int calls;

static int IsTheFile(int fd) {
  const char* name = getenv("FAIL_WRITES_NAME");
  if (!name || !*name) return 0;
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  const char* slash = strrchr(path, '/');
  return strcmp(slash ? slash + 1 : path, name) == 0;
}

// Whether this call is the one to fail; sets errno when it is.
static int Fails(int fd, const char* point) {
  if (!IsTheFile(fd)) return 0;
  const char* at = getenv("FAIL_WRITES_AT");
  const char* error = getenv("FAIL_WRITES_ERRNO");
  if (!at || !error) return 0;
  int fail;
  if (strcmp(point, "close") == 0) {
    fail = strcmp(at, "close") == 0;
  } else {
    int n = ++calls;
    fail = at[strlen(at) - 1] == '+' ? n >= atoi(at) : n == atoi(at);
  }
  if (fail) errno = atoi(error);
  return fail;
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static ssize_t (*next)(int, const void*, size_t, off_t);
  if (!next) next = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
  if (Fails(fd, "write")) return -1;
  return next(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) { return pwrite(fd, buffer, count, offset); }

ssize_t write(int fd, const void* buffer, size_t count) {
  static ssize_t (*next)(int, const void*, size_t);
  if (!next) next = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  if (Fails(fd, "write")) return -1;
  return next(fd, buffer, count);
}

int close(int fd) {
  static int (*next)(int);
  if (!next) next = (int (*)(int))dlsym(RTLD_NEXT, "close");
  int fail = Fails(fd, "close");
  int result = next(fd);
  if (fail) {
    errno = atoi(getenv("FAIL_WRITES_ERRNO"));
    return -1;
  }
  return result;
}
