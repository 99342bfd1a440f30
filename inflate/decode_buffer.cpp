// A stream in memory decoded into a buffer: DecodeStream with an input that
// is the whole stream at once and an output that copies into the buffer.
#include <cstring>

#include "inflate/inflate.h"

namespace {

struct Buffers {
  const uint8_t* input;
  size_t inputLeft;
  uint8_t* output;
  size_t room;
  size_t produced;
};

// Thrown by the output when a piece does not fit, caught by DecodeBuffer.
struct NoRoom {};

uint32_t ReadBuffer(void* context, const uint8_t** bytes) {
  Buffers& b = *static_cast<Buffers*>(context);
  // The decoder counts a piece in 32 bits.
  const uint32_t n = b.inputLeft > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(b.inputLeft);
  *bytes = b.input;
  b.input += n;
  b.inputLeft -= n;
  return n;
}

void WriteBuffer(void* context, const uint8_t* bytes, uint32_t count) {
  Buffers& b = *static_cast<Buffers*>(context);
  if (count > b.room - b.produced) throw NoRoom{};
  std::memcpy(b.output + b.produced, bytes, count);
  b.produced += count;
}

}  // namespace

uint16_t DecodeBuffer(DecoderState& decoder, const uint8_t* input, size_t inputSize, uint8_t* output, size_t room,
                      size_t* produced) {
  Buffers buffers = {input, inputSize, output, room, 0};
  const DecoderIo io = {ReadBuffer, WriteBuffer, &buffers};
  uint16_t result;
  try {
    result = DecodeStream(decoder, io);
  } catch (const NoRoom&) {
    result = DECODE_NO_ROOM;
  }
  *produced = buffers.produced;
  return result;
}
