// Passing the window on to the output sink.
#include <cstring>

#include "app/state.h"
#include "inflate/inflate.h"
#include "unzip/byte_source.h"

// The sink takes exactly CHUNK_SIZE bytes per FlushOutput, whatever
// outputCount was when the stream began, so the window is cut to fill the
// output buffer up each time. Output that would pass outputEnd is refused
// before anything of it is written: a memory destination is sized for the
// data it expects, and a damaged stream must not write past it.
void FlushWindow(uint32_t count) {
  const uint8_t* from = state.window;
  while (count > 0) {
    uint32_t piece = CHUNK_SIZE - state.outputCount;
    if (piece > count) piece = count;
    if (state.outputEnd - state.outputPtr < static_cast<ptrdiff_t>(piece)) OutputOverflow();
    std::memcpy(state.outputPtr, from, piece);
    state.outputPtr += piece;
    state.outputCount = static_cast<uint16_t>(state.outputCount + piece);
    from += piece;
    count -= piece;
    if (state.outputCount == CHUNK_SIZE) FlushOutput();
  }
}
