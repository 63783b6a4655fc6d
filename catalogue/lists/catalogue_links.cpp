/*
 * Ties the drawing to its catalogue tables: for a kind number from 1 to 5 it finds the link stored
 * in the drawing under that kind's name, and from the link takes the table and the key of the
 * current record. Key lookups, table upgrades and jamb selection build on that step. Separate
 * relation tables pair wall ids with jamb ids; finding, adding and deleting pairs share one record
 * walk. The chosen wall id and the outcome of the table check are held in the context's state, so
 * they last between calls. Table errors are caught here and returned as empty, null, false or -1.
 */
#include "catalogue/lists/catalogue_links.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "catalogue/dm/data_module.h"
#include "database/drawing/database_links.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/seams.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "shell/startup/engine_startup.h"

namespace kv {

namespace {

constexpr int kCatalogueLinkPrefixMessage = 2155;
constexpr int kCatalogueKeyFieldMessage = 6485;
constexpr int kCatalogueTempSlot = 11;
// Indexed by kind. Entry 0 only fills the unused place, since CatalogueKindName answers an empty
// name for a kind outside 1 to 5 before it indexes the array.
constexpr int kKindNameMessages[6] = {0, 2396, 2737, 2738, 2748, 2749};
constexpr std::string_view kRelationWallField = "WALLID";
constexpr std::string_view kRelationJambField = "JAMBID";

struct TCatalogueLinkStateData {
  // Empty means no wall was set explicitly; GetCurrentWallId then falls back to the key in the
  // drawing's wall link.
  std::string currentWallId;
  // Set once a linked table has passed its upgrade, and cleared again when a later one fails.
  bool tablesChecked = false;
};

TCatalogueLinkStateData& CatalogueLinkState() { return Ctx().State<TCatalogueLinkStateData>(); }

// Character fields in a DBF table are padded with spaces to their full width, so keys and ids are
// trimmed before they are compared or returned. Leading spaces stay significant.
std::string LinksTrimmedRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

bool LinksEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast is required: toupper is undefined for negative values, which a plain char can give
    // for letters outside ASCII.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// An unknown kind has an empty name and fails here without the drawing being read.
bool ReadCatalogueKindLink(int kind, TDbLink& link) {
  const std::string name = CatalogueKindName(kind);
  return !name.empty() && ReadDrawingDbLink(name, false, link);
}

struct TCatalogueWallType {
  const char* code;
  const char* name;  // UTF-8
};
// The position is the wall type index used by the three functions below, so reordering the rows
// changes what an index means. Row 0 is the fallback for an unknown index or code.
constexpr TCatalogueWallType kCatalogueWallTypes[5] = {{"", "Neznámý"},
                                     {"AT", "Vnější stěny, nosné"},
                                     {"IT", "Vnitřní stěny, nosné"},
                                     {"IN", "Vnitřní stěny, nenosné"},
                                     {"F", "Základy"}};

// Calls each live record of the relation table with its wall and jamb ids; the walk stops when
// the callback answers false. Raises on a table that cannot be read.
template <class F>
void WalkJambRelations(TCatalogueTable& t, F&& each) {
  // Both fields are located before the first record is read, so a table lacking either one raises
  // without any callback.
  const int wall = t.FieldIndex(kRelationWallField), jamb = t.FieldIndex(kRelationJambField);
  if (wall < 0 || jamb < 0) throw std::runtime_error("Tabulka vazeb nemá pole WALLID a JAMBID.");
  for (bool more = t.First(); more; more = t.Next()) {
    if (!each(LinksTrimmedRight(t.FieldText(wall)), LinksTrimmedRight(t.FieldText(jamb)))) break;
  }
}

}  // namespace

std::string CatalogueKindName(int kind) {
  return kind >= 1 && kind <= 5 ? MessageText(kKindNameMessages[kind]) : std::string();
}

// The range is tested here as well, so an unknown kind gives an empty string and not the bare
// prefix.
std::string KindAttributeName(int kind) {
  return kind >= 1 && kind <= 5 ? MessageText(kCatalogueLinkPrefixMessage) + CatalogueKindName(kind) : std::string();
}

std::string GetCatalogueTableName(int kind) {
  TDbLink link;
  return ReadCatalogueKindLink(kind, link) ? LinksTrimmedRight(link.table.View()) : std::string();
}

std::string GetCatalogueKeyText(int kind) {
  TDbLink link;
  return ReadCatalogueKindLink(kind, link) ? LinksTrimmedRight(link.key.View()) : std::string();
}

// Like GetCatalogueKeyText, but the link comes from the given entity and not from the drawing.
std::string GetCatalogueKeyTextIn(int kind, const TEntityRecord& entity) {
  TDbLink link;
  const std::string name = CatalogueKindName(kind);
  return !name.empty() && ReadEntityDbLink(entity, link, name) ? LinksTrimmedRight(link.key.View()) : std::string();
}

void SetCurrentWallId(std::string_view id) { CatalogueLinkState().currentWallId = std::string(id); }

std::string GetCurrentWallId() {
  return CatalogueLinkState().currentWallId.empty() ? GetCatalogueKeyText(kCatalogueWall) : CatalogueLinkState().currentWallId;
}

// The instance number is part of the folder name, so instances with different numbers get
// different folders. With a base of "/tmp" and instance 2 the result is "/tmp/VIDeda2/", always
// with a closing slash.
std::string GetWorkFolder() {
  std::string folder = CatalogueSystemPath(PathPort().PathSlot(kCatalogueTempSlot));
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "VIDeda" + std::to_string(GetSwapInstanceNumber()) + "/";
}

std::string CatalogueHelpFile() { return {}; }

int CatalogueKindFromName(std::string_view name) {
  if (name.empty()) return 0;
  for (int kind = 1; kind <= 5; ++kind) {
    const std::string kindName = CatalogueKindName(kind);
    // Only the first 8 characters of the kind's name take part, and the lengths must agree, so the
    // caller has to pass a name already cut to 8. Should two kinds share those characters, the
    // lower number wins.
    if (LinksEqualNoCase(name, std::string_view(kindName).substr(0, 8))) return kind;
  }
  return 0;
}

std::string WallTypeName(int index) {
  return platform::Utf8ToOem(kCatalogueWallTypes[index >= 0 && index <= 4 ? index : 0].name);
}

std::string WallTypeCode(int index) { return kCatalogueWallTypes[index >= 0 && index <= 4 ? index : 0].code; }

// Accepts a code padded with spaces and in either case: "at  " gives 1. A blank or unknown code
// gives 0, which is why the search starts at row 1.
int WallTypeFromCode(std::string_view code) {
  const std::string trimmed = LinksTrimmedRight(code);
  for (int i = 1; i <= 4; ++i) {
    if (LinksEqualNoCase(trimmed, kCatalogueWallTypes[i].code)) return i;
  }
  return 0;
}

// Each CR LF pair becomes two c characters: with '|', "a", CR LF, "b" turns into "a||b", of
// unchanged length. A lone CR or LF is copied as it is.
std::string EncodeLineBreaks(std::string_view text, char c) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += c;
      out += c;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Reverses EncodeLineBreaks. The original text comes back only if it did not contain c itself:
// pairs are taken from the left, so "|||" decodes to a line break followed by one '|'.
std::string DecodeLineBreaks(std::string_view text, char c) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == c && i + 1 < text.size() && text[i + 1] == c) {
      out += "\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Answers null unless exactly one record has the key. The comparison ignores trailing spaces but
// not case.
std::unique_ptr<TCatalogueRecord> QueryCatalogueRecord(std::string_view value, int kind) {
  const std::string table = GetCatalogueTableName(kind);
  if (table.empty()) return nullptr;
  try {
    TCatalogueTable t(table);
    t.Open(true);
    const int key = t.FieldIndex(MessageText(kCatalogueKeyFieldMessage));
    if (key < 0) return nullptr;
    const std::string wanted = LinksTrimmedRight(value);
    std::unique_ptr<TCatalogueRecord> found;
    for (bool more = t.First(); more; more = t.Next()) {
      if (LinksTrimmedRight(t.FieldText(key)) != wanted) continue;
      // A second match makes the key ambiguous, so neither record is returned. This is also why
      // the walk goes on after the first hit.
      if (found) return nullptr;
      found = std::make_unique<TCatalogueRecord>(t.Snapshot());
    }
    return found;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::string GetCatalogueFieldByKey(std::string_view value, int kind) {
  const std::unique_ptr<TCatalogueRecord> record = QueryCatalogueRecord(value, kind);
  return record ? LinksTrimmedRight(record->FieldText(1)) : std::string();
}

// Makes sure the table has the CATEGORY and HINT fields, adding those that are missing. Whatever
// the result, a non-null table is left closed, so the caller must open it again before use.
bool UpgradeCatalogueTable(TCatalogueTable* table) {
  if (table == nullptr) return false;
  bool ok = false;
  try {
    table->Close();
    // The data module keeps the table a linked value was last read from open, which would hold
    // it against this opening and the rewrite: a window's jamb depth shown by the openings
    // command would otherwise make the catalogue look missing.
    TDM* dm = DataModule();
    // Only the file names are compared, without folder, extension or case.
    if (dm != nullptr && dm->TblMain() != nullptr &&
        LinksEqualNoCase(std::filesystem::path(dm->TblMain()->Path()).stem().string(),
                         std::filesystem::path(table->Path()).stem().string())) {
      dm->CloseTable();
    }
    dblib::dbRepairMdxFlag(table->Path());
    table->Open();
    const auto addMissing = [&](std::string_view field, char type, int size) {
      if (table->FieldIndex(field) >= 0) return true;
      return dblib::dbAddField(table->Dbf(), field, type, size) == 0;
    };
    // The fields are looked up again after the additions, so success means that the open table
    // really shows both.
    ok = addMissing("CATEGORY", 'N', 6) && addMissing("HINT", 'C', 254) && table->FieldIndex("CATEGORY") >= 0 &&
         table->FieldIndex("HINT") >= 0;
  } catch (const std::exception&) {
    ok = false;
  }
  table->Close();
  return ok;
}

bool CheckCatalogueTables() {
  if (CatalogueLinkState().tablesChecked) return true;
  bool any = false;
  // Kind 0 has no name and is skipped like any kind without a link. If no kind is linked, the
  // result is false and nothing is remembered, so the next call checks again.
  for (int kind = 0; kind <= 5; ++kind) {
    const std::string name = GetCatalogueTableName(kind);
    if (name.empty()) continue;
    TCatalogueTable table(name);
    if (!UpgradeCatalogueTable(&table)) {
      CatalogueLinkState().tablesChecked = false;
      return false;
    }
    CatalogueLinkState().tablesChecked = true;
    any = true;
  }
  return any;
}

std::string RelationTableOfOpening(int openingType) {
  if (openingType == 1 || openingType == 2) return "Z_WJambDoor";
  if (openingType == 3) return "Z_WJambWin";
  return {};
}

std::string GetActiveJambId(int openingType) {
  if (openingType == 1 || openingType == 2) return GetCatalogueKeyText(kCatalogueDoorJamb);
  if (openingType == 3) return GetCatalogueKeyText(kCatalogueWindowJamb);
  return {};
}

// An empty id stands for the jamb already active, and nothing is written if there is none either.
void SetActiveJambId(std::string_view jambId, int openingType) {
  const std::string value = jambId.empty() ? GetActiveJambId(openingType) : std::string(jambId);
  if (value.empty()) return;
  const int kind = openingType == 1 || openingType == 2 ? kCatalogueDoorJamb
                   : openingType == 3                   ? kCatalogueWindowJamb
                                                        : 0;
  if (kind == 0) return;
  TDbLink link;
  // The existing link is read first so that only its key changes and the table it names is kept.
  // Without a link there is nothing to update.
  if (!ReadCatalogueKindLink(kind, link)) return;
  link.key = TShortString(std::string_view(value).substr(0, kDbKeyMax));
  WriteDrawingDbLink(CatalogueKindName(kind), link, false);
}

// Takes the first matching record in table order. An empty result covers no relation, no table and
// a failed read alike.
std::string FirstJambOfWall(int openingType, std::string_view wallId) {
  const std::string table = RelationTableOfOpening(openingType);
  if (table.empty() || !RelationTableFileExists(table)) return {};
  std::string jamb;
  try {
    TCatalogueTable t(table);
    t.Open(true);
    const std::string wanted = LinksTrimmedRight(wallId);
    WalkJambRelations(t, [&](const std::string& w, const std::string& j) {
      if (w != wanted) return true;
      jamb = j;
      return false;
    });
  } catch (const std::exception&) {
    jamb.clear();
  }
  return jamb;
}

std::string GetWallJambId(int openingType) { return FirstJambOfWall(openingType, GetCurrentWallId()); }

bool JambRelationExists(std::string_view jambId, std::string_view wallId, int openingType) {
  const std::string table = RelationTableOfOpening(openingType);
  // FindRelation answers -1 for a table it cannot read, so the test is for exactly 1.
  return !table.empty() && RelationTableFileExists(table) && FindRelation(table, wallId, jambId) == 1;
}

bool RelationTableFileExists(std::string_view table) { return platform::FileExists(CatalogueTablePath(table)); }

// The width of 16 must agree with the cut to 16 characters made when relations are sought, added
// and deleted.
bool CreateRelationTableFile(std::string_view table) {
  using platform::dbase::TDbfField;
  return platform::dbase::TDbfTable::Create(CatalogueTablePath(table),
                                            {TDbfField{std::string(kRelationWallField), 'C', 16, 0, 0},
                                             TDbfField{std::string(kRelationJambField), 'C', 16, 0, 0}}) ==
         platform::dbase::TDbfResult::kOk;
}

// Answers 1 when the pair exists, 0 when it does not and -1 when the table cannot be read.
int FindRelation(std::string_view table, std::string_view wallId, std::string_view jambId) {
  try {
    TCatalogueTable t{std::string(table)};
    t.Open(true);
    // The fields hold 16 characters: a longer id is compared as it was stored.
    const std::string wall = LinksTrimmedRight(wallId.substr(0, 16)), jamb = LinksTrimmedRight(jambId.substr(0, 16));
    bool found = false;
    WalkJambRelations(t, [&](const std::string& w, const std::string& j) {
      found = w == wall && j == jamb;
      return !found;
    });
    return found ? 1 : 0;
  } catch (const std::exception&) {
    return -1;
  }
}

bool InsertRelation(std::string_view table, std::string_view wallId, std::string_view jambId) {
  if (table.empty() || wallId.empty() || jambId.empty()) return false;
  const int found = FindRelation(table, wallId, jambId);
  // An existing pair counts as success without a second record, while a failed search (-1) gives
  // false and nothing is appended.
  if (found != 0) return found == 1;
  try {
    TCatalogueTable t{std::string(table)};
    t.Open();
    t.Append();
    t.SetField(kRelationWallField, wallId.substr(0, 16));
    t.SetField(kRelationJambField, jambId.substr(0, 16));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Succeeds even when no record matches; false means that the table raised an error.
bool DeleteRelation(std::string_view table, std::string_view wallId, std::string_view jambId) {
  try {
    TCatalogueTable t{std::string(table)};
    t.Open();
    const std::string wall = LinksTrimmedRight(wallId.substr(0, 16)), jamb = LinksTrimmedRight(jambId.substr(0, 16));
    // Record numbers are gathered first and deleted after the walk, because moving to and deleting
    // records would disturb the walk's own position. Duplicates of the pair are all removed.
    std::vector<std::uint32_t> doomed;
    WalkJambRelations(t, [&](const std::string& w, const std::string& j) {
      if (w == wall && j == jamb) doomed.push_back(t.RecNo());
      return true;
    });
    for (std::uint32_t recNo : doomed) {
      t.SetRecNo(recNo);
      t.DeleteCurrent();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kv
