/*
 * Lays the face records, holes, edge lines and entity headers of one run out as linked 32-byte
 * pieces of a private temporary file, and reads them back. A write first gets all the pieces it
 * needs from Allocate, fills them, and moves the caller's list head only as its last step, so a
 * refused write leaves the list as it was. Reads resolve an address through UsedRecordPointer and
 * fail on one that gives no record. Byte offsets are fixed by hand on both sides, so a Store
 * method and its Read counterpart must change together. Create or Clear must have succeeded before
 * anything is stored.
 */
#include "render/faces/face_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "platform/files/files.h"

namespace kv {

namespace {

// Four bytes of link and 28 of payload. A vertex piece needs 4 + 2 * 12 + 2 = 30 of them: the
// link, two points and two flags.
constexpr int kFaceStorePiece = 32;
constexpr int kFaceUniqueTries = 1000;

}  // namespace

TFaceStore::~TFaceStore() { Close(); }

// Closing first deletes the file of an earlier Create, so one object never owns two files.
bool TFaceStore::Create(const std::string& folder) {
  Close();
  folder_ = folder;
  return OpenFresh();
}

// The name is built from the folder, the process id and a serial, such as kvfaces123_7.tmp. On
// failure store_ and fileName_ stay unset, which is what IsOpen and Close go by.
bool TFaceStore::OpenFresh() {
  // Shared by the stores of the process and never reset, so two stores, or one store before and
  // after Clear, get different names.
  static unsigned serial = 0;
  std::string base = folder_;
  if (!base.empty() && base.back() != '/') base += '/';
  base += "kvfaces" + std::to_string(static_cast<long>(getpid())) + "_";
  for (int k = 0; k < kFaceUniqueTries; ++k) {
    const std::string name = base + std::to_string(++serial) + ".tmp";
    // Claimed exclusively first: a name that exists (or is a link) is never opened.
    const platform::THandle handle = platform::OpenFile(
        name, platform::kAccessRead | platform::kAccessWrite, 0, platform::TDisposition::kCreateNew);
    if (handle == platform::kInvalidHandle) {
      // Only a name already taken is worth another try with the next serial; another error, such
      // as a missing folder, would come back for each name.
      if (platform::LastFileError() == platform::kErrorFileExists) continue;
      return false;
    }
    // The handle only claimed the name; CreateRecordStore works from the name, on the file now
    // there.
    platform::CloseFile(handle);
    TRecordStore* store = nullptr;
    AllocRecordStore(store);
    InitRecordStore(*store, name);
    if (!CreateRecordStore(name, *store)) {
      FreeRecordStore(store);
      // The claim already put a file on disk, so it has to go when no store can be made of it.
      platform::DeleteFile(name);
      return false;
    }
    store_ = store;
    fileName_ = name;
    piecesUsed_ = 0;
    return true;
  }
  return false;
}

void TFaceStore::Close() {
  if (store_ != nullptr) {
    CloseRecordStoreEx(*store_, true, false);
    FreeRecordStore(store_);
    store_ = nullptr;
  }
  // Deleted only after the store on it is closed. An empty name means that no file is owned, which
  // makes a second Close harmless.
  if (!fileName_.empty()) platform::DeleteFile(fileName_);
  fileName_.clear();
  piecesUsed_ = 0;
  // Both heads address records of the deleted file. The counts and the stop and full flags of the
  // run stay as they are, for the caller to reset.
  run.faceHeaders = run.lineHeaders = NilAddress();
}

// False for a store that is not open. The piece limit survives because neither Close nor OpenFresh
// touches it.
bool TFaceStore::Clear() {
  if (store_ == nullptr) return false;
  const std::string folder = folder_;
  Close();
  folder_ = folder;
  return OpenFresh();
}

// All or nothing: either count addresses are filled and counted, or none stays taken. With a limit
// of 4, a five-piece face is refused before any slot is asked for.
bool TFaceStore::Allocate(int count, TEntityAddress* addresses) {
  if (store_ == nullptr) return false;
  if (pieceLimit_ > 0 && piecesUsed_ + count > pieceLimit_) return false;
  for (int i = 0; i < count; ++i) {
    std::uint8_t* pointer = nullptr;
    if (!AllocRecordSlot(*store_, addresses[i], pointer)) {
      // Gives back the slots got so far. piecesUsed_ needs no correction, as it grows only once
      // the whole request is met.
      for (int k = 0; k < i; ++k) FreeRecordSlot(*store_, addresses[k]);
      return false;
    }
  }
  piecesUsed_ += count;
  return true;
}

// Follows only the link in the first four bytes of each piece; addresses held further in, such as
// a face's holes at byte 8, are not followed.
void TFaceStore::FreeChain(TEntityAddress address) {
  if (store_ == nullptr) return;
  // Bounds the walk, so links that form a loop cannot keep it running.
  const std::int32_t limit = StoreWalkLimit(*store_);
  for (std::int32_t k = 0; k < limit && !IsNilFaceAddress(address); ++k) {
    const std::uint8_t* p = UsedRecordPointer(*store_, address);
    if (p == nullptr) return;
    // Read before the slot is freed, as the link lives inside that slot.
    const TEntityAddress next = GetAddress(p, 0);
    if (FreeRecordSlot(*store_, address)) --piecesUsed_;
    address = next;
  }
}

void TFaceStore::FreePair(TEntityAddress address) {
  if (store_ == nullptr) return;
  const std::uint8_t* p = UsedRecordPointer(*store_, address);
  if (p == nullptr) return;
  // The second piece's own link leads to the next record of the list. It is lost with the piece,
  // so a caller who walks on must take it from ReadPair first.
  const TEntityAddress second = GetAddress(p, 0);
  if (FreeRecordSlot(*store_, address)) --piecesUsed_;
  if (!IsNilFaceAddress(second) && FreeRecordSlot(*store_, second)) --piecesUsed_;
}

bool TFaceStore::StoreEntityHeader(TEntityAddress& head, const TFaceHeader& header) {
  TEntityAddress at;
  if (!Allocate(1, &at)) return false;
  std::uint8_t* p = RecordPointer(*store_, at, true);
  if (p == nullptr) return false;
  std::memset(p, 0, kFaceStorePiece);
  // The new header links to the old head, and head moves to it below; entities are therefore
  // listed last stored first.
  PutAddress(p, 0, head);
  PutAddress(p, 4, header.first);
  PutAddress(p, 8, header.entity);
  PutI32(p, 12, header.layer);
  PutF32(p, 16, header.minX);
  PutF32(p, 20, header.minY);
  PutF32(p, 24, header.maxX);
  PutF32(p, 28, header.maxY);
  head = at;
  return true;
}

// Piece k holds vertices 2k and 2k + 1: points at bytes 4 and 16, flags at 28 and 29. Five
// vertices take three pieces, and the spare half of the last is written as a zero point with flag
// 0.
bool TFaceStore::WriteVertexPairs(const TFacePolygon& polygon, const TEntityAddress* pieces, int count) {
  for (int k = 0; k < count; ++k) {
    std::uint8_t* p = RecordPointer(*store_, pieces[k], true);
    if (p == nullptr) return false;
    std::memset(p, 0, kFaceStorePiece);
    PutAddress(p, 0, k + 1 < count ? pieces[k + 1] : NilAddress());
    for (int half = 0; half < 2; ++half) {
      const int v = 2 * k + half;
      const bool real = v < polygon.n;
      const TVec3 point = real ? polygon.vertices[v] : TVec3{0, 0, 0};
      PutF32(p, 4 + 12 * half, point.x);
      PutF32(p, 8 + 12 * half, point.y);
      PutF32(p, 12 + 12 * half, point.z);
      PutU8(p, 28 + half, real ? polygon.flags[v] : 0);
    }
  }
  return true;
}

bool TFaceStore::StoreFaceRecord(TEntityAddress& head, const TFacePolygon& face, TEntityAddress holes) {
  const int pairs = (face.n + 1) / 2;
  TEntityAddress pieces[2 + (kFaceMaxVertices + 1) / 2];
  // The range test stands before Allocate in the condition, so a polygon with too many vertices
  // can neither overrun the pieces array nor take slots.
  if (face.n < 3 || face.n > kFaceMaxVertices || !Allocate(pairs + 2, pieces)) return false;
  std::uint8_t* p = RecordPointer(*store_, pieces[0], true);
  if (p == nullptr) return false;
  std::memset(p, 0, kFaceStorePiece);
  PutAddress(p, 0, head);
  PutAddress(p, 4, pieces[1]);
  PutAddress(p, 8, holes);
  // Bounds go in as min x, max x, min y, max y, unlike a hole's, which go min x, min y, max x, max
  // y. The z range is not stored; ReadRecord works it out from the vertices.
  PutF32(p, 12, face.min.x);
  PutF32(p, 16, face.max.x);
  PutF32(p, 20, face.min.y);
  PutF32(p, 24, face.max.y);
  // Byte 28 holds the kind in face and line records alike, which lets ReadRecord tell them apart
  // in one list.
  PutU8(p, 28, kFaceKindFace);
  PutU8(p, 29, static_cast<unsigned>(face.n));
  PutU8(p, 30, static_cast<unsigned>(pairs));
  PutU8(p, 31, face.convex);
  p = RecordPointer(*store_, pieces[1], true);
  if (p == nullptr) return false;
  std::memset(p, 0, kFaceStorePiece);
  PutAddress(p, 0, pieces[2]);
  PutF32(p, 4, face.plane.a);
  PutF32(p, 8, face.plane.b);
  PutF32(p, 12, face.plane.c);
  PutF32(p, 16, face.plane.d);
  PutI16(p, 20, face.orientation);
  PutAddress(p, 24, face.source);
  if (!WriteVertexPairs(face, pieces + 2, pairs)) return false;
  head = pieces[0];
  return true;
}

// A hole has no plane piece: its first piece links straight to the vertex pairs, so a four-point
// hole takes 1 + 2 = 3 pieces. It carries no kind byte either, and must be read with ReadHole.
bool TFaceStore::StoreHoleRecord(TEntityAddress& head, const TFacePolygon& hole) {
  const int pairs = (hole.n + 1) / 2;
  TEntityAddress pieces[1 + (kFaceMaxVertices + 1) / 2];
  if (hole.n < 3 || hole.n > kFaceMaxVertices || !Allocate(pairs + 1, pieces)) return false;
  std::uint8_t* p = RecordPointer(*store_, pieces[0], true);
  if (p == nullptr) return false;
  std::memset(p, 0, kFaceStorePiece);
  PutAddress(p, 0, head);
  PutAddress(p, 4, pieces[1]);
  PutAddress(p, 8, hole.source);
  PutU8(p, 12, static_cast<unsigned>(hole.n));
  PutU8(p, 13, static_cast<unsigned>(pairs));
  PutU8(p, 14, hole.convex);
  PutF32(p, 16, hole.min.x);
  PutF32(p, 20, hole.min.y);
  PutF32(p, 24, hole.max.x);
  PutF32(p, 28, hole.max.y);
  if (!WriteVertexPairs(hole, pieces + 1, pairs)) return false;
  head = pieces[0];
  return true;
}

bool TFaceStore::StoreLineRecord(TEntityAddress& head, const TVec3& start, const TVec3& end) {
  TEntityAddress at;
  if (!Allocate(1, &at)) return false;
  std::uint8_t* p = RecordPointer(*store_, at, true);
  if (p == nullptr) return false;
  std::memset(p, 0, kFaceStorePiece);
  PutAddress(p, 0, head);
  PutF32(p, 4, start.x);
  PutF32(p, 8, start.y);
  PutF32(p, 12, start.z);
  PutF32(p, 16, end.x);
  PutF32(p, 20, end.y);
  PutF32(p, 24, end.z);
  PutU8(p, 28, kFaceKindLine);
  head = at;
  return true;
}

bool TFaceStore::StorePair(TEntityAddress& head, const std::uint8_t* first28, const std::uint8_t* second28) {
  TEntityAddress pieces[2];
  if (!Allocate(2, pieces)) return false;
  for (int k = 0; k < 2; ++k) {
    std::uint8_t* p = RecordPointer(*store_, pieces[k], true);
    if (p == nullptr) return false;
    // The first piece links to the second and the second to the old head, so the way to the next
    // record leads through both.
    PutAddress(p, 0, k == 0 ? pieces[1] : head);
    std::memcpy(p + 4, k == 0 ? first28 : second28, kFaceStorePiece - 4);
  }
  head = pieces[0];
  return true;
}

// first28 is filled before the second piece is looked up, so it may be overwritten even when the
// result is false.
bool TFaceStore::ReadPair(TEntityAddress address, TEntityAddress& next, std::uint8_t* first28,
                          std::uint8_t* second28) {
  if (store_ == nullptr) return false;
  const std::uint8_t* p = UsedRecordPointer(*store_, address);
  if (p == nullptr) return false;
  const TEntityAddress second = GetAddress(p, 0);
  std::memcpy(first28, p + 4, kFaceStorePiece - 4);
  p = UsedRecordPointer(*store_, second);
  if (p == nullptr) return false;
  next = GetAddress(p, 0);
  std::memcpy(second28, p + 4, kFaceStorePiece - 4);
  return true;
}

bool TFaceStore::ReadHeader(TEntityAddress address, TFaceHeader& header) {
  if (store_ == nullptr) return false;
  const std::uint8_t* p = UsedRecordPointer(*store_, address);
  if (p == nullptr) return false;
  header.address = address;
  header.next = GetAddress(p, 0);
  header.first = GetAddress(p, 4);
  header.entity = GetAddress(p, 8);
  header.layer = GetI32(p, 12);
  header.minX = GetF32(p, 16);
  header.minY = GetF32(p, 20);
  header.maxX = GetF32(p, 24);
  header.maxY = GetF32(p, 28);
  return true;
}

// polygon.n decides how many pieces are walked, so callers set it and check its range first.
bool TFaceStore::ReadVertexPairs(TEntityAddress first, TFacePolygon& polygon) {
  TEntityAddress at = first;
  const int pairs = (polygon.n + 1) / 2;
  for (int k = 0; k < pairs; ++k) {
    const std::uint8_t* p = UsedRecordPointer(*store_, at);
    if (p == nullptr) return false;
    for (int half = 0; half < 2; ++half) {
      const int v = 2 * k + half;
      if (v >= kFaceMaxVertices) break;
      polygon.vertices[v] = GetPoint(p, 4 + 12 * half);
      polygon.flags[v] = GetU8(p, 28 + half);
    }
    at = GetAddress(p, 0);
  }
  // Clears what lies past the last vertex, including the spare half of an odd count.
  for (int v = polygon.n; v < kFaceMaxVertices; ++v) {
    polygon.vertices[v] = TVec3{0, 0, 0};
    polygon.flags[v] = 0;
  }
  return true;
}

bool TFaceStore::ReadRecord(TEntityAddress address, TFacePolygon& record) {
  if (store_ == nullptr) return false;
  const std::uint8_t* p = UsedRecordPointer(*store_, address);
  if (p == nullptr) return false;
  record = TFacePolygon{};
  record.address = address;
  record.link = GetAddress(p, 0);
  record.kind = GetU8(p, 28);
  if (record.kind == kFaceKindLine) {
    record.n = 2;
    record.vertices[0] = GetPoint(p, 4);
    record.vertices[1] = GetPoint(p, 16);
    // A line stores neither flag nor bounds: its one edge is always marked seen, and the bounds
    // come from the two points.
    record.flags[0] = 1;
    PolygonBounds(record);
    return true;
  }
  if (record.kind != kFaceKindFace) return false;
  record.firstPiece = GetAddress(p, 4);
  record.holes = GetAddress(p, 8);
  record.min.x = GetF32(p, 12);
  record.max.x = GetF32(p, 16);
  record.min.y = GetF32(p, 20);
  record.max.y = GetF32(p, 24);
  record.n = GetU8(p, 29);
  record.p = GetU8(p, 30);
  record.convex = GetU8(p, 31);
  if (record.n < 3 || record.n > kFaceMaxVertices) return false;
  p = UsedRecordPointer(*store_, record.firstPiece);
  if (p == nullptr) return false;
  const TEntityAddress pairs = GetAddress(p, 0);
  record.plane = TPlane{GetF32(p, 4), GetF32(p, 8), GetF32(p, 12), GetF32(p, 16)};
  record.orientation = GetI16(p, 20);
  record.source = GetAddress(p, 24);
  if (!ReadVertexPairs(pairs, record)) return false;
  record.min.z = record.max.z = record.vertices[0].z;
  for (int i = 1; i < record.n; ++i) {
    record.min.z = std::min(record.min.z, record.vertices[i].z);
    record.max.z = std::max(record.max.z, record.vertices[i].z);
  }
  return true;
}

bool TFaceStore::ReadHole(TEntityAddress address, TFacePolygon& hole) {
  if (store_ == nullptr) return false;
  const std::uint8_t* p = UsedRecordPointer(*store_, address);
  if (p == nullptr) return false;
  hole = TFacePolygon{};
  hole.address = address;
  hole.link = GetAddress(p, 0);
  hole.firstPiece = GetAddress(p, 4);
  hole.source = GetAddress(p, 8);
  hole.n = GetU8(p, 12);
  hole.p = GetU8(p, 13);
  hole.convex = GetU8(p, 14);
  // Only x and y bounds are stored for a hole; its z bounds read as 0 whatever the depth of its
  // vertices.
  hole.min = TVec3{GetF32(p, 16), GetF32(p, 20), 0};
  hole.max = TVec3{GetF32(p, 24), GetF32(p, 28), 0};
  if (hole.n < 3 || hole.n > kFaceMaxVertices) return false;
  return ReadVertexPairs(hole.firstPiece, hole);
}

}  // namespace kv
