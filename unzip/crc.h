// The CRC-32 of ZIP: reflected polynomial 0xEDB88320, register preset
// 0xFFFFFFFF, final value the complement of the register.
#pragma once

#include <cstdint>

uint32_t CrcTableEntry(uint8_t n);
// Builds crcTable (and the tables the fast update derives from it).
void BuildCrcTable();
// Runs count bytes through state.crc.
void UpdateCrc(const void* bytes, uint32_t count);
