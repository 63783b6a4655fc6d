#pragma once
// Database links: kind-7 attributes that tie the drawing or an entity to a record of a table of
// the building-component databases. A link's attribute is named by the text of message 2155 and a
// link name of at most 8 characters; its value is the table's name (8 characters), the table's
// extension (3), the database type, key flags and the key text (at most 80).
//
// The drawing keeps a current link in the view state (its name, key, "table.extension" and the
// alias of its name) and a quantity link: a switch in the view state (0 off, 1 and 2 on), the
// quantity key text there, and the quantity length and key-increment switch, which are loaded
// from settings blob 17 with the drawing and kept here.
//
// Table names are file names here, and a file system without short names cannot make two long
// ones fit into 8 characters apart: a table name longer than 8 characters is refused, with a
// message, rather than cut (which would make two tables share one link).
#include <cstdint>
#include <string_view>

#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"

namespace kv {

struct TAttributeRecord;
struct TEntityRecord;
struct TRecordStore;

inline constexpr int kDbLinkNameMax = 8;
inline constexpr int kDbTableNameMax = 8;
inline constexpr int kDbExtensionMax = 3;
inline constexpr int kDbKeyMax = 80;

// A link's value.
struct TDbLink {
  TShortString table;      // at most 8 characters
  TShortString extension;  // at most 3
  std::uint8_t type = 0;   // database type
  TShortString key;        // at most 80
};

// The quantity length (drawing units) and the key-increment switch, as the system variables
// would hold them.
struct TQuantitySwitches {
  float length = 0;
  bool keyIncrement = false;
};
TQuantitySwitches& QuantitySwitches();

// 720 mm in drawing units.
float DefaultQuantityLength();
// On reading a drawing's header: from blob 17 (version 1: the Single at 0, the flag at byte 4),
// else 720 mm and off.
void LoadQuantityLength();
void LoadQuantityKeyIncrement();

// Fills a kind-7 record: the table (refused, false and the user told, above 8 characters), the
// extension cut to 3, the key to 80, the key flags and the database type.
bool SetDbLinkAttribute(TAttributeRecord& record, std::string_view table, std::string_view extension,
                        std::string_view key, std::uint8_t keyFlags, std::uint8_t type);

// The attribute name of a link: message 2155 and the link name cut to 8 (12 characters at most).
TShortString DbLinkAttributeName(std::string_view linkName);

// The attribute of the name in the chain; for a ceiling's or a column's link, whose kinds' codes
// once carried the link prefix themselves, else the attribute under a name such a link had then
// (a drawing saved in that time keeps it, and a write updates it in place).
bool FindDbLinkAttributeIn(TRecordStore& store, TEntityAddress head, std::string_view attributeName,
                           TAttributeRecord& record);

// The drawing's link of the name, or of the current link name; empty and false when absent.
bool ReadDrawingDbLink(std::string_view linkName, bool useCurrent, TDbLink& link);
// Updates or appends the link in the drawing's chain; with makeCurrent the link becomes the
// current link of the view state and the component line is shown again. False when the table name
// is refused or the attribute cannot be written.
bool WriteDrawingDbLink(std::string_view linkName, const TDbLink& link, bool makeCurrent);

// The same in an entity's chain (the entity's store). Writing an appended link writes the entity
// back (UpdateEntity) for its new chain ends; deleting leaves storing the entity to the caller.
bool ReadEntityDbLink(const TEntityRecord& entity, TDbLink& link, std::string_view linkName);
bool WriteEntityDbLink(TEntityRecord& entity, const TDbLink& link, std::string_view linkName);
bool DeleteEntityDbLink(TEntityRecord& entity, std::string_view linkName);

// Copies of the drawing's links to an entity, under the same name; false when the drawing has no
// such link or the entity's cannot be written.
bool CopyDefaultDbLinkToEntity(TEntityRecord& entity);  // the current link name
bool CopyNamedDbLinkToEntity(TEntityRecord& entity, std::string_view linkName);
// The link named by message 6065; then, for database type 0 with the key-increment switch on, the
// drawing's key advances (IncrementTrailingNumber) so that the next entity gets the next key.
bool CopyDbLinkByMessageToEntity(TEntityRecord& entity);
// Only while the quantity link is on with state 1: the link named by message 4949 (quantity mode
// 1) or 4950 (other modes), its key replaced by the view state's quantity key.
bool CopyQuantityDbLinkToEntity(TEntityRecord& entity);

// The alias of a code: candidates are message 2274, then the lines of the alias file (path slot 6
// and the name of message 899, 80 characters a line). A candidate longer than 8 characters whose
// first 8 (blank-padded) are the code blank-padded to 8 gives its characters 10 to 17 without
// trailing blanks. False without a match or without the file.
bool ResolveDbAlias(std::string_view code, TShortString& alias);

// The quantity attribute of the catalogue's quantity mode ("DB@QELEMENT", "DB@QBGRUPP",
// "DB@ARTIC_Q") is in the drawing's chain with a table name.
bool HasQuantityLink();

// ---- Quantity-link settings (mode 1142) --------------------------------------------------------
// The mode's logic, driven by the engine through these calls: each answers what the engine is to
// do next.

// Program key codes the mode answers.
inline constexpr std::int16_t kQuantityKeyF1 = 315;
inline constexpr std::int16_t kQuantityKeyF2 = 316;
inline constexpr std::int16_t kQuantityKeyF4 = 318;
inline constexpr std::int16_t kQuantityKeyF5 = 319;
inline constexpr std::int16_t kQuantityKeyBack = 349;  // Shift+F10

enum class TQuantityRequest : std::uint8_t {
  KeyOrPoint,   // show Menu() and wait for a key or a point
  Length,       // ask a length with prompt LengthPrompt(), then OnLength
  ElementBank,  // call mode 591, then OnReturn
  Leave,        // the mode leaves (result 0)
};

// The function-key menu of the mode.
struct TQuantityMenu {
  std::int16_t title = 0;
  std::int16_t prompt = 0;
  bool linkOn = false;         // F1 (message 6481): the quantity link is on (state 1 or 2)
  bool fixedKeyOn = false;     // F2 (message 6482): state 1
  bool keyIncrementOn = false; // F4 (message 6553)
  // F5 (message 6448) asks the quantity length; Shift+F10 goes back.
};

class TQuantityLinkSettingsMode {
 public:
  static constexpr int kModeNumber = 1142;
  static constexpr int kStateSize = 20;  // the answer to the size query

  // Act 0: the length and key-increment flag from blob 17, else from the switches.
  TQuantityRequest Enter();
  // Act 1.
  void Cancel() { state_ = 0; }
  TQuantityRequest OnKey(std::int16_t key);
  TQuantityRequest OnPoint() { return TQuantityRequest::KeyOrPoint; }
  // The length entered for F5 (accepted), or the request ended otherwise.
  TQuantityRequest OnLength(float length, bool accepted);
  // Back from mode 591.
  TQuantityRequest OnReturn();

  TQuantityMenu Menu() const;
  static std::int16_t LengthPrompt();
  std::int16_t State() const { return state_; }
  float Length() const { return length_; }
  std::uint8_t KeyIncrementFlag() const { return keyIncrement_; }  // 0 or 255

 private:
  TQuantityRequest Leave();

  std::int16_t state_ = 0;
  float length_ = 0;
  std::uint8_t keyIncrement_ = 0;
  std::uint8_t spare_ = 0;  // the byte after the flag, stored with blob 17
};

}  // namespace kv
