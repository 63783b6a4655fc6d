#pragma once
// The integrity check of a drawing: every chain and record of the drawing store is walked and
// tested for damage (the layer list and the scratch layer, each layer's entity chain and each
// wall's item chain, every entity's links, type, colour, selection-set membership, attributes and
// reals, hole chains, polyline paths and sub-contours, the paths of surfaces of revolution, the
// points of wall dimensions, the named views with their layer sets, the stored view of each kind,
// the symbol definitions with their members, and the attributes of layers, holes, sub-contours,
// definitions and the drawing). Every chain is walked as its readers walk it, and one that they
// cannot walk to its end is damage: the records past the break are out of every command's reach.
// Each record's own pieces are claimed once per run, so two records that a damaged piece link has
// made share a piece are found too. The result is the code of the first damage found, 0 for a sound
// drawing. Every finding goes to the trace as one line; only a few kinds of damage are repaired
// in place (codes 1, 7, 8, 35, 56, 60 and a polyline's sub-contour link that names no block), the
// rest is left for the user to judge.
//
// Editing commands use CheckEntityRecord on a single record as a gate, and StoreEntityIfValid to
// store an edited record only when it passes.
//
// Walks are bounded: entity chains by 300,000 entities and the store's slot count, the layer list
// by 2000 layers, the named views by 10,000 views, and every other chain (holes, paths,
// sub-contours, attributes, layer sets, selection sets) by the store's slot count. A chain of
// layers, entities or views whose links come round again is seen within about two rounds and ends
// its walk with the code of a walk that reached its limit (33, 11, 50); the doubly linked chains
// below records (holes, paths, sub-contours, attributes, wall-dimension points, definitions) end
// it at the first record met again, whose back link names another record than the one before.
//
// In one run, the findings of each code are traced in full the first 100 times; after that the
// lines of an entity, hole or view whose findings are all of such codes are left out, and one line
// at the end of the run (message 6452) counts what was left out of each code.
#include <cstdint>
#include <memory>

#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"

namespace kv {

struct TRecordStore;
struct TEntityRecord;
class TAttribut;

// Damage codes besides those of the original table (1..60): walks that stop short of what the
// drawing's header names, which would otherwise leave the rest of the drawing unchecked and out of
// every command's reach while the check answered "sound".
inline constexpr int kCheckLayerUnreadable = 61;       // a layer of the list cannot be read (the walk stops)
inline constexpr int kCheckLayerListEmpty = 62;        // no first layer, but a last one
inline constexpr int kCheckLayerCount = 63;            // layers in the list differ from the layer count
inline constexpr int kCheckEntitiesUnreachable = 64;   // a chain without a first entity names a last one
// The chains that hang below a record. Each is walked as its readers walk it, and it is damage when
// the walk ends before the record named as the chain's tail (a cut link, a link into a free slot
// or into a piece of another kind of record), when a record's back link does not name the one
// before it (a link that skips records, or comes round again), or, for the symbol definitions,
// when fewer definitions are listed than the drawing counts: the records past that point are out
// of every reader's reach.
inline constexpr int kCheckAttributeChain = 65;     // the attributes of an entity, layer, definition or the drawing
inline constexpr int kCheckPathChain = 66;          // the vertices of a polyline, sub-contour or surface of revolution
inline constexpr int kCheckHoleChain = 67;          // the holes of a polygon or slab
inline constexpr int kCheckSubContourChain = 68;    // the sub-contours of a polyline
inline constexpr int kCheckWallItemChain = 69;      // the openings, junctions, roof and dimension links of a wall,
                                                    // and an item met outside a wall
inline constexpr int kCheckWallDimensionChain = 70; // the points of a wall dimension
inline constexpr int kCheckSymbolDefList = 71;      // the drawing's symbol definitions
inline constexpr int kCheckSymbolMembers = 72;      // the member entities of a symbol definition
// A stored entity whose piece chain is longer or shorter than its type takes, or a layer, view or
// entity whose chain leads into a piece of another record: its type code or a piece link is
// damaged, and the reader takes for its fields (and chains) what belongs elsewhere. Child records
// with such a chain count as a link out of their chain.
inline constexpr int kCheckRecordPieces = 73;
// The highest damage code.
int MaxCheckCode();

// Results besides the damage codes.
inline constexpr int kCheckSound = 0;
inline constexpr int kCheckUnreadable = -1;   // the scratch layer cannot be read
inline constexpr int kCheckInterrupted = -2;  // a key ended the check before it was through

// The codes whose damage the check mends where it finds it: they do not keep StoreEntityIfValid
// from storing a record.
bool IsRepairedCheckCode(int code);

// The message that names the group of a code (6432 for 0, 6440 for a code of no group).
std::int16_t CheckMessageGroup(int code);
// For a code other than 0 message 6441, the code and message 6442; then the code's group.
// kCheckInterrupted has a text of its own (message 6451).
TShortString CheckErrorText(int code);

// A stored Single is sane when the drawing may store it (IsStorableReal: finite, of a magnitude
// below 2^41; small values down to zero are sound). A value that is not sane is traced.
bool IsValidSingle(std::uint32_t bits);
bool IsValidReal(float value);

// The piece chain from the address: every piece a valid address in an existing block (else
// traced with the piece's number, block and offset: false), the result the used bit of the last
// piece looked at; the walk ends at the chain's end or at a piece that is no used slot. A nil
// address is sound.
bool CheckChainAddress(TEntityAddress address, TRecordStore& store);

// The damage code of one entity record (0 when sound): its header (own and next address, the
// next entity's back link, colour, type, line-type factor, selection sets) when it has an address,
// its attributes, and the reals, holes, path, sub-contours or wall items of its type. Repairs
// what the codes 1, 35, 56 and 60 name.
int CheckEntityRecord(TEntityRecord& record);

// The reals of a record that comes from outside the program's own geometry (an import), judged
// as the check judges them (IsValidReal): its line-type factor, the reals its type's test looks
// at and the vertices of a polyline's path. The record need not be stored yet; the
// result is 0 when all are storable, else the code the check gives such a record. Nothing is
// written; each bad value is traced.
int CheckEntityReals(const TEntityRecord& record);

// Stores the record completely (UpdateEntity) unless the check finds damage it cannot mend; a
// refusal is traced and shown on the info line with the damage's text. True when stored; code
// (when asked) gets the check's code.
bool StoreEntityIfValid(TEntityRecord& record, int* code = nullptr);

// The whole drawing: the layer list, the scratch layer, the named views, the stored view of each
// kind, the symbol definitions with their members and the drawing's own attributes, in this
// order; the first code found. kCheckUnreadable for a scratch layer that
// cannot be read (unless a code came before), kCheckInterrupted when a key ended the walk.
int CheckDrawingStore();

// Entities just copied into the drawing from another store (a symbol or layer file, a reference
// drawing), checked one by one before the drawing keeps them: what a file brings in must not leave
// the drawing damaged. One object is one run of the check for any number of entities.
class TCopiedEntityCheck {
 public:
  TCopiedEntityCheck();
  ~TCopiedEntityCheck();
  TCopiedEntityCheck(const TCopiedEntityCheck&) = delete;
  TCopiedEntityCheck& operator=(const TCopiedEntityCheck&) = delete;
  // The drawing's entity at the address with everything below it (attributes, holes, path,
  // sub-contours, wall items): 0 when it is sound once the check has made the repairs it makes,
  // else the damage code that stays. An entity that cannot be read is code 7.
  int Entity(TEntityAddress address);

  // The run the check keeps between entities; its form is the check's own.
  struct TRun {
    virtual ~TRun() = default;
  };

 private:
  std::unique_ptr<TRun> run_;
};

// ---- The checker classes ---------------------------------------------------------------------

class TChecker {
 public:
  TChecker() = default;
  virtual ~TChecker() = default;
  TChecker(const TChecker&) = delete;
  TChecker& operator=(const TChecker&) = delete;
  virtual int Check(bool write);
};

// One attribute: its object (of the attribute's kind) repairs reals the drawing may not store.
class TAttributeChecker : public TChecker {
 public:
  // Reads the attribute; no object when it cannot be read or its kind is not 0..8.
  explicit TAttributeChecker(TEntityAddress address);
  TAttributeChecker(TEntityAddress address, TRecordStore& store);
  ~TAttributeChecker() override;
  // Reads the attribute again and repairs it, writing it back when asked and changed: 1 when the
  // object repaired something, else 0 (also when the attribute cannot be read).
  int Check(bool write) override;
  // The next and previous attributes of the chain, as read on creation (nil when it could not be
  // read).
  TEntityAddress Next() const { return next_; }
  TEntityAddress Prev() const { return prev_; }
  // Readable, and of a kind that has an object.
  bool HasObject() const { return object_ != nullptr; }
  // The pieces its kind takes (0 without an object).
  int Pieces() const { return pieces_; }
  bool Readable() const { return readable_; }

 private:
  TEntityAddress address_;
  TRecordStore* store_;
  TEntityAddress next_;
  TEntityAddress prev_;
  bool readable_ = false;
  int pieces_ = 0;
  std::unique_ptr<TAttribut> object_;
};

}  // namespace kv
