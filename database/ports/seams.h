#pragma once
// The drawing database's seams: services of database/ itself behind a port, kept so that tests can
// stand in. Each port names its implementer.
#include <string_view>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "foundation/core/port.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

// What freeing an entity asks of the records that hang below some entity types: the hole chain of
// a polygon or slab, the vertex chain of a polyline or a surface of revolution, the void contours
// of a polyline, the item chain of a wall and the two sub-record chains of a wall dimension. Each
// frees the chain the record names.
struct TEntityRecord;

class TChildChainPort {
 public:
  static constexpr std::string_view kImplementer = "database";  // a seam for tests
  virtual ~TChildChainPort() = default;
  virtual void FreeHoleChain(TEntityRecord& record) = 0;
  virtual void FreeVertexChain(TEntityRecord& record) = 0;
  virtual void FreeVoidContours(TEntityRecord& record) = 0;
  virtual void FreeWallItems(TEntityRecord& record) = 0;
  virtual void FreeWallDimensionChains(TEntityRecord& record) = 0;
};

// The default frees the hole chains (holes.h), the vertex chains (path_chains.h), the void
// contours (sub_contours.h), the wall items (wall_items.h) and the wall dimensions' sub-records
// (wall_dim_subs.h).
template <>
TChildChainPort& DefaultPort<TChildChainPort>();
inline TChildChainPort& ChildChainPort() { return Port<TChildChainPort>(); }
// nullptr restores the default.
inline void InstallChildChainPort(TChildChainPort* port) { InstallPort(port); }

// What the entity writer asks of the extents: widening a box by an entity's extents, for callers
// that keep a layer's or a selection's box up to date while they write. The seam stays so that
// tests can watch which entities are boxed.
struct TEntityRecord;

// An axis-aligned box of drawing coordinates.
struct TExtentsBox {
  TVec3 min{};
  TVec3 max{};
};

class TExtentsPort {
 public:
  static constexpr std::string_view kImplementer = "database";  // a seam for tests
  virtual ~TExtentsPort() = default;
  // Sets the box to the entity's extents (start) or widens it by them.
  virtual void ExtendExtents(const TEntityRecord& record, TExtentsBox& box, bool start) = 0;
};

// The default boxes the entity by its own extents (EntityExtents, extents.h).
template <>
TExtentsPort& DefaultPort<TExtentsPort>();
inline TExtentsPort& ExtentsPort() { return Port<TExtentsPort>(); }
// nullptr restores the default.
inline void InstallExtentsPort(TExtentsPort* port) { InstallPort(port); }

// What finding a layer by name asks of the layer list: a layer's long name, kept in an attribute
// of the layer.
class TLayerNamePort {
 public:
  static constexpr std::string_view kImplementer = "database";  // a seam for tests
  virtual ~TLayerNamePort() = default;
  // False when the layer cannot be read (the text untouched) or has no long name (the text empty).
  virtual bool GetLayerLongName(TEntityAddress layer, TShortString& text) = 0;
};

// The default reads the long name the layer keeps in its attribute (database/layer_names.h).
template <>
TLayerNamePort& DefaultPort<TLayerNamePort>();
inline TLayerNamePort& LayerNamePort() { return Port<TLayerNamePort>(); }
// nullptr restores the default.
inline void InstallLayerNamePort(TLayerNamePort* port) { InstallPort(port); }

// What the entity writer asks of the symbol definitions: the address of a definition by its name,
// so that every write of a symbol insert refreshes the insert's definition address, and the head
// of a store's definition list, where such a search starts.
struct TRecordStore;

class TSymbolDefPort {
 public:
  static constexpr std::string_view kImplementer = "database";  // a seam for tests
  virtual ~TSymbolDefPort() = default;
  // The definition named name (long names included) in the store's definition list, searched from
  // start along the list; a nil address when there is none.
  virtual TEntityAddress FindSymbolDefByLongName(TRecordStore& store, TEntityAddress start,
                                                 const TShortString& name) = 0;
  // The first definition of the store's list; nil when it has none.
  virtual TEntityAddress FirstSymbolDef(TRecordStore& store) = 0;
};

// The default answers from the store's own definitions (symbol_defs.h); the writer's tests put in
// definitions of their own.
template <>
TSymbolDefPort& DefaultPort<TSymbolDefPort>();
inline TSymbolDefPort& SymbolDefPort() { return Port<TSymbolDefPort>(); }
// nullptr restores the default.
inline void InstallSymbolDefPort(TSymbolDefPort* port) { InstallPort(port); }

// What the entity filter asks of the symbol definitions: the member chain of the definition that a
// symbol insert uses, so that an attribute search can look into the members.
struct TRecordStore;

class TSymbolMembersPort {
 public:
  static constexpr std::string_view kImplementer = "database";  // a seam for tests
  virtual ~TSymbolMembersPort() = default;
  // Reads the definition at the address in the store; true with the first member of its chain
  // (nil for an empty definition), false when the definition cannot be read. The members lie in
  // the same store and are linked by their next addresses.
  virtual bool ReadSymbolDefFirstMember(TRecordStore& store, TEntityAddress definition, TEntityAddress& first) = 0;
};

// The default reads the stored definition (symbol_defs.h); the filter's tests put in definitions
// of their own.
template <>
TSymbolMembersPort& DefaultPort<TSymbolMembersPort>();
inline TSymbolMembersPort& SymbolMembersPort() { return Port<TSymbolMembersPort>(); }
// nullptr restores the default.
inline void InstallSymbolMembersPort(TSymbolMembersPort* port) { InstallPort(port); }

// What the drawing database asks for to show a value as text: a length in the drawing's unit
// system and an angle in its angle unit. The default writes the length with FormatCurrentLength
// (database/drawing_lengths.h) and the angle with FormatAngle (database/drawing_angles.h).
class TValueTextPort {
 public:
  static constexpr std::string_view kImplementer = "database";  // a seam for tests
  virtual ~TValueTextPort() = default;
  // The length (drawing units, 1/32 inch) in the drawing's unit system, without sign.
  virtual void FormatCurrentLength(TShortString& text, float length) = 0;
  // The angle (radians) in the drawing's angle unit: an angle between directions or a direction,
  // with or without the unit character.
  virtual void FormatAngle(float angle, bool isAngle, bool withUnit, TShortString& text) = 0;
};

// The default: lengths by FormatCurrentLength, angles by FormatAngle.
template <>
TValueTextPort& DefaultPort<TValueTextPort>();
inline TValueTextPort& ValueTextPort() { return Port<TValueTextPort>(); }
// nullptr restores the default.
inline void InstallValueTextPort(TValueTextPort* port) { InstallPort(port); }

}  // namespace kv
