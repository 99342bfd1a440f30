// Failures of the builder: one line on stderr, exit 1, no package left.
//
// A failure deep inside the walk or the archive reader unwinds to main as a
// PackError, so the half-written temporary package is removed in one place.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

struct PackError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Raises the failure "<what>"; main prints "korvex-pack: <what>".
[[noreturn]] void Fail(const std::string& what);

// Raises every problem found at once, one line each, with a count after
// them when there are several; main prints each line as Fail's.
[[noreturn]] void FailAll(const std::vector<std::string>& problems);

// The reason of the last failed system call, as the C library words it.
std::string SystemReason();

// A host string (UTF-8, or any bytes a file name may hold) made fit for a
// one-line message: control characters and bytes that are not UTF-8 are
// written as \xHH.
std::string Printable(const std::string& text);
