// The configuration block of this stub. The builder finds it in the file by
// its signature and fills in the rest; the stub reads it from memory. The
// signature bytes are written into the program here and nowhere else: the
// first occurrence in the file must be this block. The initializer is a
// constant, so the signature constant itself is never stored.
#include "base/config_block.h"

ConfigBlock configBlock = {{CONFIG_SIGNATURE[0], CONFIG_SIGNATURE[1], CONFIG_SIGNATURE[2], CONFIG_SIGNATURE[3],
                            CONFIG_SIGNATURE[4], CONFIG_SIGNATURE[5], CONFIG_SIGNATURE[6], CONFIG_SIGNATURE[7]},
                           0, 0, 0, 0, 0, 0, 0};
