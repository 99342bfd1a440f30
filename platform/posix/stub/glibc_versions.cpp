// Links the stub to symbol versions every glibc since 2.28 holds.
//
// The stub is built on whatever glibc the build machine has, and the linker
// binds each libc call to the newest version of its symbol. A package goes to
// other people's machines, so the few calls whose newest version came after
// glibc 2.28 are redirected here (the linker's --wrap=NAME sends every
// reference to NAME to __wrap_NAME) and on to a version old enough. The ELF
// test of the stub fails when a new one slips in.
//
// The stub's one other thread (platform/posix/threads.cpp) only decodes: it
// never throws, so the unwinder runs on one thread and its thread support
// stays switched off at link time (see platform/CMakeLists.txt); everything
// here runs before that thread starts or on the program's own thread.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

using MainFunction = int (*)(int, char**, char**);
using InitFunction = void (*)(int, char**, char**);

extern "C" {
// The oldest versions, which newer glibc keep for old programs.
int OldLibcStartMain(MainFunction main, int argc, char** argv, InitFunction init, void (*fini)(),
                     void (*rtldFini)(), void* stackEnd);
int OldStat(int version, const char* path, struct stat* buffer);
int OldLstat(int version, const char* path, struct stat* buffer);
int OldFstat(int version, int fd, struct stat* buffer);
int OldFstatat(int version, int folder, const char* path, struct stat* buffer, int flags);
// Before glibc 2.34 the thread functions are in libpthread, which the stub
// does not load: there these are missing (weak, so 0) and the stub keeps to
// one thread. From 2.34 on, libc has them under their old versions too.
int OldPthreadCreate(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
    __attribute__((weak));
int OldPthreadJoin(pthread_t thread, void** result) __attribute__((weak));

// What the linker sends the calls to (--wrap), defined below.
int __wrap___libc_start_main(MainFunction main, int argc, char** argv, InitFunction init, void (*fini)(),
                             void (*rtldFini)(), void* stackEnd);
int __wrap_stat(const char* path, struct stat* buffer);
int __wrap_lstat(const char* path, struct stat* buffer);
int __wrap_fstat(int fd, struct stat* buffer);
int __wrap_fstatat(int folder, const char* path, struct stat* buffer, int flags);
int __wrap__dl_find_object(void* address, dl_find_object* result);
int __wrap_close_range(unsigned first, unsigned last, int flags);
int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument);
int __wrap_pthread_join(pthread_t thread, void** result);

// Set by the linker around the program's own constructors.
extern InitFunction __init_array_start[] __attribute__((visibility("hidden")));
extern InitFunction __init_array_end[] __attribute__((visibility("hidden")));
}

__asm__(".symver OldLibcStartMain,__libc_start_main@GLIBC_2.2.5");
__asm__(".symver OldStat,__xstat@GLIBC_2.2.5");
__asm__(".symver OldLstat,__lxstat@GLIBC_2.2.5");
__asm__(".symver OldFstat,__fxstat@GLIBC_2.2.5");
__asm__(".symver OldFstatat,__fxstatat@GLIBC_2.4");
__asm__(".symver OldPthreadCreate,pthread_create@GLIBC_2.2.5");
__asm__(".symver OldPthreadJoin,pthread_join@GLIBC_2.2.5");

namespace {

// The structure version the __xstat family takes on x86-64 (_STAT_VER).
constexpr int STAT_VERSION = 1;

// Before glibc 2.34 the start-up code handed libc a function that runs the
// program's constructors; an old libc runs none of its own accord. Newer
// libc runs the function it is given in the same way.
void RunConstructors(int argc, char** argv, char** envp) {
  for (InitFunction* constructor = __init_array_start; constructor != __init_array_end; constructor++)
    (*constructor)(argc, argv, envp);
}

struct CodeSearch {
  uintptr_t address;
  dl_find_object* result;
  bool found;
};

int SearchObject(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<CodeSearch*>(data);
  uintptr_t low = UINTPTR_MAX, high = 0;
  const void* ehFrame = nullptr;
  bool holds = false;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_GNU_EH_FRAME) ehFrame = reinterpret_cast<const void*>(start);
    if (segment.p_type != PT_LOAD) continue;
    if (start < low) low = start;
    if (start + segment.p_memsz > high) high = start + segment.p_memsz;
    if (search->address >= start && search->address < start + segment.p_memsz) holds = true;
  }
  if (!holds) return 0;
  search->result->dlfo_flags = 0;
  search->result->dlfo_map_start = reinterpret_cast<void*>(low);
  search->result->dlfo_map_end = reinterpret_cast<void*>(high);
  search->result->dlfo_link_map = nullptr;
  search->result->dlfo_eh_frame = const_cast<void*>(ehFrame);
  search->found = true;
  return 1;
}

// Marks or closes every descriptor from first to last, one at a time.
int CloseEachDescriptor(unsigned first, unsigned last, int flags) {
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return -1;
  int own = dirfd(folder);
  while (dirent* entry = readdir(folder)) {
    char* end;
    unsigned long fd = std::strtoul(entry->d_name, &end, 10);
    if (*end != '\0' || end == entry->d_name || fd < first || fd > last || int(fd) == own) continue;
    if (flags & CLOSE_RANGE_CLOEXEC)
      fcntl(int(fd), F_SETFD, fcntl(int(fd), F_GETFD) | FD_CLOEXEC);
    else
      close(int(fd));
  }
  closedir(folder);
  return 0;
}

}  // namespace

extern "C" {

int __wrap___libc_start_main(MainFunction main, int argc, char** argv, InitFunction, void (*)(),
                             void (*rtldFini)(), void* stackEnd) {
  return OldLibcStartMain(main, argc, argv, RunConstructors, nullptr, rtldFini, stackEnd);
}

int __wrap_stat(const char* path, struct stat* buffer) { return OldStat(STAT_VERSION, path, buffer); }
int __wrap_lstat(const char* path, struct stat* buffer) { return OldLstat(STAT_VERSION, path, buffer); }
int __wrap_fstat(int fd, struct stat* buffer) { return OldFstat(STAT_VERSION, fd, buffer); }
int __wrap_fstatat(int folder, const char* path, struct stat* buffer, int flags) {
  return OldFstatat(STAT_VERSION, folder, path, buffer, flags);
}

// The unwinder asks this (glibc 2.35) for the unwind tables of the code at an
// address, and has no other way once it was built to ask.
int __wrap__dl_find_object(void* address, dl_find_object* result) {
  CodeSearch search{reinterpret_cast<uintptr_t>(address), result, false};
  dl_iterate_phdr(SearchObject, &search);
  return search.found ? 0 : -1;
}

// The system call came in Linux 5.9, its CLOEXEC flag in 5.11, the libc
// function in glibc 2.34; older systems get the same effect the long way.
int __wrap_close_range(unsigned first, unsigned last, int flags) {
  if (syscall(SYS_close_range, first, last, flags) == 0) return 0;
  if (errno != ENOSYS && errno != EINVAL) return -1;
  return CloseEachDescriptor(first, last, flags);
}

int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
  if (!OldPthreadCreate) return ENOSYS;
  return OldPthreadCreate(thread, attributes, start, argument);
}

int __wrap_pthread_join(pthread_t thread, void** result) { return OldPthreadJoin(thread, result); }

// Read by the C++ library to skip atomic operations; false is always safe.
char __wrap___libc_single_threaded = 0;
}
