#pragma once
// The face store of one hidden-line run: a record store of its own on a file of a unique name in
// the temporary folder, closed and deleted on every way out. Its records are chains of 32-byte
// pieces, each piece's first four bytes addressing the next: per-entity headers, faces with their
// vertex pairs, holes and two-point edge lines. New records go in front of their list.
//
// The run's list heads, counts and flags live here, not in the drawing's view state: a saved
// drawing must never keep an address into a store that is gone.
#include <cstdint>
#include <string>

#include "database/store/entity_address.h"
#include "render/faces/face_polygon.h"

namespace kv {

struct TRecordStore;

struct TFaceHeader {
  TEntityAddress address;  // of the header itself
  TEntityAddress next;
  TEntityAddress first;  // the first face or line record of the entity
  TEntityAddress entity;
  std::int32_t layer = 0;  // negated in a face-list header
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

struct TFaceRun {
  TEntityAddress faceHeaders;
  TEntityAddress lineHeaders;
  std::int32_t records = 0;   // faces and lines stored
  std::int32_t done = 0;      // entities walked
  std::int32_t inScope = 0;   // entities to walk
  bool stop = false;
  bool full = false;
};

inline bool IsNilFaceAddress(const TEntityAddress& a) { return a.block < 0; }

class TFaceStore {
 public:
  TFaceStore() = default;
  ~TFaceStore();
  TFaceStore(const TFaceStore&) = delete;
  TFaceStore& operator=(const TFaceStore&) = delete;

  // A new file of a name no other file has (created exclusively) in `folder`. False when none
  // can be had.
  bool Create(const std::string& folder);
  // Closes the store and deletes its file; harmless when none is open.
  void Close();
  // Forgets every record (a fresh file of its own), keeping the limit; the run's lists become nil.
  bool Clear();
  bool IsOpen() const { return store_ != nullptr; }
  const std::string& FileName() const { return fileName_; }
  // The most pieces the store will hold (0: as many as the file can); a seam for runs that must
  // meet a full store.
  void SetPieceLimit(std::int32_t pieces) { pieceLimit_ = pieces; }
  std::int32_t PiecesUsed() const { return piecesUsed_; }
  TRecordStore& Store() { return *store_; }

  TFaceRun run;

  // Each writes one record in front of the list at head; false (nothing left allocated) when the
  // store has no room.
  bool StoreEntityHeader(TEntityAddress& head, const TFaceHeader& header);
  bool StoreFaceRecord(TEntityAddress& head, const TFacePolygon& face, TEntityAddress holes);
  bool StoreHoleRecord(TEntityAddress& head, const TFacePolygon& hole);
  bool StoreLineRecord(TEntityAddress& head, const TVec3& start, const TVec3& end);
  // A two-piece record of any 64 bytes the caller lays out after each piece's link (bytes 4..31
  // of each piece), for the pending stretches of the visibility test.
  bool StorePair(TEntityAddress& head, const std::uint8_t* first28, const std::uint8_t* second28);
  bool ReadPair(TEntityAddress address, TEntityAddress& next, std::uint8_t* first28, std::uint8_t* second28);
  // Frees the two pieces of a record of StorePair, not the list after it.
  void FreePair(TEntityAddress address);
  // Frees the pieces of a record chain.
  void FreeChain(TEntityAddress address);

  bool ReadHeader(TEntityAddress address, TFaceHeader& header);
  // A face (kind 2) or line (kind 1) record; its link is the next record of the entity.
  bool ReadRecord(TEntityAddress address, TFacePolygon& record);
  bool ReadHole(TEntityAddress address, TFacePolygon& hole);

 private:
  bool Allocate(int count, TEntityAddress* addresses);
  bool WriteVertexPairs(const TFacePolygon& polygon, const TEntityAddress* pieces, int count);
  bool ReadVertexPairs(TEntityAddress first, TFacePolygon& polygon);
  bool OpenFresh();

  TRecordStore* store_ = nullptr;
  std::string folder_;
  std::string fileName_;
  std::int32_t pieceLimit_ = 0;
  std::int32_t piecesUsed_ = 0;
};

}  // namespace kv
