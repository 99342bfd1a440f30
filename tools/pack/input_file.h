// Reading the builder's inputs: the stub, the files of a folder, a ZIP.
#pragma once

#include <cstdint>
#include <string>

struct InputFile {
  int fd = -1;
  uint64_t size = 0;  // at opening
  std::string path;  // as named in messages
};

// Opens a regular file for reading; fails naming it.
InputFile OpenInput(const std::string& path);
void CloseInput(InputFile& file);

// Reads exactly `size` bytes at `offset`; fails when the file ends before.
std::string ReadAt(const InputFile& file, uint64_t offset, size_t size);
// Reads up to `size` bytes from the current position; 0 at the end.
size_t ReadSome(const InputFile& file, char* buffer, size_t size);

std::string ReadWholeFile(const std::string& path);
