// The constant tables of the deflate format (RFC 1951, sections 3.2.5 and
// 3.2.7), as the decoder and the table builder read them.
#include "inflate/inflate.h"

// Entry n keeps the low n bits: the widest field read at once is a 16-bit
// stored-block length.
const uint16_t BIT_MASK[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                               0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

// The order in which a dynamic block gives the lengths of its code-length
// code: the symbols an encoder is least likely to leave unused come first,
// so HCLEN can cut off the tail.
const uint16_t CODE_LENGTH_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Lengths of symbols 257 to 285. Symbol 285 means 258 with no extra bits,
// although 284 with its 5 extra bits could reach 258 too; symbols 286 and
// 287 exist only in the fixed code and are invalid there, so their extra
// count is TAG_INVALID and the decoder refuses them.
const uint16_t LENGTH_BASE[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23,  27, 31,
                                  35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,   0};
const uint16_t LENGTH_EXTRA[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                   3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, TAG_INVALID, TAG_INVALID};

// Distances of symbols 0 to 29: the last one reaches 24577 + 8191 = 32768,
// exactly the window. Symbols 30 and 31 of the fixed code have no entry; the
// table builder makes them invalid codes.
const uint16_t DISTANCE_BASE[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint16_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
