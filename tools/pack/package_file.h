// The package being written.
//
// It is written to a temporary file beside its final name and renamed into
// place only when complete, so a failure or an interrupt never leaves a
// half-written package, nor destroys an older one of the same name.
#pragma once

#include <cstdint>
#include <string>

// Starts the temporary file for the package `path`.
void CreatePackage(const std::string& path);
// Appends at the end.
void WritePackage(const std::string& bytes);
void WritePackage(const char* data, size_t size);
// Overwrites bytes already written.
void WritePackageAt(uint64_t offset, const std::string& bytes);
// Reads back up to `size` bytes written at `offset`; the count read.
size_t ReadPackageAt(uint64_t offset, char* buffer, size_t size);
// The length written so far: the offset of the next byte.
uint64_t PackageSize();
// Drops everything from `size` on.
void CutPackage(uint64_t size);
// Flushes the file to disk, gives it the run bit and renames it into place.
void CommitPackage();
// Removes the temporary file, if there is one.
void DiscardPackage();
