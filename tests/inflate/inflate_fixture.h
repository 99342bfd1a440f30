// The decoder in-process: the extractor's decoder state with a fresh window,
// streams fed from memory (DecodeBuffer) or from a file through the
// extractor's byte source, output collected in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/support.h"

struct Decoded {
  uint16_t result;
  std::string output;  // what was passed on
};

class InflateTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Fails the test when a block of the decoder's is left behind.
  void TearDown() override;

  // Decodes a stream into a destination of `room` bytes: from memory when
  // it is short, else from a file.
  Decoded Decode(const std::string& stream, size_t room);
  // From a file through the byte source, which reads it 2048 bytes at a
  // time and ends exactly at its last byte.
  Decoded DecodeFromFile(const std::string& stream, size_t room);
  // From memory, with DecodeBuffer.
  Decoded DecodeFromMemory(const std::string& stream, size_t room);

  support::TempDir dir;
  int liveBlocks = 0;  // blocks of the fixture's own
};
