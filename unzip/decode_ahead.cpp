// Decoding ahead: an entry's data read and decoded on a second thread while
// this one writes it.
//
// Where the machine has a second processor, the second thread reads the
// entry's data from the package and decodes it (or, stored, copies it) into
// a ring of 2048-byte pieces, cut where the sink would cut them; this thread
// takes the pieces in turn and does with each what the sink does: the CRC,
// the write, the drain of the message queue. Everything the user or the
// disk sees stays on this thread, in the order of a run on one: the writes,
// the polls and their abort question, every box. The second thread only
// reads and computes, so it never ends the run itself: what ends its
// decoding early (a read that fails, no memory for a table) is handed over
// with the number of pieces made before it, and this thread writes exactly
// those before reporting it, as one thread would have. An abort or a fatal
// write leaves through here; the second thread is told to give up and
// waited for on the way, so the run's state is whole again when it is
// caught.
//
// The two threads meet at two words. `made` counts the pieces the second
// thread has finished (its top bit: it has returned); `taken` the pieces
// this thread has written (its top bit: the second thread is to stop). A
// side that must wait for the other says first how far the other must get
// before it is worth waking, and sleeps on the other's word: a wake costs a
// system call, so it comes once for a batch of pieces, not for each.
#include <cstring>

#include "base/abort.h"
#include "base/state.h"
#include "unzip/byte_source.h"
#include "unzip/unzip.h"

namespace {

// How far the decoding may run ahead of the writes: 256 KB. A side that
// waits sleeps until half of it is ready (the writer) or free again (the
// decoder): a wake is a system call and a switch of threads, some
// microseconds, which once for every 64 pieces costs under 1 % of the time
// the pieces take; once for every few pieces it cost more than the second
// thread gained.
constexpr uint32_t AHEAD_PIECES = 128;
constexpr uint32_t WAKE_BATCH = AHEAD_PIECES / 2;
constexpr uint32_t MADE_FINISHED = 0x80000000;
constexpr uint32_t TAKEN_STOP = 0x80000000;
constexpr uint32_t COUNT_MASK = 0x7FFFFFFF;

struct Piece {
  uint8_t bytes[CHUNK_SIZE];
  // Where the run had got when the piece was made (ShowProgress).
  uint32_t progress;
};

struct Ahead {
  // The ring of AHEAD_PIECES pieces: the second thread's own block
  // (StartSecondThread), so that a run makes the same allocations with it as
  // without it.
  void* ring;
  uint16_t method;
  std::atomic<uint32_t> made;
  std::atomic<uint32_t> taken;
  // Set by a side about to sleep on the other's word: the count of the
  // other's word to wake it at; 0 while it does not sleep.
  std::atomic<uint32_t> writerWaits;
  std::atomic<uint32_t> decoderWaits;

  // The second thread's own, read by this thread once `made` says it has
  // returned.
  uint32_t progress;  // the package offset of the last piece of input read
  uint16_t filled;  // bytes in the piece being filled: the last, at the end
  uint16_t result;  // DecodeStream's; DECODE_OK for stored data
  bool readFailed;
  uint32_t piecesBeforeFailure;  // pieces made before the read that failed
};

// The nth piece made, in its place in the ring.
Piece& PieceAt(Ahead& a, uint32_t n) { return static_cast<Piece*>(a.ring)[n % AHEAD_PIECES]; }

// ---------------------------------------------------------------------------
// The second thread
// ---------------------------------------------------------------------------

bool Stopped(const Ahead& a) { return (a.taken.load() & TAKEN_STOP) != 0; }

// The byte source of the second thread: as ReadEntryData, but a read that
// fails ends the input (the failure is kept for the writer to report) and a
// stop ends it at once.
uint32_t ReadAhead(void* context, const uint8_t** bytes) {
  Ahead& a = *static_cast<Ahead*>(context);
  if (a.readFailed || Stopped(a) || state.entry.compressedSize == 0) return 0;
  a.progress = state.entryDataEnd - state.entry.compressedSize;
  const uint16_t n = state.entry.compressedSize > CHUNK_SIZE ? CHUNK_SIZE
                                                            : static_cast<uint16_t>(state.entry.compressedSize);
  if (_lread(state.packageFile, state.inputBuffer, n) != n) {
    a.readFailed = true;
    a.piecesBeforeFailure = a.made.load() & COUNT_MASK;
    return 0;
  }
  state.entry.compressedSize -= n;
  *bytes = state.inputBuffer;
  return n;
}

void Publish(Ahead& a, uint32_t bits) {
  const uint32_t made = a.made.fetch_add(bits) + bits;
  const uint32_t wanted = a.writerWaits.load();
  if (wanted && ((made & MADE_FINISHED) || (made & COUNT_MASK) >= wanted)) WakeWaiter(&a.made);
}

// The piece being filled, once the ring has room for it; nullptr when the
// writer has stopped the decoding.
Piece* PieceToFill(Ahead& a) {
  const uint32_t made = a.made.load() & COUNT_MASK;
  for (;;) {
    const uint32_t taken = a.taken.load();
    if (taken & TAKEN_STOP) return nullptr;
    if (made - taken < AHEAD_PIECES) return &PieceAt(a, made);
    a.decoderWaits.store(made - AHEAD_PIECES + WAKE_BATCH);
    if (a.taken.load() == taken) WaitWhileEqual(&a.taken, taken);
    a.decoderWaits.store(0);
  }
}

// The sink of the second thread: the output cut into pieces of CHUNK_SIZE
// bytes, each made over to the writer when full.
void WriteAhead(void* context, const uint8_t* bytes, uint32_t count) {
  Ahead& a = *static_cast<Ahead*>(context);
  while (count > 0) {
    Piece* piece = PieceToFill(a);
    if (!piece) return;
    uint32_t room = CHUNK_SIZE - a.filled;
    if (room > count) room = count;
    std::memcpy(piece->bytes + a.filled, bytes, room);
    a.filled = static_cast<uint16_t>(a.filled + room);
    bytes += room;
    count -= room;
    if (a.filled == CHUNK_SIZE) {
      piece->progress = a.progress;
      a.filled = 0;
      Publish(a, 1);
    }
  }
}

void DecodeOnSecondThread(void* context) {
  Ahead& a = *static_cast<Ahead*>(context);
  if (a.method == METHOD_DEFLATED) {
    const DecoderIo io = {ReadAhead, WriteAhead, &a};
    a.result = DecodeStream(state.decoder, io);
  } else {
    const uint8_t* bytes;
    while (uint32_t n = ReadAhead(&a, &bytes)) WriteAhead(&a, bytes, n);
    a.result = DECODE_OK;
  }
  Publish(a, MADE_FINISHED);
}

// ---------------------------------------------------------------------------
// This thread
// ---------------------------------------------------------------------------

// Whatever way this thread leaves, the second thread has returned by then:
// told to stop if it is still at work, and waited for.
struct SecondThreadGuard {
  Ahead& a;
  ~SecondThreadGuard() {
    a.taken.fetch_or(TAKEN_STOP);
    WakeWaiter(&a.taken);
    JoinSecondThread();
  }
};

// The word `made` once it differs from what this thread saw last.
uint32_t WaitForNews(Ahead& a, uint32_t seen) {
  uint32_t made;
  while ((made = a.made.load()) == seen) {
    a.writerWaits.store((seen & COUNT_MASK) + WAKE_BATCH);
    if (a.made.load() == seen) WaitWhileEqual(&a.made, seen);
    a.writerWaits.store(0);
  }
  return made;
}

}  // namespace

bool PassEntryDataAhead(uint16_t method, uint16_t* result) {
  // The second thread is this entry's if it is worth one, the entries
  // ahead being decoded again after it.
  if (SecondThreadWorthIt(state.entry.compressedSize)) StopEntriesAhead();
  Ahead a{};
  a.method = method;
  if (!StartSecondThread(DecodeOnSecondThread, &a, state.entry.compressedSize, &a.ring, sizeof(Piece) * AHEAD_PIECES))
    return false;
  SecondThreadGuard guard{a};

  uint32_t made = 0;
  uint32_t taken = 0;
  for (;;) {
    made = WaitForNews(a, made);
    const bool finished = (made & MADE_FINISHED) != 0;
    // The pieces one thread would have written before the decoding ended:
    // all of them, or those before a read that failed.
    uint32_t writable = made & COUNT_MASK;
    if (finished && a.readFailed) writable = a.piecesBeforeFailure;
    while (taken < writable) {
      const Piece& piece = PieceAt(a, taken);
      ShowProgress(piece.progress);
      WriteOutputPiece(piece.bytes, CHUNK_SIZE);
      taken++;
      a.taken.store(taken);
      const uint32_t wanted = a.decoderWaits.load();
      if (wanted && taken >= wanted) WakeWaiter(&a.taken);
    }
    if (finished) break;
  }

  if (a.readFailed) ReportReadError();
  *result = a.result;
  // The last piece, short or empty, is left in the output buffer as one
  // thread leaves it, for the caller to write or drop.
  std::memcpy(state.outputBuffer, PieceAt(a, taken).bytes, a.filled);
  state.outputCount = a.filled;
  state.outputPtr = state.outputBuffer + a.filled;
  return true;
}
