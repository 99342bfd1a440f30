// The configuration block of this stub. The builder finds it in the file by
// its signature and fills in the rest; the stub reads it from memory. The
// signature is written out here and nowhere else in the program: the first
// occurrence in the file must be this block.
#include "package/config_block.h"

ConfigBlock configBlock = {{'Q', 'R', 'T', 0x01, 's', 'f', 'x', 0x02}, 0, 0, 0, 0, 0, 0, 0};
