/*
 * Inflates the built-in message block once, on first call, into a buffer of its known inflated
 * size. It returns the bytes from the dialog template's table offset onward, and aborts the
 * program if the block does not inflate completely.
 */
#include "tests/desktop/real_template.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "base/messages.h"

const std::string& RealTemplate() {
  static const std::string bytes = [] {
    std::string block(MESSAGE_BLOCK_INFLATED_SIZE, '\0');
    z_stream z = {};
    // A window-bits value of -15 selects raw deflate data with no zlib header or checksum.
    int status = inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(MESSAGE_BLOCK_DEFLATED);
    z.avail_in = MESSAGE_BLOCK_STORED_SIZE;
    z.next_out = reinterpret_cast<Bytef*>(block.data());
    z.avail_out = static_cast<uInt>(block.size());
    if (status == Z_OK) status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (status != Z_STREAM_END) {
      std::fprintf(stderr, "the message block does not inflate\n");
      std::abort();
    }
    return block.substr(MessageTable[MSG_DIALOG_TEMPLATE]);
  }();
  return bytes;
}
