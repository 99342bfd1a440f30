// Progress of a long pack on standard error: bytes read of the total, shown
// only where standard error is a terminal and once the job has run a second,
// redrawn at most four times a second, and wiped when the job ends.
#pragma once

#include <cstdint>

void StartProgress(uint64_t totalBytes);
void AdvanceProgress(uint64_t bytes);
void EndProgress();
