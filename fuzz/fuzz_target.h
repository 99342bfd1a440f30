// The entry every fuzz target defines, called by libFuzzer or, in the
// replay program, once per saved input.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
