// Entries decoded ahead: while this thread creates, writes, dates and closes
// one entry's file, a second thread decodes the deflated entries after it.
//
// On an archive of many small files the decoding is a third of the work
// and the files' system calls most of the rest; one entry's data is too
// little to share between two threads (decode_ahead.cpp does that for large
// entries), but the next entries' data is there to be decoded meanwhile.
//
// Nothing the second thread does is seen: it reads the package through a
// reader of its own (never the program's file position or the test hooks),
// takes its tables from memory of its own and decodes into memory of its
// own. For each entry it keeps what a decoding on this thread would have
// done, in order: each piece of input read, each table allocated or freed,
// each run of output passed on. When the walk reaches the entry, this
// thread does exactly those things itself (the reads of the package, the
// allocations, the writes of the output with their polls and boxes), so the
// files, the boxes, the failures and the calls are those of one thread, and
// only the decoding is not done again. A read whose bytes differ from what
// the second thread decoded (the package changed under the run) is a read
// error. Where this thread's reads, allocations or writes fail part-way,
// the stream is decoded again on this thread up to that point, so that the
// window is left as one thread leaves it.
//
// The window carries from one stream to the next, so the second thread
// starts from this thread's window and decodes every deflated entry in
// turn; it stops at an entry it does not keep (too large, or its decoding
// failed), and this thread stops it wherever the walk leaves the order it
// decodes in (an entry skipped, a large entry that gets a thread of its
// own). The walk starts it again after that entry, from its own window.
#include <cstring>
#include <new>

#include "base/abort.h"
#include "base/format.h"
#include "base/state.h"
#include "inflate/inflate.h"
#include "unzip/byte_source.h"
#include "unzip/unzip.h"

namespace {

// The entries' bytes ahead: the input, the output and the record of calls
// of each entry, one after the other in a ring. An entry may take half of
// it; a larger one is decoded by this thread when the walk gets there.
constexpr uint32_t ARENA_SIZE = 1u << 20;
constexpr uint32_t LARGEST_ENTRY = ARENA_SIZE / 2;
// Entries decoded ahead at most (their records).
constexpr uint32_t RECORDS = 256;
// The second thread's reads of the package.
constexpr uint32_t READ_SIZE = 64 * 1024;
// Its tables: a block's codes need some 10 KB at most.
constexpr uint32_t TABLE_MEMORY_SIZE = 32 * 1024;
// Allocations in one stream it keeps track of; a stream of more blocks than
// that is left to this thread.
constexpr uint32_t MOST_ALLOCATIONS = 1024;

constexpr uint32_t MADE_FINISHED = 0x80000000;
constexpr uint32_t TAKEN_STOP = 0x80000000;
constexpr uint32_t COUNT_MASK = 0x7FFFFFFF;

// What a decoding on this thread does, one call a word: the kind in the top
// bits, the size or number below.
constexpr uint32_t CALL_READ = 1u << 28;  // a piece of input read: its length
constexpr uint32_t CALL_ALLOCATE = 2u << 28;  // a table allocated: its bytes
constexpr uint32_t CALL_FREE = 3u << 28;  // a table freed: its number in the stream
constexpr uint32_t CALL_WRITE = 4u << 28;  // output passed on: its length
constexpr uint32_t CALL_KIND = 0xF0000000;

struct Record {
  uint32_t recordOffset;  // the package offset of the entry's local header
  bool decoded;  // false: the second thread stopped here and made no more
  uint16_t lastByte;  // the decoder's, after the stream
  uint32_t start;  // where its calls begin in the ring
  uint32_t inputAt;  // where its input begins in the ring
  uint32_t outputAt;  // where its output begins in the ring
  uint32_t end;  // the ring's fill count after them
  uint32_t calls;
  uint32_t inputBytes;
  uint32_t outputBytes;
};

struct Ahead {
  // Set by this thread before the second starts.
  int reader;
  uint32_t firstRecord;
  const uint8_t* window;  // this thread's, copied by the second as it starts
  uint16_t lastByte;

  // The second thread's block: the ring, the records, its window, its read
  // buffer, its tables' memory (set out by the second thread as it starts).
  void* block;
  uint8_t* ring;
  Record* records;
  uint8_t* ownWindow;
  uint8_t* readBuffer;
  uint8_t* tableMemory;

  // `made` counts the records published (top bit: the thread has returned),
  // `taken` those this thread has used (top bit: stop); `ringTaken` is the
  // ring's fill count up to which this thread is done with it. A side about
  // to sleep says at what count of the other's word to wake it.
  std::atomic<uint32_t> made;
  std::atomic<uint32_t> taken;
  std::atomic<uint32_t> ringTaken;
  std::atomic<uint32_t> mainWaits;
  std::atomic<uint32_t> secondWaits;

  // The second thread's own, read by this thread once it has returned.
  bool reachedEnd;  // it went past the last local record

  // The second thread's own.
  DecoderState decoder;
  TableMemory tables;
  uint32_t ringMade;
  uint32_t readStart;
  uint32_t readLength;
  // The entry being decoded.
  uint32_t* calls;
  uint32_t callCount;
  uint32_t callRoom;
  uint8_t* input;
  uint32_t inputBytes;
  uint32_t dataAt;
  uint32_t dataLeft;
  uint8_t* output;
  uint32_t outputBytes;
  uint32_t outputRoom;
  bool overflow;
  uint32_t tableUsed;
  uint32_t tablesLive;
  void* allocations[MOST_ALLOCATIONS];
  uint32_t allocationCount;
};

constexpr uint32_t RECORDS_OFFSET = ARENA_SIZE;
constexpr uint32_t WINDOW_OFFSET = RECORDS_OFFSET + RECORDS * sizeof(Record);
constexpr uint32_t READ_OFFSET = (WINDOW_OFFSET + WINDOW_BLOCK_SIZE + 63) & ~63u;
constexpr uint32_t TABLE_OFFSET = READ_OFFSET + READ_SIZE;
constexpr uint32_t BLOCK_SIZE = TABLE_OFFSET + TABLE_MEMORY_SIZE;

// The walk's side of it, this thread's only.
struct Walk {
  Ahead* ahead;  // while a second thread decodes ahead
  bool ended;  // it reached the archive's end: nothing is left to decode ahead
  bool waitForDecoding;  // after a skipped entry: start again only once this thread decodes one
  uint32_t entryRecord;  // the entry the walk is at
  bool entryDecodable;  // it is one the second thread decodes
  bool entryTaken;  // and its decoding was taken from there
};
Walk walk;
// One run at a time; its Ahead lives here, not on a stack the second
// thread could outlive.
Ahead ahead;

// Thrown on the second thread when it is to stop, caught where it began.
struct Stop {};

bool StopAsked(const Ahead& a) { return (a.taken.load() & TAKEN_STOP) != 0; }

// ---------------------------------------------------------------------------
// The second thread
// ---------------------------------------------------------------------------

// count bytes of the package at offset, from the read buffer; nullptr where
// the package ends before them or cannot be read.
const uint8_t* PackageBytes(Ahead& a, uint32_t offset, uint32_t count) {
  if (offset - a.readStart > a.readLength || a.readLength - (offset - a.readStart) < count) {
    const UINT got = ReadFileAt(a.reader, offset, a.readBuffer, READ_SIZE);
    a.readStart = offset;
    a.readLength = got == static_cast<UINT>(HFILE_ERROR) ? 0 : got;
    if (a.readLength < count) return nullptr;
  }
  return a.readBuffer + (offset - a.readStart);
}

void Note(Ahead& a, uint32_t call) {
  if (a.callCount == a.callRoom) {
    a.overflow = true;
    throw Stop{};
  }
  a.calls[a.callCount++] = call;
}

// The byte source of the second thread: the pieces the byte source would
// read, from its own reader.
uint32_t ReadPieceAhead(void* context, const uint8_t** bytes) {
  Ahead& a = *static_cast<Ahead*>(context);
  if (StopAsked(a)) throw Stop{};
  if (a.dataLeft == 0) return 0;
  const uint32_t n = a.dataLeft > CHUNK_SIZE ? CHUNK_SIZE : a.dataLeft;
  const uint8_t* piece = PackageBytes(a, a.dataAt, n);
  if (!piece) {
    // The walk meets the failure itself.
    a.overflow = true;
    throw Stop{};
  }
  Note(a, CALL_READ | n);
  uint8_t* kept = a.input + a.inputBytes;
  std::memcpy(kept, piece, n);
  a.inputBytes += n;
  a.dataAt += n;
  a.dataLeft -= n;
  *bytes = kept;
  return n;
}

void WriteOutputAhead(void* context, const uint8_t* bytes, uint32_t count) {
  Ahead& a = *static_cast<Ahead*>(context);
  if (StopAsked(a)) throw Stop{};
  if (a.outputRoom - a.outputBytes < count) {
    a.overflow = true;
    throw Stop{};
  }
  Note(a, CALL_WRITE | count);
  std::memcpy(a.output + a.outputBytes, bytes, count);
  a.outputBytes += count;
}

// The tables' memory of the second thread: a stack reset whenever no table
// is left, as none is between blocks.
void* AllocateTableAhead(void* context, uint32_t bytes) {
  Ahead& a = *static_cast<Ahead*>(context);
  const uint32_t rounded = (bytes + 15) & ~15u;
  if (a.allocationCount == MOST_ALLOCATIONS || a.callCount == a.callRoom ||
      TABLE_MEMORY_SIZE - a.tableUsed < rounded) {
    // No table then: the decoding ends, and this thread does it itself.
    a.overflow = true;
    return nullptr;
  }
  void* block = a.tableMemory + a.tableUsed;
  a.tableUsed += rounded;
  a.tablesLive++;
  a.calls[a.callCount++] = CALL_ALLOCATE | bytes;
  a.allocations[a.allocationCount++] = block;
  return block;
}

void ReleaseTableAhead(void* context, void* block) {
  Ahead& a = *static_cast<Ahead*>(context);
  uint32_t number = a.allocationCount;
  while (number > 0 && a.allocations[number - 1] != block) number--;
  if (number == 0) return;
  if (a.callCount == a.callRoom) {
    a.overflow = true;
  } else {
    a.calls[a.callCount++] = CALL_FREE | (number - 1);
  }
  if (--a.tablesLive == 0) a.tableUsed = 0;
}

// Room in the ring for `bytes` (whole, not across its end) and for a record:
// the ring's offset. Waits while this thread has not taken enough; sleeps
// until it has taken half the ring's worth, so that a wake comes once for
// many entries.
uint32_t ReserveRing(Ahead& a, uint32_t bytes) {
  const uint32_t at = a.ringMade % ARENA_SIZE;
  const uint32_t skipped = at + bytes > ARENA_SIZE ? ARENA_SIZE - at : 0;
  const uint32_t needEnd = a.ringMade + skipped + bytes;
  const uint32_t made = a.made.load() & COUNT_MASK;
  for (;;) {
    const uint32_t taken = a.taken.load();
    if (taken & TAKEN_STOP) throw Stop{};
    if (made - taken < RECORDS && needEnd - a.ringTaken.load() <= ARENA_SIZE) break;
    // The first record after whose taking half the ring and half the records
    // are free (or, for a large entry, enough).
    const uint32_t wanted = ARENA_SIZE - (bytes > ARENA_SIZE / 2 ? bytes : ARENA_SIZE / 2);
    uint32_t wakeAt = taken;
    while (wakeAt < made &&
           (needEnd - a.records[wakeAt % RECORDS].end > wanted + bytes || made - (wakeAt + 1) > RECORDS / 2)) {
      wakeAt++;
    }
    a.secondWaits.store(wakeAt < made ? wakeAt + 1 : made);
    if (a.taken.load() == taken) WaitWhileEqual(&a.taken, taken);
    a.secondWaits.store(0);
  }
  a.ringMade = needEnd;
  return at + skipped == ARENA_SIZE ? 0 : at;
}

void Publish(Ahead& a, const Record& r) {
  const uint32_t made = a.made.load() & COUNT_MASK;
  a.records[made % RECORDS] = r;
  const uint32_t now = a.made.fetch_add(1) + 1;
  const uint32_t wanted = a.mainWaits.load();
  if (wanted && (now & COUNT_MASK) >= wanted) WakeWaiter(&a.made);
}

// Decodes the deflated entry whose data starts at dataAt into the ring; its
// record published, and how much of its data it read. False where it is
// left to this thread (nothing published then).
bool DecodeEntry(Ahead& a, uint32_t recordOffset, uint32_t dataAt, uint32_t compressedSize,
                 uint32_t uncompressedSize, uint32_t* used) {
  // The calls: a read per piece, and some per block, whose number a stream
  // of that size rarely comes near.
  const uint32_t callRoom = 64 + compressedSize / 32;
  const uint64_t bytes = ((uint64_t{callRoom} * 4 + compressedSize + uncompressedSize) + 15) & ~uint64_t{15};
  if (bytes > LARGEST_ENTRY) return false;
  const uint32_t start = ReserveRing(a, static_cast<uint32_t>(bytes));
  a.calls = reinterpret_cast<uint32_t*>(a.ring + start);
  a.callCount = 0;
  a.callRoom = callRoom;
  a.input = a.ring + start + callRoom * 4;
  a.inputBytes = 0;
  a.dataAt = dataAt;
  a.dataLeft = compressedSize;
  a.output = a.input + compressedSize;
  a.outputBytes = 0;
  a.outputRoom = uncompressedSize;
  a.overflow = false;
  a.allocationCount = 0;

  const DecoderIo io = {ReadPieceAhead, WriteOutputAhead, &a};
  uint16_t result;
  try {
    result = DecodeStream(a.decoder, io);
  } catch (const Stop&) {
    if (!a.overflow) throw;
    return false;
  }
  if (result != DECODE_OK || a.overflow) return false;
  Record r{};
  r.recordOffset = recordOffset;
  r.decoded = true;
  r.lastByte = a.decoder.lastByte;
  r.start = start;
  r.inputAt = static_cast<uint32_t>(a.input - a.ring);
  r.outputAt = static_cast<uint32_t>(a.output - a.ring);
  r.end = a.ringMade;
  r.calls = a.callCount;
  r.inputBytes = a.inputBytes;
  r.outputBytes = a.outputBytes;
  Publish(a, r);
  *used = a.inputBytes;
  return true;
}

// The walk's way through the records, as WalkArchive goes (walk.cpp): each
// deflated entry with data decoded, other entries passed over.
void DecodeEntries(Ahead& a) {
  uint32_t at = a.firstRecord;
  for (;;) {
    if (StopAsked(a)) return;
    const uint8_t* signature = PackageBytes(a, at, ZIP_SIGNATURE_SIZE);
    if (!signature) return;
    if (Le32(signature) == SPANNING_SIGNATURE) {
      at += ZIP_SIGNATURE_SIZE;
      continue;
    }
    if (Le32(signature) != LOCAL_SIGNATURE) {
      a.reachedEnd = Le32(signature) == CENTRAL_SIGNATURE || Le32(signature) == END_SIGNATURE;
      return;
    }
    uint8_t record[LOCAL_RECORD_SIZE];
    const uint8_t* header = PackageBytes(a, at + ZIP_SIGNATURE_SIZE, LOCAL_HEADER_SIZE);
    if (!header) return;
    std::memcpy(record + ZIP_SIGNATURE_SIZE, header, LOCAL_HEADER_SIZE);
    const uint16_t flags = Le16(record + LOCAL_FLAGS);
    const uint16_t method = Le16(record + LOCAL_METHOD);
    const uint32_t compressedSize = Le32(record + LOCAL_COMPRESSED_SIZE);
    const uint32_t uncompressedSize = Le32(record + LOCAL_UNCOMPRESSED_SIZE);
    const uint16_t nameLength = Le16(record + LOCAL_NAME_LENGTH);
    const uint16_t extraLength = Le16(record + LOCAL_EXTRA_LENGTH);
    const uint32_t nameAt = at + LOCAL_RECORD_SIZE;
    uint8_t last = 0;
    if (nameLength) {
      const uint8_t* lastByte = PackageBytes(a, nameAt + nameLength - 1, 1);
      if (!lastByte) return;
      last = *lastByte;
    }
    const bool folderEntry = last == '/' || last == '\\';
    const uint32_t dataAt = nameAt + nameLength + extraLength;
    uint32_t next = folderEntry ? dataAt : dataAt + compressedSize;
    if (!folderEntry && method == METHOD_DEFLATED && compressedSize != 0) {
      uint32_t used = 0;
      if (!DecodeEntry(a, at, dataAt, compressedSize, uncompressedSize, &used)) {
        // Its record needs a place in the ring of records too.
        ReserveRing(a, 0);
        Record stopped{};
        stopped.recordOffset = at;
        Publish(a, stopped);
        return;
      }
      next = dataAt + used;
    }
    if (flags & FLAG_DATA_DESCRIPTOR) next += DATA_DESCRIPTOR_SIZE;
    // An offset that wraps ends it: the walk meets whatever is there itself.
    if (next <= at) return;
    at = next;
  }
}

void DecodeEntriesOnSecondThread(void* context) {
  Ahead& a = *static_cast<Ahead*>(context);
  uint8_t* block = static_cast<uint8_t*>(a.block);
  a.ring = block;
  a.records = reinterpret_cast<Record*>(block + RECORDS_OFFSET);
  a.ownWindow = block + WINDOW_OFFSET;
  a.readBuffer = block + READ_OFFSET;
  a.tableMemory = block + TABLE_OFFSET;
  std::memcpy(a.ownWindow, a.window, WINDOW_BLOCK_SIZE);
  a.decoder.window = a.ownWindow;
  a.decoder.lastByte = a.lastByte;
  a.tables = {AllocateTableAhead, ReleaseTableAhead, &a};
  a.decoder.tableMemory = &a.tables;
  try {
    DecodeEntries(a);
  } catch (const Stop&) {
  }
  a.made.fetch_or(MADE_FINISHED);
  if (a.mainWaits.load()) WakeWaiter(&a.made);
}

// ---------------------------------------------------------------------------
// This thread
// ---------------------------------------------------------------------------

// The tables this thread allocates for an entry taken over, freed whatever
// way it leaves, as the decoder's own would be.
struct TakenTables {
  HLOCAL blocks[MOST_ALLOCATIONS] = {};
  uint32_t count = 0;
  ~TakenTables() {
    for (uint32_t i = 0; i < count; i++) {
      if (blocks[i]) LocalFree(blocks[i]);
    }
  }
};

// Where a taken-over decoding failed on this thread, and the decoding again
// of its stream up to there: the reads, writes and allocations made before
// it succeed, the one at it fails, as they did.
struct Redecode {
  const uint8_t* input;
  uint32_t inputBytes;
  uint32_t readsLeft;  // before the failing read; all when none failed
  uint32_t writesLeft;
  uint32_t allocationsLeft;
  uint32_t readAt;
};
struct RedecodeEnds {};

uint32_t RedecodeRead(void* context, const uint8_t** bytes) {
  Redecode& r = *static_cast<Redecode*>(context);
  if (r.readAt == r.inputBytes) return 0;
  if (r.readsLeft == 0) throw RedecodeEnds{};
  r.readsLeft--;
  const uint32_t n = r.inputBytes - r.readAt > CHUNK_SIZE ? CHUNK_SIZE : r.inputBytes - r.readAt;
  *bytes = r.input + r.readAt;
  r.readAt += n;
  return n;
}
void RedecodeWrite(void* context, const uint8_t*, uint32_t) {
  Redecode& r = *static_cast<Redecode*>(context);
  if (r.writesLeft == 0) throw RedecodeEnds{};
  r.writesLeft--;
}
void* RedecodeAllocate(void* context, uint32_t bytes) {
  Redecode& r = *static_cast<Redecode*>(context);
  if (r.allocationsLeft == 0) return nullptr;
  r.allocationsLeft--;
  return ::operator new(bytes, std::nothrow);
}
void RedecodeRelease(void*, void* block) { ::operator delete(block); }

// Leaves this thread's window as a decoding of the stream on it would have
// left it, had it failed where the taken-over one did.
void DecodeAgainUpTo(Redecode r) {
  const TableMemory memory = {RedecodeAllocate, RedecodeRelease, &r};
  const DecoderIo io = {RedecodeRead, RedecodeWrite, &r};
  const TableMemory* own = state.decoder.tableMemory;
  state.decoder.tableMemory = &memory;
  try {
    DecodeStream(state.decoder, io);
  } catch (const RedecodeEnds&) {
  }
  state.decoder.tableMemory = own;
}

// Does on this thread what the entry's decoding would have done on it (see
// the file comment): the decoder's result.
uint16_t TakeOver(const Ahead& a, const Record& r) {
  const uint32_t* calls = reinterpret_cast<const uint32_t*>(a.ring + r.start);
  const uint8_t* input = a.ring + r.inputAt;
  const uint8_t* output = a.ring + r.outputAt;
  TakenTables tables;
  uint32_t reads = 0;
  uint32_t writes = 0;
  uint32_t inputAt = 0;
  uint32_t outputAt = 0;
  try {
    for (uint32_t i = 0; i < r.calls; i++) {
      const uint32_t size = calls[i] & ~CALL_KIND;
      switch (calls[i] & CALL_KIND) {
        case CALL_READ: {
          // The byte source's own read, then the bytes it read compared.
          const uint8_t* bytes;
          const uint32_t n = ReadEntryData(&bytes);
          if (n != size || std::memcmp(bytes, input + inputAt, n) != 0) ReportReadError();
          inputAt += n;
          reads++;
          break;
        }
        case CALL_ALLOCATE: {
          HLOCAL block = LocalAlloc(LMEM_FIXED, size);
          if (!block) {
            DecodeAgainUpTo({input, r.inputBytes, reads, writes, tables.count, 0});
            return DECODE_NO_MEMORY;
          }
          tables.blocks[tables.count++] = block;
          break;
        }
        case CALL_FREE:
          LocalFree(tables.blocks[size]);
          tables.blocks[size] = nullptr;
          break;
        case CALL_WRITE: {
          // Whole pieces go to the sink from where they are, as WriteEntryData
          // would pass them on; the rest through it.
          const uint8_t* bytes = output + outputAt;
          uint32_t left = size;
          for (; state.outputCount == 0 && left >= CHUNK_SIZE; bytes += CHUNK_SIZE, left -= CHUNK_SIZE) {
            WriteOutputPiece(bytes, CHUNK_SIZE);
          }
          WriteEntryData(bytes, left);
          outputAt += size;
          writes++;
          break;
        }
      }
    }
  } catch (...) {
    // A read, a write or the user's abort ended the stream here.
    DecodeAgainUpTo({input, r.inputBytes, reads, writes, tables.count, 0});
    throw;
  }
  AdvanceWindow(state.decoder, output, r.outputBytes, r.lastByte);
  return DECODE_OK;
}



void DecodeEntriesAhead(uint32_t recordOffset) {
  if (walk.ahead || walk.ended || walk.waitForDecoding || state.policy.action == ACTION_LIST) return;
  if (recordOffset >= state.archiveEnd || !SecondThreadWorthIt(state.archiveEnd - recordOffset)) return;
  const int reader = OpenFileReader(state.packageFile);
  if (reader < 0) return;
  Ahead& a = ahead;
  a.reader = reader;
  a.firstRecord = recordOffset;
  a.window = state.decoder.window;
  a.lastByte = state.decoder.lastByte;
  a.made.store(0);
  a.taken.store(0);
  a.ringTaken.store(0);
  a.mainWaits.store(0);
  a.secondWaits.store(0);
  a.ringMade = 0;
  a.readStart = 0;
  a.readLength = 0;
  a.tableUsed = 0;
  a.tablesLive = 0;
  a.reachedEnd = false;
  if (!StartSecondThread(DecodeEntriesOnSecondThread, &a, state.archiveEnd - recordOffset, &a.block, BLOCK_SIZE)) {
    CloseFileReader(reader);
    return;
  }
  walk.ahead = &a;
}

}  // namespace

void StopEntriesAhead() {
  Ahead* a = walk.ahead;
  if (!a) return;
  a->taken.fetch_or(TAKEN_STOP);
  WakeWaiter(&a->taken);
  JoinSecondThread();
  CloseFileReader(a->reader);
  walk.ahead = nullptr;
  // Past the last entry there is nothing to decode ahead: it is not
  // started again for the entries it passed over (stored ones, say).
  if (a->reachedEnd) walk.ended = true;
}

void BeginEntryAhead(uint32_t recordOffset, bool decodable) {
  walk.entryRecord = recordOffset;
  walk.entryDecodable = decodable;
  walk.entryTaken = false;
}

bool TakeEntryDecodedAhead(uint16_t* result) {
  Ahead* a = walk.ahead;
  if (!a) {
    walk.waitForDecoding = false;
    return false;
  }
  const uint32_t taken = a->taken.load() & COUNT_MASK;
  uint32_t made;
  while (((made = a->made.load()) & COUNT_MASK) == taken && !(made & MADE_FINISHED)) {
    a->mainWaits.store(taken + 1);
    if (a->made.load() == made) WaitWhileEqual(&a->made, made);
    a->mainWaits.store(0);
  }
  if ((made & COUNT_MASK) == taken) {
    // It went no further: the package ends or cannot be read there, which
    // this thread is about to meet.
    StopEntriesAhead();
    walk.ended = true;
    return false;
  }
  const Record r = a->records[taken % RECORDS];
  if (!r.decoded || r.recordOffset != walk.entryRecord) {
    StopEntriesAhead();
    walk.waitForDecoding = false;
    return false;
  }
  walk.entryTaken = true;
  *result = TakeOver(*a, r);
  a->ringTaken.store(r.end);
  a->taken.store(taken + 1);
  const uint32_t wanted = a->secondWaits.load();
  if (wanted && taken + 1 >= wanted) WakeWaiter(&a->taken);
  return true;
}

void EndEntryAhead(uint32_t nextRecordOffset) {
  if (walk.ahead && walk.entryDecodable && !walk.entryTaken) {
    // Passed over here, decoded there: the windows differ from now on.
    StopEntriesAhead();
    walk.waitForDecoding = true;
  }
  DecodeEntriesAhead(nextRecordOffset);
}

void BeginWalkAhead(uint32_t firstRecordOffset) {
  StopEntriesAhead();
  walk = Walk{};
  DecodeEntriesAhead(firstRecordOffset);
}
