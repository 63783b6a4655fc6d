#pragma once
// The catalogue as a whole: which table belongs to which component kind (the drawing's database
// links), the active element of each kind, the current wall, the working folder, kind names and
// wall types, one-record lookups by key, the upgrade of old tables and the jambs of wall openings.
//
// Catalogue kinds: 1 wall, 2 window, 3 door, 4 window jamb, 5 door jamb, 0 none. Opening types:
// 1 and 2 doors (door jambs), 3 window (window jambs); any other type has no jamb.
//
// There is no SQL engine: lookups scan the tables and compare the values themselves, so that a
// quote in a key never changes what is asked. None of these raises; each answers false, empty or
// none.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/items/catalogue_table.h"

namespace kv {

struct TEntityRecord;

inline constexpr int kCatalogueWall = 1;
inline constexpr int kCatalogueWindow = 2;
inline constexpr int kCatalogueDoor = 3;
inline constexpr int kCatalogueWindowJamb = 4;
inline constexpr int kCatalogueDoorJamb = 5;

// The kind's name (message 2396, 2737, 2738, 2748, 2749): the link name of its drawing link.
std::string CatalogueKindName(int kind);
// Message 2155 followed by the kind's name; empty for kind 0.
std::string KindAttributeName(int kind);
// Table name and key text of the drawing's link of the kind; empty when the link is missing.
std::string GetCatalogueTableName(int kind);
std::string GetCatalogueKeyText(int kind);
// The same in an entity's links (a wall's own wall key).
std::string GetCatalogueKeyTextIn(int kind, const TEntityRecord& entity);

// An override of the current wall id; while empty the current wall is the wall kind's active
// element.
void SetCurrentWallId(std::string_view id);
std::string GetCurrentWallId();

// The folder of the edit cycle's working copies: path slot 11, "VIDeda", the instance number; a
// system path ending in "/".
std::string GetWorkFolder();
// No help file is shipped for the catalogue: empty.
std::string CatalogueHelpFile();
// 1..5 for a name equal, without regard to case, to the first 8 characters of a kind name; else 0.
int CatalogueKindFromName(std::string_view name);

// The wall-type table: index 0 unknown, 1 "AT", 2 "IT", 3 "IN", 4 "F". Names are CP852.
std::string WallTypeName(int index);
std::string WallTypeCode(int index);
int WallTypeFromCode(std::string_view code);

// Each CR LF becomes the character twice in a row, and back.
std::string EncodeLineBreaks(std::string_view text, char c);
std::string DecodeLineBreaks(std::string_view text, char c);

// The one record of the kind's table whose key field (message 6485) equals the value; none when
// there is no table, no such record or more than one.
std::unique_ptr<TCatalogueRecord> QueryCatalogueRecord(std::string_view value, int kind);
// Its second field (the item's name); empty when none.
std::string GetCatalogueFieldByKey(std::string_view value, int kind);

// Adds "CATEGORY" (small integer) and "HINT" (254 characters) to a table lacking them; true when
// both exist afterwards. The table is closed on return.
bool UpgradeCatalogueTable(TCatalogueTable* table);
// Upgrades the table of every linked kind; after one success true for the rest of the run.
bool CheckCatalogueTables();

// ---- Jambs of wall openings ----
// "Z_WJambDoor" for types 1 and 2, "Z_WJambWin" for 3, else empty.
std::string RelationTableOfOpening(int openingType);
std::string GetActiveJambId(int openingType);
// The drawing's jamb link of the type gets the id (or keeps the active one when it is empty).
void SetActiveJambId(std::string_view jambId, int openingType);
// The first jamb the relation table lists for the current wall.
std::string GetWallJambId(int openingType);
// The first jamb the relation table lists for the wall.
std::string FirstJambOfWall(int openingType, std::string_view wallId);
bool JambRelationExists(std::string_view jambId, std::string_view wallId, int openingType);

// ---- Relation tables (fields WALLID and JAMBID, 16 characters each) ----
bool RelationTableFileExists(std::string_view table);
// Makes the table; false when it cannot be made (an existing file is kept).
bool CreateRelationTableFile(std::string_view table);
// -1 on an error, else whether the pair is stored.
int FindRelation(std::string_view table, std::string_view wallId, std::string_view jambId);
// Stores the pair unless it is stored already; false on an error or an empty text.
bool InsertRelation(std::string_view table, std::string_view wallId, std::string_view jambId);
// Deletes every record of the pair; false on an error.
bool DeleteRelation(std::string_view table, std::string_view wallId, std::string_view jambId);

}  // namespace kv
