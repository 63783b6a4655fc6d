/*
 * Links 32-byte pieces of a store into chains and lays byte runs, strings, point pairs and
 * matrices into the bytes behind each piece's link. The readers and writers find a piece by its
 * address, copy its data and take the next address from its link. They follow links but do not
 * change them, so a chain has to be allocated long enough before it is filled; links are set in
 * AllocRecordChain and ResizeRecordChain alone. A writer that fails part of the way leaves the
 * pieces it has already filled with their new bytes.
 */
#include "database/store/record_chains.h"

#include <algorithm>
#include <cstring>

#include "database/store/record_store.h"
#include "geometry/rounding.h"

namespace kv {
namespace {

// Data starts behind the link. The fixed offsets 4, 16, 28 and 29 further down count from the
// start of the piece and so include these bytes.
constexpr int kLinkBytes = 4;

// The piece at an address where a piece must be. A nil address is refused as the store refuses it
// (error 9), the value 0 included, which would otherwise read block 0's header as data.
std::uint8_t* Piece(TRecordStore& store, TEntityAddress at, bool forWriting) {
  if (IsNilAddress(at)) {
    ReportStoreError(kStoreErrorNilAddress);
    return nullptr;
  }
  return RecordPointer(store, at, forWriting);
}

// Frees pieces from the front while count lasts (negative: to the end); stops at the first piece
// that cannot be read or was free already, so a damaged chain is not freed twice.
void FreeFront(TRecordStore& store, TEntityAddress& head, int count) {
  for (int i = 0; (count < 0 || i < count) && !IsNilAddress(head); ++i) {
    const std::uint8_t* piece = RecordPointer(store, head, false);
    if (!piece) return;
    // The link is taken out while the slot still belongs to the chain. The head moves only after a
    // successful free, so on an early stop it names the piece that was not freed.
    const TEntityAddress next = LoadAddress(piece);
    if (!FreeRecordSlot(store, head)) return;
    head = next;
  }
}

// Twelve bytes as three little-endian singles. Two triples at 4 and 16 fill bytes 4-27 of a piece
// and leave 28-31 over.
void StoreTriple(std::uint8_t* p, float a, float b, float c) {
  StoreSingle(p, a);
  StoreSingle(p + 4, b);
  StoreSingle(p + 8, c);
}

void LoadTriple(const std::uint8_t* p, float& a, float& b, float& c) {
  a = LoadSingle(p);
  b = LoadSingle(p + 4);
  c = LoadSingle(p + 8);
}

}  // namespace

// A multiple of 28 gets one piece more than its data needs: 56 gives 3, the third without data.
// The byte readers and writers walk this same count, so a chain allocated with plain rounding up
// would end in a nil link for them.
int PiecesForBytes(int n) { return n / kPieceDataBytes + 1; }

bool AllocRecordChain(TRecordStore& store, TEntityAddress& head, int n, bool reset) {
  if (reset) SetNilAddress(head);
  // Taken after the reset, so that a failure gives back nil with reset and the former head without
  // it.
  const TEntityAddress old = head;
  for (int i = 0; i < n; ++i) {
    TEntityAddress address;
    std::uint8_t* piece = nullptr;
    if (!AllocRecordSlot(store, address, piece)) {
      // Only the pieces of this call go again; those the chain had before stay as they were.
      FreeFront(store, head, i);
      head = old;
      return false;
    }
    // The new piece points at the former head before it becomes the head itself. Slots A, B, C
    // taken in that order give the chain C, B, A and then the old pieces.
    StoreAddress(piece, head);
    std::memset(piece + kLinkBytes, 0, kPieceDataBytes);
    head = address;
  }
  return true;
}

void FreePieces(TRecordStore& store, TEntityAddress& head, int n) {
  // A negative n would mean the whole chain to FreeFront, so it is held back here.
  if (n > 0) FreeFront(store, head, n);
}

// The address is a copy: the caller's own variable still names the freed first piece afterwards.
void FreeRecordChain(TRecordStore& store, TEntityAddress address) { FreeFront(store, address, StoreWalkLimit(store)); }

// The head can be passed by value because it does not change: a cut keeps at least the first
// piece, and growth happens at the tail. The whole chain is walked before anything is altered, so
// one that cannot be followed to its end is refused as it was.
bool ResizeRecordChain(TRecordStore& store, TEntityAddress head, int n) {
  if (n < 1 || IsNilAddress(head)) return false;
  const int limit = StoreWalkLimit(store);
  int count = 0;
  TEntityAddress nth = NilAddress();
  TEntityAddress last = NilAddress();
  for (TEntityAddress at = head; !IsNilAddress(at);) {
    if (count >= limit) return false;
    const std::uint8_t* piece = Piece(store, at, false);
    if (!piece) return false;
    // Stays nil when the chain is shorter than n; it is used only in the cut, where count > n
    // guarantees that it was set.
    if (++count == n) nth = at;
    last = at;
    at = LoadAddress(piece);
  }
  if (count == n) return true;
  if (count > n) {
    std::uint8_t* piece = Piece(store, nth, true);
    if (!piece) return false;
    // The rest is detached before it is freed, so the kept part ends in nil even if the freeing
    // stops early. Cutting 4 pieces to 2 writes nil into the second and frees the third and
    // fourth.
    const TEntityAddress rest = LoadAddress(piece);
    StoreAddress(piece, NilAddress());
    FreeRecordChain(store, rest);
    return true;
  }
  // The new pieces form a chain of their own until the very last step, so a failure before it
  // leaves the old chain unchanged. Growing 2 to 5 allocates 3 and hangs them behind the second.
  TEntityAddress fresh;
  if (!AllocRecordChain(store, fresh, n - count, true)) return false;
  std::uint8_t* piece = Piece(store, last, true);
  // Looked at again after the allocation: overwriting a link that is not nil would lose the pieces
  // behind it.
  if (piece && !IsNilAddress(LoadAddress(piece))) {
    ReportStoreError(kStoreErrorLinkedLast);
    piece = nullptr;
  }
  if (!piece) {
    FreeRecordChain(store, fresh);
    return false;
  }
  StoreAddress(piece, fresh);
  return true;
}

bool WriteBytesChain(TRecordStore& store, TEntityAddress address, const void* bytes, TEntityAddress& last,
                     TEntityAddress& next, int n) {
  SetNilAddress(last);
  // next is filled in only on success, while last follows the loop: after a failure part of the
  // way, last names the last piece done and next is nil.
  SetNilAddress(next);
  if (n < 0) return false;
  const auto* source = static_cast<const std::uint8_t*>(bytes);
  int remaining = n;
  TEntityAddress at = address;
  for (int i = PiecesForBytes(n); i > 0; --i) {
    const int chunk = std::min(remaining, kPieceDataBytes);
    // With n = 28 the chunks are 28 and 0; the second piece is visited for its link alone and is
    // not asked for in order to write.
    std::uint8_t* piece = Piece(store, at, chunk > 0);
    if (!piece) return false;
    // Bytes behind a short chunk keep their former content. The test also keeps a null source out
    // of memcpy when n is 0.
    if (chunk > 0) std::memcpy(piece + kLinkBytes, source, static_cast<std::size_t>(chunk));
    source += chunk;
    remaining -= chunk;
    last = at;
    at = LoadAddress(piece);
  }
  next = at;
  return true;
}

bool ReadBytesChain(TRecordStore& store, TEntityAddress address, void* bytes, TEntityAddress& last,
                    TEntityAddress& next, int n) {
  SetNilAddress(last);
  SetNilAddress(next);
  if (n < 0) return false;
  auto* target = static_cast<std::uint8_t*>(bytes);
  int remaining = n;
  TEntityAddress at = address;
  for (int i = PiecesForBytes(n); i > 0; --i) {
    const std::uint8_t* piece = Piece(store, at, false);
    if (!piece) return false;
    const int chunk = std::min(remaining, kPieceDataBytes);
    // The target needs room for n bytes; after a failure it holds the chunks read up to then.
    if (chunk > 0) std::memcpy(target, piece + kLinkBytes, static_cast<std::size_t>(chunk));
    target += chunk;
    remaining -= chunk;
    last = at;
    at = LoadAddress(piece);
  }
  next = at;
  return true;
}

bool WriteShortStringChain(TRecordStore& store, TEntityAddress address, const TShortString& text,
                           TEntityAddress& last, TEntityAddress& next) {
  // Length and characters go into one buffer so that they cross piece borders as a single run: the
  // first piece takes the length and up to 27 characters. Only the first text.len + 1 bytes are
  // set, and no more are written.
  std::uint8_t image[kShortStringMax + 1];
  image[0] = text.len;
  std::memcpy(image + 1, text.ch, text.len);
  return WriteBytesChain(store, address, image, last, next, text.len + 1);
}

bool ReadShortStringChain(TRecordStore& store, TEntityAddress address, TShortString& text, int capacity,
                          TEntityAddress& last, TEntityAddress& next) {
  text = TShortString();
  SetNilAddress(last);
  SetNilAddress(next);
  const std::uint8_t* first = Piece(store, address, false);
  if (!first) return false;
  // The length comes from the file: a string longer than its field is refused, not cut.
  const int length = first[kLinkBytes];
  // The clamp also keeps the length within the image buffer below, whatever capacity is passed; a
  // negative capacity admits only the empty string.
  if (length > std::clamp(capacity, 0, kShortStringMax)) return false;
  std::uint8_t image[kShortStringMax + 1];
  if (!ReadBytesChain(store, address, image, last, next, length + 1)) return false;
  text.len = static_cast<std::uint8_t>(length);
  std::memcpy(text.ch, image + 1, static_cast<std::size_t>(length));
  return true;
}

// The address moves only on success, so after a refusal it still names the same piece. A size
// outside 0-28 is refused without a store error.
bool WriteBytesToPiece(TRecordStore& store, TEntityAddress& address, const void* bytes, int n) {
  if (n < 0 || n > kPieceDataBytes) return false;
  std::uint8_t* piece = Piece(store, address, true);
  if (!piece) return false;
  if (n > 0) std::memcpy(piece + kLinkBytes, bytes, static_cast<std::size_t>(n));
  address = LoadAddress(piece);
  return true;
}

bool ReadBytesFromPiece(TRecordStore& store, TEntityAddress& address, void* bytes, int n) {
  if (n < 0 || n > kPieceDataBytes) return false;
  const std::uint8_t* piece = Piece(store, address, false);
  if (!piece) return false;
  if (n > 0) std::memcpy(bytes, piece + kLinkBytes, static_cast<std::size_t>(n));
  address = LoadAddress(piece);
  return true;
}

bool WritePointPair(TRecordStore& store, TEntityAddress& address, const TVec3& a, const TVec3& b, bool flagA,
                    bool flagB) {
  std::uint8_t* piece = Piece(store, address, true);
  if (!piece) return false;
  StoreTriple(piece + 4, a.x, a.y, a.z);
  StoreTriple(piece + 16, b.x, b.y, b.z);
  // Bytes 30 and 31 are left as they were.
  piece[28] = flagA ? 1 : 0;
  piece[29] = flagB ? 1 : 0;
  address = LoadAddress(piece);
  return true;
}

bool ReadPointPair(TRecordStore& store, TEntityAddress& address, TVec3& a, TVec3& b, bool& flagA, bool& flagB) {
  const std::uint8_t* piece = Piece(store, address, false);
  if (!piece) return false;
  LoadTriple(piece + 4, a.x, a.y, a.z);
  LoadTriple(piece + 16, b.x, b.y, b.z);
  flagA = piece[28] != 0;
  flagB = piece[29] != 0;
  address = LoadAddress(piece);
  return true;
}

bool WriteMatrixPieces(TRecordStore& store, TEntityAddress& address, const TMat4& matrix, bool full) {
  // Repaired in a copy, so the caller's matrix stays as it is.
  TMat4 m = matrix;
  for (float& element : m.m) RepairSingle(element);
  std::uint8_t* piece = Piece(store, address, true);
  if (!piece) return false;
  // Elements 12-14 come first, then 0-2, 4-6 and 8-10. Each group's fourth element (3, 7, 11, 15)
  // goes into the third piece, which is used only with full.
  StoreTriple(piece + 4, m.m[12], m.m[13], m.m[14]);
  StoreTriple(piece + 16, m.m[0], m.m[1], m.m[2]);
  address = LoadAddress(piece);
  piece = Piece(store, address, true);
  if (!piece) return false;
  StoreTriple(piece + 4, m.m[4], m.m[5], m.m[6]);
  StoreTriple(piece + 16, m.m[8], m.m[9], m.m[10]);
  address = LoadAddress(piece);
  if (!full) return true;
  piece = Piece(store, address, true);
  if (!piece) return false;
  StoreTriple(piece + 4, m.m[3], m.m[7], m.m[11]);
  StoreSingle(piece + 16, m.m[15]);
  address = LoadAddress(piece);
  return true;
}

bool ReadMatrixPieces(TRecordStore& store, TEntityAddress& address, TMat4& matrix, bool full) {
  // Filled locally, so a failure leaves the caller's matrix untouched, although the address may
  // already have moved on by one or two pieces.
  TMat4 m{};
  const std::uint8_t* piece = Piece(store, address, false);
  if (!piece) return false;
  LoadTriple(piece + 4, m.m[12], m.m[13], m.m[14]);
  LoadTriple(piece + 16, m.m[0], m.m[1], m.m[2]);
  address = LoadAddress(piece);
  piece = Piece(store, address, false);
  if (!piece) return false;
  LoadTriple(piece + 4, m.m[4], m.m[5], m.m[6]);
  LoadTriple(piece + 16, m.m[8], m.m[9], m.m[10]);
  address = LoadAddress(piece);
  if (full) {
    piece = Piece(store, address, false);
    if (!piece) return false;
    LoadTriple(piece + 4, m.m[3], m.m[7], m.m[11]);
    m.m[15] = LoadSingle(piece + 16);
    address = LoadAddress(piece);
  } else {
    // The elements that two pieces do not hold get the values of a matrix without projection: 0,
    // 0, 0 and 1.
    m.m[3] = m.m[7] = m.m[11] = 0.0f;
    m.m[15] = 1.0f;
  }
  // Done on reading too, since the stored bytes need not have come from WriteMatrixPieces.
  for (float& element : m.m) RepairSingle(element);
  matrix = m;
  return true;
}

std::uint8_t* PiecePointerAt(TRecordStore& store, std::span<const TEntityAddress> addresses, int i,
                             bool forWriting) {
  // An index outside the list gives nullptr without a store error. The sign is tested before the
  // cast, which would turn -1 into a huge index.
  if (i < 0 || static_cast<std::size_t>(i) >= addresses.size()) return nullptr;
  return RecordPointer(store, addresses[static_cast<std::size_t>(i)], forWriting);
}

}  // namespace kv
