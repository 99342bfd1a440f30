// The package around the stub: the configuration block's checks, the
// self-check of the stub region, the settings block and the loading of the
// message block.
#pragma once

#include <cstdint>

// Start-up check that the archive's end record is where the configuration
// block says; raises message 30 otherwise.
void CheckEndRecord();

// Verifies the CRC-32 of the stub region [0, archiveOffset) of the package
// file; returns 0 when intact, refuses the package otherwise.
int VerifyPackage(const uint8_t* signature, uint32_t stubCrc, uint32_t archiveOffset);

// Reads and inflates the settings block into unzipFolder, afterCommand and
// introText.
void LoadSettings();

// Inflates the message block into state.messageBlock and converts its texts
// to ANSI.
void LoadMessages();

// The result of inflating a block of the package at start-up: a block that
// decodes to more than its room is damaged (refused with the header text),
// and one without memory for its tables is refused with "not enough
// memory". Any other result is let pass: whatever was decoded is used, and
// damage is the self-check's to catch.
void CheckInflated(uint16_t result);
