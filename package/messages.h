// The message block: the texts the extractor shows and its dialog template,
// deflated at build time into the stub and inflated at start-up.
#pragma once

#include <cstdint>

// Messages by number. Slots 0, 1, 10 and 24 are never shown.
enum MessageNumber : int {
  MSG_ABORT_QUESTION = 2,  // "Abort unzip operation?"
  MSG_IN_USE = 3,  // "File %s is in use by the system.  Skipping ..."
  MSG_UNZIP_ABORTED = 4,  // "Unzip Aborted"
  MSG_RUN_ERROR = 5,  // "Error %d running command %s"
  MSG_CHDIR_ERROR = 6,  // "Error changing to \"Unzip To\" folder"
  MSG_OVERWRITE = 7,  // "File %s already exists.  Overwrite file?"
  MSG_NO_FOLDER = 8,  // "No folder specified."
  MSG_TEMP_SUFFIX = 9,  // "\TEMP"
  MSG_TEMP_VARIABLE = 11,  // "TEMP="
  MSG_FILES_UNZIPPED = 12,  // "%d file(s) unzipped successfully"
  MSG_PROMPT = 13,  // "To unzip all files in %s to the specified folder press the Unzip button."
  MSG_ARCHIVER_NAME = 14,  // "Korvex"
  MSG_EXTENSIONS = 15,  // "extensions"
  MSG_RUN_LABEL = 16,  // "When Done Unzipping &Run: "
  MSG_COMMAND_TOO_LONG = 17,  // "The command line to start %s is too long."
  MSG_ARCHIVER_NOT_FOUND = 18,  // "Korvex not found on your system.\n\n..."
  MSG_CANT_CREATE = 19,  // "Can't create output file: %s"
  MSG_UNSUPPORTED_METHOD = 20,  // "Unsupported compression method"
  MSG_BAD_CRC = 21,  // "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx). ..."
  MSG_INVALID_HEADER = 22,  // "Invalid ZIP header.  Possible cause: file transfer error."
  MSG_CANT_MAKE_FOLDER = 23,  // "Could not create \"%s\" - aborting unzip operation"
  MSG_UNZIPPING = 25,  // "Unzipping %s"
  MSG_WRITE_ERROR = 26,  // "Error writing to %s.  Possible cause: disk full."
  MSG_READ_ERROR = 27,  // "Error reading %s.  Possible cause: bad disk or file transfer error."
  MSG_SEEK_ERROR = 28,  // "I/O error on file.  Possible cause: file transfer error."
  MSG_HELP = 29,  // the help text
  MSG_DAMAGED_ARCHIVE = 30,  // "Zip file is damaged, truncated, or has been changed ..."
  MSG_ABOUT = 31,  // the about text
  MSG_UNSAFE_NAME = 32,  // "File %s has a name that is not safe to unzip.  Skipping ..."
  MSG_NAME_TOO_LONG = 33,  // "File %s has a name too long to unzip.  Skipping ..."
  MSG_DIALOG_TEMPLATE = 34,  // the dialog template
};

constexpr int MESSAGE_COUNT = 35;

// Generated at build time from package/messages.txt and package/dialog.txt
// (tools/msgblock): the deflated block, its sizes and the offset of every
// item in the inflated block. They agree by construction.
extern const uint8_t MESSAGE_BLOCK_DEFLATED[];
extern const uint16_t MESSAGE_BLOCK_STORED_SIZE;  // bytes of the deflated block
extern const uint16_t MESSAGE_BLOCK_INFLATED_SIZE;  // texts and template
extern const uint16_t MESSAGE_BLOCK_SIZE;  // the destination: inflated size + 258 spare bytes
extern const uint16_t MESSAGE_TEMPLATE_SIZE;  // bytes of the dialog template
extern const uint16_t MessageTable[MESSAGE_COUNT];

// Inflates the block into state.messageBlock and converts its texts to ANSI.
void LoadMessages();
// Item k (0 to 34) of the block; 34 is the dialog template.
const char* MessageText(int k);
