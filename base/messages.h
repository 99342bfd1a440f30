// The message block: the texts the extractor shows and its dialog template,
// deflated at build time into the stub and inflated at start-up
// (LoadMessages, package/package.h); here, what every subsystem needs to
// name and read a message.
#pragma once

#include <cstdint>

// The messages by number (MSG_... = n) and MESSAGE_COUNT, the items of the
// block: generated with the block from package/messages.txt, where each
// text stands with its number and name (in the build folder's generated/).
#include "base/message_numbers.h"

// Generated at build time from package/messages.txt and package/dialog.txt
// (tools/msgblock): the deflated block, its sizes and the offset of every
// item in the inflated block. They agree by construction.
extern const uint8_t MESSAGE_BLOCK_DEFLATED[];
extern const uint16_t MESSAGE_BLOCK_STORED_SIZE;  // bytes of the deflated block
extern const uint16_t MESSAGE_BLOCK_INFLATED_SIZE;  // texts and template
extern const uint16_t MESSAGE_BLOCK_SIZE;  // the destination: the inflated size and spare zero bytes
extern const uint16_t MESSAGE_TEMPLATE_SIZE;  // bytes of the dialog template
extern const uint16_t MessageTable[MESSAGE_COUNT];

// Item k (0 to MSG_DIALOG_TEMPLATE) of the block.
const char* MessageText(int k);
