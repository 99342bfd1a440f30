#include "tests/inflate/inflate_fixture.h"

#include <cstring>
#include <vector>

#include "app/startup.h"
#include "base/state.h"
#include "inflate/inflate.h"
#include "platform/test_hooks.h"
#include "unzip/byte_source.h"

void InflateTest::SetUp() {
  ResetExtractorForTests();
  platform_test::UseTestDesktop();
  platform_test::FailAllocations(-1, 0);
  state.decoder.window = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, WINDOW_BLOCK_SIZE));
  AllocBuffers();
  ASSERT_NE(state.decoder.window, nullptr);
  liveBlocks = platform_test::LiveBlocks();
}

void InflateTest::TearDown() {
  EXPECT_EQ(platform_test::LiveBlocks(), liveBlocks) << "the decoder left blocks behind";
  platform_test::FailAllocations(-1, 0);
  ResetExtractorForTests();
}

Decoded InflateTest::Decode(const std::string& stream, size_t room) {
  return stream.size() <= 0xFFFF ? DecodeFromMemory(stream, room) : DecodeFromFile(stream, room);
}

Decoded InflateTest::DecodeFromMemory(const std::string& stream, size_t room, uint16_t outputCount) {
  // Copied so that a read past the end shows under AddressSanitizer.
  std::vector<uint8_t> input(stream.begin(), stream.end());
  std::string output(room, '\0');
  BeginMemoryMode(input.data(), static_cast<uint16_t>(input.size()), reinterpret_cast<uint8_t*>(output.data()),
                  static_cast<uint32_t>(room));
  state.outputCount = outputCount;
  uint16_t result = DecodeStream(state.decoder);
  output.resize(static_cast<size_t>(state.outputPtr - reinterpret_cast<uint8_t*>(output.data())));
  EndMemoryMode();
  return {result, output};
}

Decoded InflateTest::DecodeFromFile(const std::string& stream, size_t room) {
  std::string path = dir / "stream.bin";
  support::WriteFile(path, stream);
  state.packageFile = _lopen(path.c_str(), OF_READ);
  EXPECT_NE(state.packageFile, HFILE_ERROR);
  state.entry.compressedSize = static_cast<uint32_t>(stream.size());
  state.inputCount = 0;
  std::string output(room, '\0');
  state.outputPtr = reinterpret_cast<uint8_t*>(output.data());
  state.outputEnd = state.outputPtr + room;
  state.outputCount = 0;
  state.memoryOutput = 1;
  uint16_t result = DecodeStream(state.decoder);
  output.resize(static_cast<size_t>(state.outputPtr - reinterpret_cast<uint8_t*>(output.data())));
  EndMemoryMode();
  _lclose(state.packageFile);
  state.packageFile = 0;
  state.entry.compressedSize = 0;
  return {result, output};
}
