/*
 * Lets macro code build, edit and measure outlines that live in the drawing store. A row pops its
 * arguments from the VM stack, last pushed first, and treats a long either as a place in macro
 * memory or as a packed store address. Images and longs read from macro memory are judged before a
 * database operation gets them, and results go back to that memory or onto the stack. The Take
 * helpers read and the Put helpers write; IsSoundChain, TakeOwner and the Find helpers compare
 * what the macro claims with what the store holds. RegisterPathRows binds the rows to their
 * numbers and must run before a macro calls them.
 */
#include "macro/builtins/path_rows.h"

#include <algorithm>
#include <cstdint>

#include "database/access/entity_access.h"
#include "database/access/measure.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/regions/contour_trace.h"
#include "database/regions/region_entities.h"
#include "database/drawing/drawing_settings.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/text/message_numbers.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/records/entity_image.h"
#include "macro/records/path_cursor_image.h"
#include "macro/vm/vm_entity_rows.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace path_rows {
namespace {

// A vertex that cannot be stored, and every chain a macro forged that a row would append to.
constexpr std::int16_t kPathVertexNotStored = Msg(1613);

// What the reading of a parameter came to.
enum class TPathTake : std::uint8_t { ok, refused, outside };

// Raises the address error and hands back the matching result, so a Take helper can fail in one
// return. The Put helpers ignore the result.
TPathTake PathRowOutside() {
  VmError(kVmAddressMessage);
  return TPathTake::outside;
}

// ---- Memory ----------------------------------------------------------------------------------------

TPathTake TakeCursorImage(std::int32_t at, TPathCursor& cursor) {
  // Three outcomes: unreachable memory has already raised its error here, while bytes that do not
  // decode come back as refused with no error. The caller then chooses between silence and error
  // 1613.
  TPathCursorImageBytes image;
  if (!VmReadMemory(image, at, kPathCursorImageSize)) return PathRowOutside();
  return DecodePathCursorImage(image, cursor) ? TPathTake::ok : TPathTake::refused;
}
void PutCursorImage(std::int32_t at, const TPathCursor& cursor) {
  // A failed write raises the VM error but gives the caller no result, so callers do their store
  // work first and write images last.
  TPathCursorImageBytes image;
  EncodePathCursorImage(cursor, image);
  if (!VmWriteMemory(image, at, kPathCursorImageSize)) PathRowOutside();
}
TPathTake TakeLongAt(std::int32_t at, TEntityAddress& address) {
  // A long is a store address packed into 32 bits. It is unpacked but not judged here, so refused
  // is never an outcome and callers must test the address themselves.
  std::int32_t v = 0;
  if (!VmReadInt32(at, v)) return PathRowOutside();
  address = VmAddressOf(v);
  return TPathTake::ok;
}
void PutLongAt(std::int32_t at, TEntityAddress address) {
  if (!VmWriteInt32(at, VmAddressValue(address))) PathRowOutside();
}
TPathTake TakeVecAt(std::int32_t at, TVec3& v) {
  // The three reals lie 4 bytes apart: a vector at 31500 has y at 31504 and z at 31508. Reading
  // stops at the first failure, which leaves v partly filled, so callers drop it then.
  if (!VmReadReal(at, v.x) || !VmReadReal(at + 4, v.y) || !VmReadReal(at + 8, v.z)) return PathRowOutside();
  return TPathTake::ok;
}
void PutVecAt(std::int32_t at, const TVec3& v) {
  if (!VmWriteReal(at, v.x) || !VmWriteReal(at + 4, v.y) || !VmWriteReal(at + 8, v.z)) PathRowOutside();
}
void PutRealAt(std::int32_t at, float v) {
  if (!VmWriteReal(at, v)) PathRowOutside();
}
TPathTake TakeRealAt(std::int32_t at, float& v) { return VmReadReal(at, v) ? TPathTake::ok : PathRowOutside(); }

TPathTake TakeRecordImage(std::int32_t at, TEntityRecord& record) {
  TEntityImageBytes image;
  if (!VmReadMemory(image, at, kEntityImageSize)) return PathRowOutside();
  if (!DecodeEntityImage(image, record)) return TPathTake::refused;
  // The store is set here and not taken from the image, so operations that follow the record's
  // store work on the drawing's own.
  record.store = &DrawingStore();
  return TPathTake::ok;
}
void PutRecordImage(std::int32_t at, const TEntityRecord& record) {
  TEntityImageBytes image;
  EncodeEntityImage(record, image);
  if (!VmWriteMemory(image, at, kEntityImageSize)) PathRowOutside();
}

// ---- Chains ----------------------------------------------------------------------------------------

// A used slot of the drawing store holding one vertex piece: no further piece, a known kind and
// the byte behind it clear. An entity's address has a further piece and does not pass.
bool IsVertexPiece(TEntityAddress at) {
  TRecordStore& store = DrawingStore();
  // The address must pass as a piece of the store before a pointer is formed from it.
  if (!IsRecordPiece(store, at)) return false;
  const std::uint8_t* p = RecordPointer(store, at, false);
  // Bytes 0 on hold the further-piece address and byte 12 the kind. The kind byte is unsigned, so
  // one upper bound rejects whatever lies above the arc kind.
  return p && IsNilAddress(GetAddress(p, 0)) && p[12] <= kSegmentArc && p[13] == 0;
}
// For links and heads where nil is a proper value, as at the two ends of a chain.
bool IsNilOrVertex(TEntityAddress at) { return IsNilAddress(at) || IsVertexPiece(at); }

// Head and tail are the ends of one chain: both nil, or the head a first vertex from which the
// tail is reached along vertex pieces, the tail without a next. With `member`, that vertex must be
// met on the way too.
bool IsSoundChain(TEntityAddress head, TEntityAddress tail, const TEntityAddress* member = nullptr) {
  // Two nils are an empty chain, which is sound unless a member is asked for, since an empty chain
  // contains none. One nil beside a real address is refused.
  if (IsNilAddress(head) || IsNilAddress(tail)) return IsNilAddress(head) && IsNilAddress(tail) && !member;
  TRecordStore& store = DrawingStore();
  bool met = member == nullptr;
  TEntityAddress at = head;
  // The step limit ends the walk when damaged links run in a circle that does not pass the tail.
  const std::int32_t limit = PathWalkLimit(store);
  // The piece test comes before the read at every step, so a link to nil, a free slot or an entity
  // ends the loop and the answer is false.
  for (std::int32_t i = 0; i < limit && IsVertexPiece(at); ++i) {
    TPathCursor c;
    if (!ReadPathVertex(c, at, head)) return false;
    // In a chain A, B, C a head of B is refused here, because B still has A before it and
    // operations would treat it as the first vertex.
    if (i == 0 && !IsNilAddress(c.prev)) return false;
    // Tested before the tail, so that a member which is itself the tail counts as met.
    if (member && SameAddress(at, *member)) met = true;
    // The walk ends at the claimed tail whatever it finds: a tail of B in A, B, C fails because B
    // still has a next vertex.
    if (SameAddress(at, tail)) return met && IsNilAddress(c.next);
    at = c.next;
  }
  return false;
}

// ---- Owners and their child records --------------------------------------------------------------

bool IsHoleOwnerType(TEntityType t) { return t == TEntityType::polygon || t == TEntityType::slab3d; }

// The macro's image of an entity the drawing holds (writable), of one of the types, whose
// child-chain anchors are the stored ones; layer and attribute chain as stored.
TPathTake TakeOwner(std::int32_t at, TEntityRecord& owner, bool (*typeOk)(TEntityType)) {
  // An owner passes when its image agrees with the stored entity on type and on the anchors of its
  // child chains. An image taken before another row changed those chains no longer agrees, so rows
  // that change them write the owner back to the macro.
  const TPathTake took = TakeRecordImage(at, owner);
  if (took != TPathTake::ok) return took;
  TEntityRecord stored;
  // The nil test and the lookup come first: the lookup fills stored, which the type comparison
  // then reads. Equal types also make the anchor lists below comparable.
  if (IsNilAddress(owner.addr) || !VmIsWritableEntity(owner.addr, stored) || stored.type != owner.type ||
      !typeOk(owner.type)) {
    return TPathTake::refused;
  }
  // EntityImageAnchors fills these with pointers to fields inside the two records, so both records
  // must outlive the loop. A type may have at most eight anchors.
  TEntityAddress* mine[8];
  TEntityAddress* theirs[8];
  const int n = EntityImageAnchors(owner, mine);
  if (EntityImageAnchors(stored, theirs) != n) return TPathTake::refused;
  for (int i = 0; i < n; ++i) {
    // Two nil anchors count as equal even where SameAddress would tell them apart.
    if (!SameAddress(*mine[i], *theirs[i]) && !(IsNilAddress(*mine[i]) && IsNilAddress(*theirs[i]))) {
      return TPathTake::refused;
    }
  }
  // The rows later pass this record to UpdateEntityInPlace, so a layer or attribute chain altered
  // in the macro's image must not get that far.
  owner.layer = stored.layer;
  owner.attrHead = stored.attrHead;
  owner.attrTail = stored.attrTail;
  return TPathTake::ok;
}

// A record that the drawing does not hold yet: no address and no chains of its own.
bool IsFreshRecord(TEntityRecord& record) {
  // A record that already had an address or chains would, once added, share them with the record
  // that really owns them. The parameter is not const because the anchors come back as pointers to
  // writable fields.
  if (!IsNilAddress(record.addr) || !IsNilAddress(record.attrHead) || !IsNilAddress(record.attrTail)) return false;
  TEntityAddress* anchors[8];
  const int n = EntityImageAnchors(record, anchors);
  for (int i = 0; i < n; ++i) {
    if (!IsNilAddress(*anchors[i])) return false;
  }
  return true;
}

// The hole of the owner's chain at the address, read.
bool FindOwnersHole(const TEntityRecord& owner, TEntityAddress address, TEntityRecord& hole) {
  bool found = false;
  ForEachHole(DrawingStore(), owner.firstHole, [&](const TEntityRecord& h) {
    if (SameAddress(h.addr, address)) {
      hole = h;
      found = true;
    }
    // The visitor's answer turns false at the match, and hole keeps the record read there.
    return !found;
  });
  // The type is looked at after found, since hole holds nothing from the store until a match is
  // copied into it.
  return found && hole.type == TEntityType::hole3d;
}

// The sub-contour of the owner's chain at the address, read.
bool FindOwnersSubContour(const TEntityRecord& owner, TEntityAddress address, TEntityRecord& sub) {
  TRecordStore& store = DrawingStore();
  TEntityAddress at = owner.firstVoid;
  // Bounds the walk along the next links, so a circle among them ends as not found.
  const std::int32_t limit = StoreWalkLimit(store);
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord r;
    // An unreadable record ends the search, because its next link cannot be followed.
    if (!ReadSubContour(r, at, store)) return false;
    if (SameAddress(at, address)) {
      sub = r;
      // An address can match a single record, so a match of the wrong type is a final no and the
      // walk does not go on.
      return r.type == TEntityType::polyline;
    }
    at = r.next;
  }
  return false;
}

// ---- Holes -----------------------------------------------------------------------------------------

void HoleMake() {
  std::int32_t holeAt = 0, ownerAt = 0;
  // The macro pushes the owner and then the hole, so the hole comes off first.
  VmPopAddress(holeAt);
  VmPopAddress(ownerAt);
  TEntityRecord owner, hole;
  // The owner needs the right type but no place in the drawing, since this row changes nothing in
  // the store.
  if (TakeRecordImage(ownerAt, owner) != TPathTake::ok || !IsHoleOwnerType(owner.type)) return;
  // Only the vertices are the hole's own: they are read as a hole's, whatever type the variable had.
  TEntityImageBytes image;
  if (!VmReadMemory(image, holeAt, kEntityImageSize)) {
    PathRowOutside();
    return;
  }
  // The type is the first 16-bit field of the image. Replacing it before decoding makes a polygon
  // variable with three vertices come out as a hole with those three.
  PutI16(image, 0, static_cast<std::int16_t>(TEntityType::hole3d));
  if (!DecodeEntityImage(image, hole)) return;
  InitHoleFromOwner(owner, hole);
  // With a nil address the image passes IsFreshRecord when the macro hands it on to HoleAdd.
  SetNilAddress(hole.addr);
  PutRecordImage(holeAt, hole);
}

void HoleAdd() {
  std::int32_t holeAt = 0, ownerAt = 0;
  VmPopAddress(holeAt);
  VmPopAddress(ownerAt);
  TEntityRecord owner, hole;
  // The row is registered with a boolean answer, so failures fall through to the push at the end
  // instead of returning early.
  bool added = false;
  if (TakeOwner(ownerAt, owner, IsHoleOwnerType) == TPathTake::ok && TakeRecordImage(holeAt, hole) == TPathTake::ok &&
      IsFreshRecord(hole) && hole.npnts >= 0 && hole.npnts <= kMaxPolygonVertices) {
    // Done again although HoleMake may have run, because the macro could have changed the image,
    // or skipped that row.
    InitHoleFromOwner(owner, hole);
    added = AllocHoleRecord(hole, owner.firstHole, owner.lastHole, DrawingStore());
    if (added) {
      // The allocation changed the owner's anchors in this local copy. The update stores them, and
      // the image written next gives the macro the same anchors, without which its variable would
      // be refused by the next TakeOwner.
      UpdateEntityInPlace(owner);
      PutRecordImage(ownerAt, owner);
      PutRecordImage(holeAt, hole);
    }
  }
  VmPushBoolean(added);
}

void HoleWrite() {
  std::int32_t holeAt = 0;
  VmPopAddress(holeAt);
  TEntityRecord hole, stored;
  // The address is proved by reading a hole through it; no owner is needed because the links are
  // taken over from that stored record.
  if (TakeRecordImage(holeAt, hole) != TPathTake::ok || hole.type != TEntityType::hole3d ||
      !ReadHoleRecord(stored, hole.addr, DrawingStore()) || stored.type != TEntityType::hole3d) {
    return;
  }
  // The hole stays where its chain has it: links, layer and attributes as stored.
  hole.next = stored.next;
  hole.prev = stored.prev;
  hole.layer = stored.layer;
  hole.attrHead = stored.attrHead;
  hole.attrTail = stored.attrTail;
  // A hole has no holes of its own, so anchors left in the macro's image are cleared before the
  // write.
  SetNilAddress(hole.firstHole);
  SetNilAddress(hole.lastHole);
  WriteHoleRecord(hole);
}

// One body for two rows. With kWriteAlways false the macro's variable changes on success alone and
// a boolean is pushed; with it true the image is written whatever happened and nothing is pushed.
template <bool (*Read)(TEntityRecord&, TEntityAddress, TRecordStore&), bool kWriteAlways>
void HoleReadRow() {
  std::int32_t address = 0, holeAt = 0;
  // The first pop is the hole's store address itself, the second a place in macro memory for the
  // image.
  VmPopAddress(address);
  VmPopAddress(holeAt);
  TEntityRecord hole;
  // Gives the record a defined content before the read, since the writing variant encodes it even
  // when the read fails.
  InitEntityRecord(hole, TEntityType::hole3d);
  const bool read = Read(hole, VmAddressOf(address), DrawingStore()) && hole.type == TEntityType::hole3d;
  if (read || kWriteAlways) PutRecordImage(holeAt, hole);
  if (!kWriteAlways) VmPushBoolean(read);
}

void HoleDelete() {
  std::int32_t holeAt = 0, ownerAt = 0;
  VmPopAddress(holeAt);
  VmPopAddress(ownerAt);
  TEntityRecord owner, hole, stored;
  // The hole must be found in this owner's own chain, so a hole of another slab is left alone.
  if (TakeOwner(ownerAt, owner, IsHoleOwnerType) != TPathTake::ok || TakeRecordImage(holeAt, hole) != TPathTake::ok ||
      !FindOwnersHole(owner, hole.addr, stored)) {
    return;
  }
  // The record found in the store is passed, not the macro's image, so the neighbours that get
  // joined are the real ones.
  DeleteHoleRecord(owner, stored);
  UpdateEntityInPlace(owner);
  PutRecordImage(ownerAt, owner);
}

void HoleDeleteAll() {
  std::int32_t ownerAt = 0;
  VmPopAddress(ownerAt);
  TEntityRecord owner;
  if (TakeOwner(ownerAt, owner, IsHoleOwnerType) != TPathTake::ok) return;
  // The owner's image is written back afterwards, which is how the macro sees its hole anchors
  // become nil.
  DeleteHoleChain(owner);
  UpdateEntityInPlace(owner);
  PutRecordImage(ownerAt, owner);
}

// ---- Path chains -----------------------------------------------------------------------------------

void PathCursorInit() {
  std::int32_t cursorAt = 0;
  VmPopAddress(cursorAt);
  // Nothing is read from the macro first, so the memory may hold arbitrary bytes.
  TPathCursor cursor;
  InitPathCursor(cursor);
  PutCursorImage(cursorAt, cursor);
}

// Reads a head and tail pair of var longs.
bool TakeChainAt(std::int32_t headAt, std::int32_t tailAt, TEntityAddress& head, TEntityAddress& tail) {
  // The tail is not read when the head fails, so one bad pair raises one error.
  return TakeLongAt(headAt, head) == TPathTake::ok && TakeLongAt(tailAt, tail) == TPathTake::ok;
}

void PathAppend() {
  std::int32_t tailAt = 0, headAt = 0, cursorAt = 0;
  VmPopAddress(tailAt);
  VmPopAddress(headAt);
  VmPopAddress(cursorAt);
  TPathCursor cursor;
  TEntityAddress head, tail;
  const TPathTake took = TakeCursorImage(cursorAt, cursor);
  // An outside result has raised its own error and leaves here. A refused cursor goes on to the
  // next test, where it becomes error 1613.
  if (took == TPathTake::outside || !TakeChainAt(headAt, tailAt, head, tail)) return;
  // The tests run from left to right, so the append is reached with a decoded cursor and a sound
  // chain, which may be the empty one.
  if (took != TPathTake::ok || !IsSoundChain(head, tail) || !AppendPathVertex(cursor, head, tail)) {
    VmError(kPathVertexNotStored);
    return;
  }
  // Head and tail were changed in local copies. They reach the macro on success alone, so after a
  // failure its longs still name the old chain.
  PutCursorImage(cursorAt, cursor);
  PutLongAt(headAt, head);
  PutLongAt(tailAt, tail);
}

void PathRead() {
  // Four longs are popped to match the registered signature, although spare is not used.
  std::int32_t spare = 0, head = 0, address = 0, cursorAt = 0;
  VmPopAddress(spare);
  VmPopAddress(head);
  VmPopAddress(address);
  VmPopAddress(cursorAt);
  TPathCursor cursor;
  InitPathCursor(cursor);
  const bool read = IsVertexPiece(VmAddressOf(address)) && ReadPathVertex(cursor, VmAddressOf(address), VmAddressOf(head));
  // On a failed read the macro's cursor stays as it was and the answer is false.
  if (read) PutCursorImage(cursorAt, cursor);
  VmPushBoolean(read);
}

void PathUnlink() {
  std::int32_t tailAt = 0, headAt = 0, cursorAt = 0;
  VmPopAddress(tailAt);
  VmPopAddress(headAt);
  VmPopAddress(cursorAt);
  TPathCursor cursor, stored;
  TEntityAddress head, tail;
  if (TakeCursorImage(cursorAt, cursor) != TPathTake::ok || !TakeChainAt(headAt, tailAt, head, tail)) return;
  // Nil is tested first, then the walk must meet the cursor's vertex between head and tail.
  if (IsNilAddress(cursor.addr) || !IsSoundChain(head, tail, &cursor.addr)) return;
  // The neighbours are the stored ones: links a macro changed in its cursor would join others.
  if (!ReadPathVertex(stored, cursor.addr, head) || !UnlinkPathVertex(stored, head, tail)) return;
  // Taking out an end moves it: without A, the chain A, B, C has B as its head. Both longs are
  // therefore written back.
  PutLongAt(headAt, head);
  PutLongAt(tailAt, tail);
}

void PathWrite() {
  std::int32_t cursorAt = 0;
  VmPopAddress(cursorAt);
  TPathCursor cursor;
  if (TakeCursorImage(cursorAt, cursor) != TPathTake::ok) return;
  // The vertex itself must exist, while a link may be nil, as it is at either end of a chain.
  if (!IsVertexPiece(cursor.addr) || !IsNilOrVertex(cursor.next) || !IsNilOrVertex(cursor.prev)) return;
  WritePathVertex(cursor);
}

void PathCopy() {
  std::int32_t dstTailAt = 0, dstHeadAt = 0, srcTailAt = 0, srcHeadAt = 0;
  VmPopAddress(dstTailAt);
  VmPopAddress(dstHeadAt);
  VmPopAddress(srcTailAt);
  VmPopAddress(srcHeadAt);
  TEntityAddress srcHead, srcTail, dstHead, dstTail;
  if (!TakeChainAt(srcHeadAt, srcTailAt, srcHead, srcTail) || !TakeChainAt(dstHeadAt, dstTailAt, dstHead, dstTail)) {
    return;
  }
  TRecordStore& store = DrawingStore();
  // The copy is added behind what the destination holds, so 4 vertices copied onto a chain of 2
  // give 6. An empty destination is sound too and becomes the copy alone.
  if (!IsSoundChain(srcHead, srcTail) || !IsSoundChain(dstHead, dstTail) ||
      !CopyPathChain(srcHead, srcTail, dstHead, dstTail, store, store)) {
    VmError(kPathVertexNotStored);
    return;
  }
  // The source pair is not written back, since copying leaves it unchanged.
  PutLongAt(dstHeadAt, dstHead);
  PutLongAt(dstTailAt, dstTail);
}

void PathCount() {
  std::int32_t head = 0;
  VmPopAddress(head);
  const TEntityAddress at = VmAddressOf(head);
  // The answer is a 16-bit integer, so a count of 40000 is held at 32767 instead of wrapping to
  // -25536. An address that is no vertex counts 0.
  VmPushInteger(static_cast<std::int16_t>(IsVertexPiece(at) ? std::min(CountPathVertices(at), 32767) : 0));
}

void PathArcFromBulge() {
  std::int32_t ccwAt = 0, a1At = 0, a0At = 0, radiusAt = 0, centreAt = 0, qAt = 0, pAt = 0;
  float bulge = 0;
  // The pops mirror the signature llrlllll from its end; the bulge is passed by value among places
  // in memory, so moving one pop would shift the others onto wrong arguments.
  VmPopAddress(ccwAt);
  VmPopAddress(a1At);
  VmPopAddress(a0At);
  VmPopAddress(radiusAt);
  VmPopAddress(centreAt);
  VmPopReal(bulge);
  VmPopAddress(qAt);
  VmPopAddress(pAt);
  TVec3 p{}, q{};
  if (TakeVecAt(pAt, p) != TPathTake::ok || TakeVecAt(qAt, q) != TPathTake::ok) return;
  TArcOfBulge arc;
  // A bulge is the tangent of a quarter of the arc's angle: 1 from (0,0) to (10,0) is a half
  // circle with centre (5,0) and radius 5.
  ArcFromBulge(p, q, bulge, arc);
  PutVecAt(centreAt, arc.centre);
  PutRealAt(radiusAt, arc.radius);
  PutRealAt(a0At, arc.startAngle);
  PutRealAt(a1At, arc.endAngle);
  // A positive bulge runs counter-clockwise; zero, a straight segment, gives 0.
  if (!VmWriteByte(ccwAt, bulge > 0 ? 1 : 0)) PathRowOutside();
}

void PathBulgeFromArc() {
  std::int32_t bulgeAt = 0, qAt = 0, pAt = 0, centreAt = 0;
  std::uint8_t ccw = 0;
  float a1 = 0, a0 = 0, radius = 0;
  VmPopAddress(bulgeAt);
  VmPopAddress(qAt);
  VmPopAddress(pAt);
  VmPopByte(ccw);
  VmPopReal(a1);
  VmPopReal(a0);
  VmPopReal(radius);
  VmPopAddress(centreAt);
  TVec3 centre{}, p{}, q{};
  float bulge = 0;
  if (TakeVecAt(centreAt, centre) != TPathTake::ok) return;
  // The lowest bit alone decides the direction, so 3 counts as true and 2 as false. Both end
  // points are results and are not read from the macro.
  BulgeFromArc(centre, (ccw & 1) != 0, a0, a1, radius, p, q, bulge);
  PutVecAt(pAt, p);
  PutVecAt(qAt, q);
  PutRealAt(bulgeAt, bulge);
}

void PathSegmentEntity() {
  std::int32_t entityAt = 0, cursorAt = 0;
  VmPopAddress(entityAt);
  VmPopAddress(cursorAt);
  TPathCursor cursor;
  if (TakeCursorImage(cursorAt, cursor) != TPathTake::ok) return;
  TEntityRecord e;
  PathSegmentToEntity(cursor, e);
  // The entity exists in the macro's variable alone, so it must not carry the address of a stored
  // one.
  SetNilAddress(e.addr);
  PutRecordImage(entityAt, e);
}

void PathFromEntity() {
  std::uint8_t reverse = 0;
  std::int32_t cursorAt = 0, entityAt = 0;
  VmPopByte(reverse);
  VmPopAddress(cursorAt);
  VmPopAddress(entityAt);
  TEntityRecord e;
  if (TakeRecordImage(entityAt, e) != TPathTake::ok) return;
  TPathCursor cursor;
  InitPathCursor(cursor);
  // The last argument means forward, the opposite of the macro's byte: 0 gives true and 1 gives
  // false.
  EntityToPathSegment(e, cursor, (reverse & 1) == 0);
  PutCursorImage(cursorAt, cursor);
}

void PathInsert() {
  std::int32_t tailAt = 0, headAt = 0, after = 0, cursorAt = 0;
  VmPopAddress(tailAt);
  VmPopAddress(headAt);
  VmPopAddress(after);
  VmPopAddress(cursorAt);
  TPathCursor cursor;
  TEntityAddress head, tail;
  // The vertex to insert after comes as an address by value, unlike head and tail, which are
  // places the row writes back to.
  const TEntityAddress afterAt = VmAddressOf(after);
  const TPathTake took = TakeCursorImage(cursorAt, cursor);
  if (took == TPathTake::outside || !TakeChainAt(headAt, tailAt, head, tail)) return;
  // Nil is refused here rather than taken as a request to insert in front. The address must also
  // be met on the walk, so a vertex of another chain fails.
  if (took != TPathTake::ok || IsNilAddress(afterAt) || !IsSoundChain(head, tail, &afterAt) ||
      !InsertPathVertex(cursor, afterAt, head, tail)) {
    VmError(kPathVertexNotStored);
    return;
  }
  PutCursorImage(cursorAt, cursor);
  PutLongAt(headAt, head);
  PutLongAt(tailAt, tail);
}

void PathSegmentDist() {
  std::int32_t pointAt = 0, cursorAt = 0;
  VmPopAddress(pointAt);
  VmPopAddress(cursorAt);
  TPathCursor cursor;
  TVec3 p{};
  // Stays 0 when an argument cannot be read, because the row owes the stack a real in every case.
  float d = 0;
  if (TakeCursorImage(cursorAt, cursor) == TPathTake::ok && TakeVecAt(pointAt, p) == TPathTake::ok) {
    d = PathSegmentDistance(cursor, p);
  }
  VmPushReal(d);
}

template <void (*Measure)(TEntityAddress, float&, TRecordStore&)>
void PathMeasureRow() {
  // The tail is popped to clear the stack; the measure needs the head alone.
  std::int32_t tail = 0, head = 0;
  VmPopAddress(tail);
  VmPopAddress(head);
  float value = 0;
  // A head that is nil or no vertex skips the measure and answers 0.
  if (IsVertexPiece(VmAddressOf(head))) Measure(VmAddressOf(head), value, DrawingStore());
  VmPushReal(value);
}

void PathCentroidRow() {
  std::uint8_t add = 0, reset = 0;
  std::int32_t centroidAt = 0, momentsAt = 0, areaAt = 0, spare = 0, head = 0;
  VmPopByte(add);
  VmPopByte(reset);
  VmPopAddress(centroidAt);
  VmPopAddress(momentsAt);
  VmPopAddress(areaAt);
  VmPopAddress(spare);
  VmPopAddress(head);
  float area = 0;
  TVec3 moments{}, centroid{};
  // Area and moments are running sums that the macro carries from call to call, so they are read
  // as well as written.
  if (TakeRealAt(areaAt, area) != TPathTake::ok || TakeVecAt(momentsAt, moments) != TPathTake::ok ||
      TakeVecAt(centroidAt, centroid) != TPathTake::ok || !IsNilOrVertex(VmAddressOf(head))) {
    return;
  }
  // For a 10 by 10 square with a 2 by 2 hole the macro calls first with reset and add set, then
  // with both clear for the hole: 100 - 4 leaves 96. A nil head is let through to this call.
  AccumulatePathCentroid(VmAddressOf(head), area, moments, centroid, (reset & 1) != 0, (add & 1) != 0);
  PutRealAt(areaAt, area);
  PutVecAt(momentsAt, moments);
  PutVecAt(centroidAt, centroid);
}

// ---- Traced contours -------------------------------------------------------------------------------

void ContourTrace() {
  std::int32_t filterAt = 0, tailAt = 0, headAt = 0, pointAt = 0;
  VmPopAddress(filterAt);
  VmPopAddress(tailAt);
  VmPopAddress(headAt);
  VmPopAddress(pointAt);
  TVec3 p{};
  TEntityAddress head, tail;
  // Pushed unchanged when an argument cannot be read or the filter is not usable.
  std::int16_t result = kTraceNothing;
  if (TakeVecAt(pointAt, p) == TPathTake::ok && TakeChainAt(headAt, tailAt, head, tail)) {
    bool traced = false;
    // The trace runs inside the callback while the filter is at hand. The flag records that it
    // ran, since result alone could not tell a skipped trace from one that found nothing.
    if (const std::int16_t e = VmUseFilter(filterAt, [&](TEntityFilter& f) {
          result = TraceBoundary(p, head, tail, f);
          traced = true;
        })) {
      VmError(e);
    }
    if (traced) {
      PutLongAt(headAt, head);
      PutLongAt(tailAt, tail);
    }
  }
  VmPushInteger(result);
}

void ContourTraceStore() {
  std::int32_t lengthAt = 0, areaAt = 0, layerValue = 0, entityAt = 0, filterAt = 0, pointAt = 0;
  float r2 = 0, r1 = 0;
  VmPopAddress(lengthAt);
  VmPopAddress(areaAt);
  VmPopAddress(layerValue);
  VmPopAddress(entityAt);
  VmPopReal(r2);  // no meaning to the tracer
  VmPopReal(r1);
  VmPopAddress(filterAt);
  VmPopAddress(pointAt);
  TVec3 p{};
  TEntityAddress entity;
  float area = 0, length = 0;
  bool stored = false;
  TEntityAddress layer = VmAddressOf(layerValue);
  // Entity, area and length are read although they are results, so a value the tracer does not set
  // goes back as the macro had it. A layer that is neither nil nor one of the drawing's stops the
  // row with false.
  if (TakeVecAt(pointAt, p) == TPathTake::ok && TakeLongAt(entityAt, entity) == TPathTake::ok &&
      TakeRealAt(areaAt, area) == TPathTake::ok && TakeRealAt(lengthAt, length) == TPathTake::ok &&
      (IsNilAddress(layer) || VmIsDrawingLayer(layer))) {
    // Nil stands for the drawing's current layer.
    if (IsNilAddress(layer)) layer = DrawingSettings().CurrentLayer();
    bool used = false;
    if (const std::int16_t e = VmUseFilter(filterAt, [&](TEntityFilter& f) {
          stored = TraceContourStore(p, f, entity, layer, area, length);
          used = true;
        })) {
      VmError(e);
    }
    // Written whenever the tracer ran, even if it stored nothing.
    if (used) {
      PutLongAt(entityAt, entity);
      PutRealAt(areaAt, area);
      PutRealAt(lengthAt, length);
    }
  }
  VmPushBoolean(stored);
}

// ---- Sub-contours ----------------------------------------------------------------------------------

bool IsSubContourOwnerType(TEntityType t) { return t == TEntityType::polyline; }

void SubContourMake() {
  std::int32_t subAt = 0, ownerAt = 0;
  VmPopAddress(subAt);
  VmPopAddress(ownerAt);
  TEntityRecord owner;
  // The sub-contour is derived from this image alone, so the owner need not be in the drawing and
  // nothing is read at subAt.
  if (TakeRecordImage(ownerAt, owner) != TPathTake::ok || owner.type != TEntityType::polyline) return;
  TEntityRecord sub;
  MakeSubContour(owner, sub);
  SetNilAddress(sub.addr);
  PutRecordImage(subAt, sub);
}

void SubContourRead() {
  std::int32_t address = 0, subAt = 0;
  VmPopAddress(address);
  VmPopAddress(subAt);
  TEntityRecord sub;
  const bool read = ReadSubContour(sub, VmAddressOf(address), DrawingStore()) && sub.type == TEntityType::polyline;
  // The variable is left untouched when the address does not read back as a sub-contour.
  if (read) PutRecordImage(subAt, sub);
  VmPushBoolean(read);
}

void SubContourAdd() {
  std::int32_t subAt = 0, ownerAt = 0;
  VmPopAddress(subAt);
  VmPopAddress(ownerAt);
  TEntityRecord owner, sub;
  bool added = false;
  // A sub-contour image that does not decode is accepted here, because MakeSubContour builds the
  // record from the owner. Unreachable memory still stops the row before the store changes.
  if (TakeOwner(ownerAt, owner, IsSubContourOwnerType) == TPathTake::ok && TakeRecordImage(subAt, sub) != TPathTake::outside) {
    MakeSubContour(owner, sub);
    added = AppendSubContourIn(sub, owner.firstVoid, owner.lastVoid, DrawingStore());
    if (added) {
      // The append changed firstVoid or lastVoid in the local owner. Both the store and the
      // macro's image must take them over, or the next TakeOwner would find them different.
      UpdateEntityInPlace(owner);
      PutRecordImage(ownerAt, owner);
      PutRecordImage(subAt, sub);
    }
  }
  VmPushBoolean(added);
}

void SubContourDelete() {
  std::int32_t subAt = 0, ownerAt = 0;
  VmPopAddress(subAt);
  VmPopAddress(ownerAt);
  TEntityRecord owner, sub, stored;
  // The image serves for its address; the record that gets unlinked is the one found along this
  // owner's chain.
  if (TakeOwner(ownerAt, owner, IsSubContourOwnerType) != TPathTake::ok || TakeRecordImage(subAt, sub) != TPathTake::ok ||
      !FindOwnersSubContour(owner, sub.addr, stored)) {
    return;
  }
  UnlinkSubContour(owner, stored);
  UpdateEntityInPlace(owner);
  PutRecordImage(ownerAt, owner);
}

void SubContourWrite() {
  std::int32_t subAt = 0;
  VmPopAddress(subAt);
  TEntityRecord sub, stored;
  // The outline may be empty, with head and tail both nil, or a full chain; a single valid end is
  // refused.
  if (TakeRecordImage(subAt, sub) != TPathTake::ok || sub.type != TEntityType::polyline ||
      !ReadSubContour(stored, sub.addr, DrawingStore()) || stored.type != TEntityType::polyline ||
      !IsSoundChain(sub.firstVertex, sub.lastVertex)) {
    return;
  }
  // Its place among the owner's sub-contours and its attributes stay as stored; its outline is
  // the macro's, a chain of the drawing's vertices.
  sub.next = stored.next;
  sub.prev = stored.prev;
  sub.attrHead = stored.attrHead;
  sub.attrTail = stored.attrTail;
  // Sub-contours do not nest, so anchors set in the macro's image are dropped.
  SetNilAddress(sub.firstVoid);
  SetNilAddress(sub.lastVoid);
  // The macro gets the image back with the stored links in it, and only after a successful write.
  if (WriteSubContour(sub)) PutRecordImage(subAt, sub);
}

}  // namespace
}  // namespace path_rows

// The signature lists the arguments in the order the macro pushes them, then the answer after the
// sign: l for a long, r for a real, b for a byte, i for an integer. It has to agree with the pops
// and the push of its row, which read it from the end.
void RegisterPathRows() {
  using namespace path_rows;
  constexpr TBuiltinTable a = TBuiltinTable::a;
  constexpr TBuiltinTable b = TBuiltinTable::b;
  RegisterBuiltin(a, 96, HoleMake, "ll");
  RegisterBuiltin(a, 97, HoleAdd, "ll>b");
  RegisterBuiltin(a, 98, HoleWrite, "l");
  // Shares its body with row 101, but answers a boolean, which is why their signatures differ.
  RegisterBuiltin(a, 99, HoleReadRow<ReadHoleRecord, false>, "ll>b");
  RegisterBuiltin(a, 100, HoleDelete, "ll");
  RegisterBuiltin(a, 101, HoleReadRow<ReadHoleRecordOrFail, true>, "ll");
  RegisterBuiltin(a, 102, HoleDeleteAll, "l");
  RegisterBuiltin(a, 199, PathCursorInit, "l");
  RegisterBuiltin(a, 200, PathAppend, "lll");
  RegisterBuiltin(a, 201, PathRead, "llll>b");
  RegisterBuiltin(a, 202, PathUnlink, "lll");
  RegisterBuiltin(a, 203, PathWrite, "l");
  RegisterBuiltin(a, 204, PathCopy, "llll");
  RegisterBuiltin(a, 205, PathCount, "l>i");
  RegisterBuiltin(a, 206, PathArcFromBulge, "llrlllll");
  RegisterBuiltin(a, 207, PathBulgeFromArc, "lrrrblll");
  RegisterBuiltin(a, 208, PathSegmentEntity, "ll");
  RegisterBuiltin(a, 209, PathFromEntity, "llb");
  RegisterBuiltin(a, 213, PathInsert, "llll");
  RegisterBuiltin(a, 214, PathSegmentDist, "ll>r");
  // Area and length differ in the measuring function alone.
  RegisterBuiltin(a, 225, PathMeasureRow<PathArea>, "ll>r");
  RegisterBuiltin(a, 226, PathMeasureRow<PathLength>, "ll>r");
  RegisterBuiltin(a, 227, PathCentroidRow, "lllllbb");
  RegisterBuiltin(b, 164, ContourTrace, "llll>i");
  RegisterBuiltin(b, 165, ContourTraceStore, "llrrllll>b");
  RegisterBuiltin(b, 180, SubContourMake, "ll");
  RegisterBuiltin(b, 181, SubContourRead, "ll>b");
  RegisterBuiltin(b, 182, SubContourAdd, "ll>b");
  RegisterBuiltin(b, 183, SubContourDelete, "ll");
  RegisterBuiltin(b, 184, SubContourWrite, "l");
}

}  // namespace kv
