// The decoder in-process: a fresh state record with a window and transfer
// buffers, streams fed from memory (short ones) or from a file through the
// real byte source (long ones), output collected in memory mode.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/support.h"

struct Decoded {
  uint16_t result;
  std::string output;  // what reached the output sink
};

class InflateTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Fails the test when a block of the decoder's is left behind.
  void TearDown() override;

  // Decodes a stream into a destination of `room` bytes: from memory when
  // it fits the memory source (under 64 KB), else from a file.
  Decoded Decode(const std::string& stream, size_t room);
  // From a file through the byte source, which reads it 2048 bytes at a
  // time and ends exactly at its last byte.
  Decoded DecodeFromFile(const std::string& stream, size_t room);
  // From memory, continuing the output after `outputCount` bytes already in
  // the sink.
  Decoded DecodeFromMemory(const std::string& stream, size_t room, uint16_t outputCount = 0);

  support::TempDir dir;
  int liveBlocks = 0;  // blocks of the fixture's own
};
