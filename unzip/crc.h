// The CRC-32 of ZIP: reflected polynomial 0xEDB88320, register preset
// 0xFFFFFFFF, final value the complement of the register.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 table, a block of its own apart from the state record, built
// once at start-up and read-only afterwards.
extern uint32_t crcTable[256];

uint32_t CrcTableEntry(uint8_t n);
// Builds crcTable (and the tables the fast update derives from it).
void BuildCrcTable();
// Runs count bytes through state.crc.
void UpdateCrc(const void* bytes, uint32_t count);

// The two ways the update goes, each returning the advanced register: the
// tables alone, and 16-byte blocks by carry-less multiplication (count a
// multiple of 16 and at least 64; only where CrcClmulAvailable says so).
uint32_t UpdateCrcPortable(uint32_t crc, const uint8_t* bytes, size_t count);
uint32_t CrcFoldClmul(uint32_t crc, const uint8_t* bytes, size_t count);
bool CrcClmulAvailable();
