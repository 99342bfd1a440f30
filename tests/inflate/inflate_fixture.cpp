/*
 * Runs the decoder in-process with the extractor's own state. SetUp gives it a zeroed window and
 * input buffer, then records how many blocks are live, and TearDown compares against that count. A
 * stream is decoded either from memory through DecodeBuffer or from a temporary file through
 * ReadEntryData. In the file path, a sink that throws once the room is full stands in for
 * DecodeBuffer's refusal of a piece that does not fit.
 */
#include "tests/inflate/inflate_fixture.h"

#include <cstring>
#include <vector>

#include "app/startup.h"
#include "base/state.h"
#include "inflate/inflate.h"
#include "platform/test_hooks.h"
#include "unzip/byte_source.h"

namespace {

// The output of a stream read from a file: as DecodeBuffer's, a piece that
// does not fit the room is refused whole.
struct Room {
  // Where the decoded bytes go, and how many the destination may hold in all.
  std::string* output;
  size_t room;
};
struct NoRoom {};

// The output never grows past room, so room minus its size cannot wrap. A piece that would pass
// the limit is refused whole by throwing, which unwinds out of DecodeStream and is caught in
// DecodeFromFile.
void WriteToRoom(void* context, const uint8_t* bytes, uint32_t count) {
  Room& r = *static_cast<Room*>(context);
  if (count > r.room - r.output->size()) throw NoRoom{};
  r.output->append(reinterpret_cast<const char*>(bytes), count);
}

}  // namespace

void InflateTest::SetUp() {
  ResetExtractorForTests();
  platform_test::UseTestDesktop();
  platform_test::FailAllocations(-1, 0);
  state.decoder.window = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, WINDOW_BLOCK_SIZE));
  state.inputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, TRANSFER_BUFFER_SIZE));
  ASSERT_NE(state.decoder.window, nullptr);
  ASSERT_NE(state.inputBuffer, nullptr);
  // Taken after the window and input buffer exist, so these two blocks count as the fixture's own
  // and only the decoder's leftovers show in TearDown.
  liveBlocks = platform_test::LiveBlocks();
}

void InflateTest::TearDown() {
  EXPECT_EQ(platform_test::LiveBlocks(), liveBlocks) << "the decoder left blocks behind";
  platform_test::FailAllocations(-1, 0);
  ResetExtractorForTests();
}

Decoded InflateTest::Decode(const std::string& stream, size_t room) {
  // Streams of up to 65535 bytes go through memory, longer ones through the file.
  return stream.size() <= 0xFFFF ? DecodeFromMemory(stream, room) : DecodeFromFile(stream, room);
}

Decoded InflateTest::DecodeFromMemory(const std::string& stream, size_t room) {
  // Copied so that a read past the end shows under AddressSanitizer.
  std::vector<uint8_t> input(stream.begin(), stream.end());
  // Sized to room so DecodeBuffer has that many bytes to write into, then cut back to what it
  // produced.
  std::string output(room, '\0');
  size_t produced = 0;
  const uint16_t result = DecodeBuffer(state.decoder, input.data(), input.size(),
                                       reinterpret_cast<uint8_t*>(output.data()), room, &produced);
  output.resize(produced);
  return {result, output};
}

Decoded InflateTest::DecodeFromFile(const std::string& stream, size_t room) {
  std::string path = dir / "stream.bin";
  support::WriteFile(path, stream);
  state.packageFile = _lopen(path.c_str(), OF_READ);
  EXPECT_NE(state.packageFile, HFILE_ERROR);
  // The byte source stops at this many bytes, and a zero input count means nothing is left over
  // from an earlier read.
  state.entry.compressedSize = static_cast<uint32_t>(stream.size());
  state.inputCount = 0;
  Decoded decoded = {DECODE_OK, ""};
  Room out = {&decoded.output, room};
  // The reader ignores its context and takes the entry's data through the extractor's byte source.
  const DecoderIo io = {[](void*, const uint8_t** bytes) { return ReadEntryData(bytes); }, WriteToRoom, &out};
  try {
    decoded.result = DecodeStream(state.decoder, io);
  } catch (const NoRoom&) {
    decoded.result = DECODE_NO_ROOM;
  }
  _lclose(state.packageFile);
  state.packageFile = 0;
  // Cleared so that a later decode from memory, or the next test, sees no open package.
  state.entry.compressedSize = 0;
  return decoded;
}
