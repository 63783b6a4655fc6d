#pragma once
// What the drawing database asks of the component catalogue: its ports, each naming its
// implementer.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "foundation/core/port.h"

namespace kv {

struct TRecordStore;

// The library symbols a component key names (each empty when the component has none). For a wall
// the plan symbol is its layer symbol; walls and area polylines carry the hatch pattern.
struct TCatalogueSymbolNames {
  std::string plan, elevation, profileHole, jambProfile;
  std::string hatchPattern;
  float hatchSpacing = 0;
};

// What the database links ask of the building-component catalogue: which quantity attribute is in
// use, its current quantity key, and the line that shows the current component.
class TCataloguePort {
 public:
  static constexpr std::string_view kImplementer = "catalogue";
  virtual ~TCataloguePort() = default;
  // 1 quantity elements, 2 building groups, any other value articles.
  virtual std::uint8_t QuantityMode() = 0;
  // Empties the catalogue's current quantity key text.
  virtual void ClearCurrentQuantityKey() = 0;
  // Shows the current link of the view state again on the info line and the status bar.
  virtual void ShowCurrentComponentInfo() = 0;
  // Makes the building-component kind with the code (at most 8 characters) the current one; false
  // when the catalogue knows no such kind. RestoreComponentKind selects a kind remembered before a
  // command changed it.
  virtual bool SelectComponentKind(std::string_view code) = 0;
  virtual void RestoreComponentKind(std::string_view code) = 0;
  // The number held by the component attribute of that name in the chain; 0 when there is none.
  virtual std::int32_t GetNamedAttributeInt(TEntityAddress chainHead, TRecordStore& store, std::string_view name) = 0;
  // The text of the drawing's attribute of that name; false when there is none.
  virtual bool GetDrawingAttributeText(std::string_view name, std::string& text) = 0;
  // The symbol names of the component with the key; false when the key names none.
  virtual bool GetCatalogueSymbolNames(std::int32_t key, TRecordStore& store, TCatalogueSymbolNames& names) = 0;

  // ---- The records the drawing's links name ----
  // A length field, by its name, of the record that the drawing's default link of the component
  // kind names, as a number times the catalogue's length factor (drawing units); false when the
  // drawing links no record of the kind or the record has no such number.
  virtual bool GetLinkedLength(std::string_view kind, std::string_view field, float& value) = 0;
  // The drawing's default jamb key of an opening kind (1 and 2 doors, 3 window); false when none.
  virtual bool GetDefaultJambKey(std::int16_t openingKind, std::string& key) = 0;
  virtual void SetDefaultJambKey(std::int16_t openingKind, std::string_view key) = 0;
  // The link key of the wall an opening goes into: the one remembered (an empty key forgets it),
  // else the drawing's default wall link key; false when there is neither.
  virtual bool GetCurrentWallLinkKey(std::string& key) = 0;
  virtual void SetCurrentWallLinkKey(std::string_view key) = 0;
  // The jamb table of the opening kind ("Z_WJambDoor" for doors, "Z_WJambWin" for the window)
  // pairs the jamb with the wall; the first jamb it lists for the wall.
  virtual bool JambFitsWall(std::int16_t openingKind, std::string_view jambKey, std::string_view wallKey) = 0;
  virtual bool FirstJambForWall(std::int16_t openingKind, std::string_view wallKey, std::string& jambKey) = 0;

  // ---- The names the element values look up ----
  // The kind name of a building element (a wall, an opening by its kind, a building-part polyline
  // by its subtype); false when the catalogue gives it none.
  virtual bool ElementKindText(const TEntityRecord& element, std::string& name) = 0;
  // The catalogue kind 0..5 of a kind name (8 characters); 0 when the catalogue knows none.
  virtual std::int16_t CatalogueKindFromName(std::string_view name) = 0;
  // The second field, as text, of the record of the catalogue kind whose key field is the key;
  // false when there is no such record. The key is a value looked up, never part of a path.
  virtual bool CatalogueFieldByKey(std::int16_t kind, std::string_view key, std::string& value) = 0;
  // The short name the kind list gives a component-kind code; false when the list lacks the code.
  virtual bool ComponentKindShortName(std::string_view code, std::string& name) = 0;
};

// The default: quantity mode 0 (articles), nothing to clear or show, the kind code kept in the view
// state as it is given (every kind is known), no component attributes, no symbol names, so
// openings keep their generic lines, no linked records, jambs or wall keys, and no element kind
// names or catalogue records.
template <>
TCataloguePort& DefaultPort<TCataloguePort>();
inline TCataloguePort& CataloguePort() { return Port<TCataloguePort>(); }
// nullptr restores the default.
inline void InstallCataloguePort(TCataloguePort* port) { InstallPort(port); }

}  // namespace kv
