#pragma once
// Chains of pieces: allocating, resizing and freeing them, and spreading byte runs, length-prefixed
// strings, point pairs and matrices over the 28 data bytes of consecutive pieces. Every stored
// record's reader and writer is built on these.
//
// An address parameter taken by reference moves on to the piece after the one(s) used. Walks are
// bounded by the store's slot count, so a link cycle in a damaged file ends them (as a failure).
// A nil address met where a piece must be is refused with store error 9, the value 0 included.
#include <cstdint>
#include <span>

#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

struct TRecordStore;

// n div 28 + 1.
int PiecesForBytes(int n);

// With reset the head starts nil; allocates n slots, each put in front of the chain with zero data
// bytes. On failure the pieces this call allocated are freed again and the head is what it was (nil
// with reset; an extended chain keeps its old pieces): false.
bool AllocRecordChain(TRecordStore& store, TEntityAddress& head, int n, bool reset);
// Frees n pieces from the front, the head following.
void FreePieces(TRecordStore& store, TEntityAddress& head, int n);
// Frees every piece from the address to the end. A walk stops at a piece that was free already.
void FreeRecordChain(TRecordStore& store, TEntityAddress address);
// Makes the chain exactly n pieces long; a failed extension keeps the old pieces: false.
bool ResizeRecordChain(TRecordStore& store, TEntityAddress head, int n);

// n bytes over PiecesForBytes(n) consecutive pieces from address: 28 in each, the last taking the
// rest (none when n is a multiple of 28, but it is passed over all the same). last: the last piece
// used; next: the address after it. False when a piece cannot be reached (nil link, bad address).
bool WriteBytesChain(TRecordStore& store, TEntityAddress address, const void* bytes, TEntityAddress& last,
                     TEntityAddress& next, int n);
bool ReadBytesChain(TRecordStore& store, TEntityAddress address, void* bytes, TEntityAddress& last,
                    TEntityAddress& next, int n);
// A length-prefixed string as its length + 1 bytes. The reader takes the length from byte 4 of the
// first piece and refuses (false, text empty) a length above capacity.
bool WriteShortStringChain(TRecordStore& store, TEntityAddress address, const TShortString& text,
                           TEntityAddress& last, TEntityAddress& next);
bool ReadShortStringChain(TRecordStore& store, TEntityAddress address, TShortString& text, int capacity,
                          TEntityAddress& last, TEntityAddress& next);

// Up to 28 bytes into or out of the data bytes of one piece (from byte 4); the address moves on.
bool WriteBytesToPiece(TRecordStore& store, TEntityAddress& address, const void* bytes, int n);
bool ReadBytesFromPiece(TRecordStore& store, TEntityAddress& address, void* bytes, int n);
// One point-pair piece: bytes 4-15 a, 16-27 b, byte 28 flag A, byte 29 flag B; the address moves on.
bool WritePointPair(TRecordStore& store, TEntityAddress& address, const TVec3& a, const TVec3& b, bool flagA,
                    bool flagB);
bool ReadPointPair(TRecordStore& store, TEntityAddress& address, TVec3& a, TVec3& b, bool& flagA, bool& flagB);
// Two pieces, or three with full; the address moves on.
bool WriteMatrixPieces(TRecordStore& store, TEntityAddress& address, const TMat4& matrix, bool full);
bool ReadMatrixPieces(TRecordStore& store, TEntityAddress& address, TMat4& matrix, bool full);

// The piece at the i-th address of a list (nullptr outside it, or on a store error).
std::uint8_t* PiecePointerAt(TRecordStore& store, std::span<const TEntityAddress> addresses, int i,
                             bool forWriting);

}  // namespace kv
