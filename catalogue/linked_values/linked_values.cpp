/*
 * Turns a database link stored in a drawing into text or lengths, and keeps the current component
 * kind in the view state. Selecting a kind reads the kind list, finds the kind's link in the
 * drawing's attribute chain and shows its key and table. The length readers pass a message number
 * that names the field, and end in GetLinkedRecordField, which asks the cache first and resolves a
 * miss through a text link. Cached values are raw texts, so number parsing and the length factor
 * are applied anew on every read. The cache lives in the context and is shared by all these
 * readers.
 */
#include "catalogue/linked_values/linked_values.h"

#include <algorithm>
#include <array>

#include "annotation/text_links/text_links.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/catalogue.h"
#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "database/store/record_store.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_channel.h"
#include "foundation/files/file_names.h"
#include "foundation/ports/seams.h"
#include "foundation/text/number_text.h"

namespace kv {
namespace {

constexpr int kKindListFileMessage = 899;
constexpr int kKindListSlot = 6;
constexpr int kDatabaseSlot = 18;
constexpr int kFirstKindMessage = 2274;
constexpr int kNoItemMessage = 2273;
constexpr int kWallKindMessage = 2396;
constexpr int kLengthFactorMessage = 2397;
constexpr int kWallThicknessField = 2398;
constexpr int kRecordFlagField = 5907;
constexpr int kFixedSizeMark = 5908;
constexpr std::size_t kKindLineMax = 255;
constexpr std::size_t kItemKeyMax = 16;
constexpr std::size_t kCacheTableMax = 8;
constexpr std::size_t kCacheKeyMax = 16;
constexpr std::size_t kCacheFieldMax = 22;
constexpr std::size_t kCacheValueMax = 80;
// A text file's lines are searched for the record key no further than this.
constexpr int kLinkedTextFileLinesMax = 10000;

// Entry numbers run from 1 while the arrays start at 0. While started is false the next write goes
// to entry 1, otherwise to the one after lastWritten.
struct TLinkedValueCache {
  std::array<TLinkCacheEntry, kLinkCacheEntries> entries;
  // The whole record key of each entry: the entry holds it cut to 16 characters, and two records
  // whose keys agree that far must not read each other's values.
  std::array<std::string, kLinkCacheEntries> wholeKeys;
  bool started = false;
  int lastWritten = 0;
  TLinkCacheCounts counts;
};

TLinkedValueCache& LinkedCache() { return Ctx().State<TLinkedValueCache>(); }

std::string LinkedCut(std::string_view s, std::size_t max) { return std::string(s.substr(0, std::min(s.size(), max))); }

// Only trailing blanks and zero characters go; leading blanks stay, which is why ParseLinkedReal
// strips those itself.
std::string LinkedTrimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

// Works in two ways: with a code it searches the chain at place for the kind's link attribute, and
// with an empty code it reads place itself as the link. A code of blanks only is refused instead
// of falling into the second way.
bool FindKindAttribute(TEntityAddress place, TRecordStore& store, std::string_view code, TAttributeRecord& record) {
  if (!code.empty()) {
    const std::string trimmed = LinkedTrimmed(LinkedCut(code, kComponentKindCodeLength));
    if (trimmed.empty() || IsNilAddress(place)) return false;
    return FindDbLinkAttributeIn(store, place, DbLinkAttributeName(trimmed).View(), record) &&
           record.typ == kAttrDatabaseLink;
  }
  return !IsNilAddress(place) && ReadAttributeIn(record, store, place) && record.typ == kAttrDatabaseLink;
}

// The field of the record a text file's line holds: the line whose first column is the key.
int ResolveLinkedTextFileField(const std::string& name, const std::string& key, std::string_view field,
                               std::string& value) {
  TTextLinkQuery q;
  InitTextLinkQuery(q);
  SetTextLinkSource(q, name, kTextLinkTextFile);
  // The first query uses the field name as its key: it looks the name up in the header to learn
  // which column holds it.
  SetTextLinkKey(q, field);
  int status = PrepareTextLink(q);
  if (status != 0) return status;
  if (q.Columns[0] == 0 || q.LineBuffer.empty()) return kTextLinkNothing;
  // The data lines are separated like the header.
  q.Delimiter = q.LineBuffer.back();
  // From here on the query asks for two columns, the key in column 1 and the wanted field. A field
  // found in column 4 turns Columns into 1 and 4, so field 1 of the answer is the line's key and
  // field 2 its value.
  q.Columns[1] = q.Columns[0];
  q.Columns[0] = 1;
  q.ColumnCount = 2;
  for (int line = 2; line <= kLinkedTextFileLinesMax; ++line) {
    q.LineNumber = static_cast<std::int16_t>(line);
    std::string out;
    status = ResolveTextLink(q, kTextLinkTextMax, out);
    if (status != 0) return status;
    // Only the file's side is trimmed, so the key has to come without trailing blanks to match.
    if (LinkedTrimmed(GetDelimitedField(out, q.Delimiter, 1)) == key) {
      value = GetDelimitedField(out, q.Delimiter, 2, kCacheValueMax);
      return 0;
    }
  }
  return kTextLinkNothing;
}

// The record's field through a text link; false when it cannot be had.
bool ResolveLinkedField(const TAttributeRecord& link, const std::string& key, std::string_view field,
                        std::string& value) {
  const std::string table(link.db_name.View());
  // The table name comes out of a drawing: joined to a folder it must name a file in it.
  if (!IsPlainFileName(table)) return false;
  if (link.db_type == kTextLinkTextFile) return ResolveLinkedTextFileField(table, key, field, value) == 0;
  TTextLinkQuery q;
  InitTextLinkQuery(q);
  // Only a table link gets the database folder in front; other link types pass their name on as it
  // stands.
  SetTextLinkSource(q, link.db_type == kTextLinkTable ? PathPort().PathSlot(kDatabaseSlot) + table : table,
                    link.db_type);
  SetTextLinkField(q, field);
  SetTextLinkKey(q, key);
  if (PrepareTextLink(q) != 0) return false;
  std::string out;
  if (ResolveTextLink(q, kCacheValueMax + 1, out) != 0) return false;
  value = GetDelimitedField(out, 0, 1, kCacheValueMax);
  return true;
}

void WriteCacheEntry(TLinkedValueCache& cache, int number, const std::string& table, const std::string& key,
                     std::string_view field, const std::string& value) {
  TLinkCacheEntry& e = cache.entries[number - 1];
  e.table = LinkedCut(table, kCacheTableMax);
  e.key = LinkedCut(key, kCacheKeyMax);
  e.field = LinkedCut(field, kCacheFieldMax);
  e.value = LinkedCut(value, kCacheValueMax);
  // The whole key must change together with the entry, because a lookup compares this one and not
  // the cut key.
  cache.wholeKeys[number - 1] = key;
}

// Blanks on both sides are allowed, so "  0.300" gives 0.3. The caller's value is written only
// after a successful parse and otherwise keeps what it held.
bool ParseLinkedReal(std::string_view text, float& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  float x = 0;
  if (ParseSingle(LinkedTrimmed(text), x) != 0) return false;
  value = x;
  return true;
}

}  // namespace

// For "ROH_WALL|Stena   |Steny" the code is taken from offset 0, the short name from 9 and the
// description from 18; the separators at 8 and 17 are skipped unchecked. The size tests keep
// substr from throwing on a short line, and the code is padded because selection compares all 8
// characters.
TComponentKind ParseComponentKindLine(std::string_view line) {
  TComponentKind kind;
  kind.code = LinkedCut(line, kComponentKindCodeLength);
  kind.code.resize(kComponentKindCodeLength, ' ');
  if (line.size() > 9) kind.shortName = LinkedTrimmed(line.substr(9, 8));
  if (line.size() > 18) kind.description = std::string(line.substr(18));
  return kind;
}

std::vector<TComponentKind> LoadComponentKinds() {
  std::vector<TComponentKind> kinds;
  const std::string fileName = PathPort().PathSlot(kKindListSlot) + MessageText(kKindListFileMessage);
  TFileChannel channel;
  try {
    if (OpenFileChannel(channel, fileName, true, 0) != kChannelOk) {
      CloseFileChannel(channel);
      return kinds;
    }
  } catch (const EFileError&) {
    // A file error thrown while opening counts the same as a file that did not open: no kinds at
    // all, not even the one from the message.
    return kinds;
  }
  kinds.push_back(ParseComponentKindLine(MessageText(kFirstKindMessage)));
  // The kind from the message already takes one place, so at most 24 lines of the file are read.
  while (static_cast<int>(kinds.size()) < kComponentKindsMax && !IsChannelEof(channel)) {
    TShortString line;
    // A failed read that still delivered text is kept as a line; only a failure with nothing read
    // ends the list.
    if (ReadChannelLine(channel, line, kKindLineMax, kKindLineMax) != kChannelOk && line.Empty()) break;
    kinds.push_back(ParseComponentKindLine(line.View()));
  }
  CloseFileChannel(channel);
  return kinds;
}

bool SelectComponentKind(std::string_view code) {
  const std::string given = LinkedCut(code, kComponentKindCodeLength);
  const std::vector<TComponentKind> kinds = LoadComponentKinds();
  // Both sides are at most 8 characters and the list's code is exactly 8, so this amounts to
  // equality: "WALL    " matches and the unpadded "WALL" does not. The first of two equal codes
  // wins, and when none matches the view state stays untouched.
  const auto found = std::find_if(kinds.begin(), kinds.end(),
                                  [&](const TComponentKind& k) { return given.starts_with(k.code); });
  if (found == kinds.end()) return false;
  const std::string current = LinkedTrimmed(found->code);
  TViewState& view = ViewState();
  view.SetCurrentLinkName(current);
  view.SetString(view_at::kCurrentLinkAlias, kLinkNameMax, found->shortName);
  TAttributeRecord link;
  const bool linked = FindKindAttribute(DrawingSettings().AttributeHead(), DrawingStore(), current, link);
  if (linked) {
    view.SetString(view_at::kCurrentLinkKey, kCurrentLinkTextMax, LinkedCut(link.art_name.View(), kItemKeyMax));
    view.SetString(view_at::kCurrentLinkTable, kCurrentLinkTextMax,
                   link.db_name.Str() + "." + link.db_extension.Str());
  } else {
    view.SetString(view_at::kCurrentLinkKey, kCurrentLinkTextMax, LinkedCut(MessageText(kNoItemMessage), 17));
    view.SetString(view_at::kCurrentLinkTable, kCurrentLinkTextMax, "");
  }
  if (linked && current == MessageText(kWallKindMessage)) {
    std::string flag;
    float thickness = 0;
    const std::string mark = MessageText(kFixedSizeMark);
    // The thickness is taken over only if the record's flag text contains the mark. An empty mark
    // is excluded because find would report it in any text. A linked 0.300 with the factor 1259.84
    // sets a spacing of 377.95; if a condition fails, the old spacing stays.
    if (GetDrawingAttributeText(link.addr, flag) && !mark.empty() && flag.find(mark) != std::string::npos &&
        GetLinkedWallThickness(link.addr, thickness)) {
      DrawingSettings().SetDoubleLineSpacing(thickness);
    }
  }
  // Called last, after the view state holds the new code, key and table.
  CataloguePort().ShowCurrentComponentInfo();
  return true;
}

std::string GetCurrentComponentKind() { return LinkedTrimmed(ViewState().CurrentLinkName().View()); }

TEntityAddress GetNamedAttributeInt(TEntityAddress chainHead, TRecordStore& store, std::string_view code) {
  TAttributeRecord record;
  // The empty code is refused here because FindKindAttribute would take it to mean the attribute
  // at chainHead itself.
  if (code.empty() || !FindKindAttribute(chainHead, store, code, record)) return NilAddress();
  return record.addr;
}

bool GetNamedAttributeText(TEntityAddress place, TRecordStore& store, std::string_view code, std::size_t maxLength,
                           std::string& value, std::string_view field) {
  value.clear();
  TAttributeRecord link;
  if (!FindKindAttribute(place, store, code, link)) return false;
  return GetLinkedRecordField(link, field, maxLength, value);
}

bool GetLinkedRecordField(const TAttributeRecord& link, std::string_view field, std::size_t maxLength,
                          std::string& value) {
  value.clear();
  if (link.typ != kAttrDatabaseLink) return false;
  TLinkedValueCache& cache = LinkedCache();
  const std::string table(link.db_name.View());
  const std::string key(link.art_name.View());
  const std::string fieldCut = LinkedCut(field, kCacheFieldMax);
  for (int i = 0; i < kLinkCacheEntries; ++i) {
    const TLinkCacheEntry& e = cache.entries[i];
    // An empty field marks an unused entry, so cleared entries cannot match.
    if (!e.field.empty() && e.table == table && e.field == fieldCut && cache.wholeKeys[i] == key) {
      ++cache.counts.hits;
      value = LinkedCut(e.value, maxLength);
      return true;
    }
  }
  std::string found;
  ++cache.counts.misses;
  // A failure is not cached: the next request for the same field resolves it again, and the ring
  // does not move.
  if (!ResolveLinkedField(link, key, field, found)) return false;
  // A ring without eviction order: a miss takes the entry after the one written last, and after
  // the hundredth the ring starts again at entry 1.
  if (!cache.started) {
    cache.started = true;
    cache.lastWritten = 1;
  } else {
    ++cache.lastWritten;
  }
  WriteCacheEntry(cache, cache.lastWritten, table, key, field, found);
  // Keeps lastWritten within 1 to 100, the numbers WriteCacheEntry can index. After a write to
  // entry 100 the next miss goes to entry 1 and overwrites it, however recently that entry was
  // read.
  if (cache.lastWritten > 99) cache.started = false;
  // The cache keeps up to 80 characters whatever the caller asked for, so a short request does not
  // shorten the answer to a later, longer one.
  value = LinkedCut(found, maxLength);
  return true;
}

float GetDefaultLengthSetting() {
  float factor = 0;
  if (ParseLinkedReal(MessageText(kLengthFactorMessage), factor)) return factor;
  // This fallback is about 1259.84, used when the message text is not a number.
  return static_cast<float>(100.0 * 10.0 / 0.79375);
}

// The empty code makes the attribute address itself the link; no chain is searched. The field's
// name is the text of the message, so it can differ between message sets.
bool ReadLinkedText(TEntityAddress attribute, TRecordStore& store, int fieldMessage, std::string& value) {
  return GetNamedAttributeText(attribute, store, {}, kCacheValueMax, value, MessageText(fieldMessage));
}

bool ReadLinkedReal(TEntityAddress attribute, TRecordStore& store, int fieldMessage, float& value) {
  std::string text;
  return ReadLinkedText(attribute, store, fieldMessage, text) && ParseLinkedReal(text, value);
}

// With a factor of 1259.84 a linked 0.30 gives 377.95. The output is left alone when the field is
// missing or not a number.
bool ReadLinkedLength(TEntityAddress attribute, int fieldMessage, float& value) {
  float x = 0;
  if (!ReadLinkedReal(attribute, DrawingStore(), fieldMessage, x)) return false;
  value = x * GetDefaultLengthSetting();
  return true;
}

// The length readers from here on differ only in the message that names their field; two of them
// may well name the same field.
bool GetLinkedWidth(TEntityAddress attribute, float& value) { return ReadLinkedLength(attribute, 5910, value); }
bool GetLinkedHeight(TEntityAddress attribute, float& value) { return ReadLinkedLength(attribute, 5911, value); }
bool GetComponentThickness(TEntityAddress attribute, float& value) { return ReadLinkedLength(attribute, 5958, value); }
bool GetLinkedWallThickness(TEntityAddress attribute, float& value) {
  return ReadLinkedLength(attribute, kWallThicknessField, value);
}
bool Width(TEntityAddress attribute, float& value) { return ReadLinkedLength(attribute, 6033, value); }
bool Depth(TEntityAddress attribute, float& value) { return ReadLinkedLength(attribute, 6041, value); }
bool GetDrawingAttributeText(TEntityAddress attribute, std::string& value) {
  return ReadLinkedText(attribute, DrawingStore(), kRecordFlagField, value);
}

// Openings are told apart by Kind and polylines by Typ. An opening of Kind 3, for example, gives
// message 2737. Message 0 stands for no name and is never looked up.
std::string GetElementKindText(const TEntityRecord& element) {
  int message = 0;
  if (element.type == TEntityType::wall) {
    message = 2396;
  } else if (element.type == TEntityType::wallOpen) {
    switch (element.Kind) {
      case 1:
      case 2: message = 2738; break;
      case 3: message = 2737; break;
      case 4: message = 2739; break;
      case 5:
      case 6: message = 2740; break;
      default: break;
    }
  } else if (element.type == TEntityType::polyline) {
    switch (element.Typ) {
      case 1: message = 2796; break;
      case 2: message = 5925; break;
      case 3: message = 6018; break;
      default: break;
    }
  }
  return message != 0 ? MessageText(message) : std::string();
}

// Clears the contents but not the ring position or the counts, so the next miss is written after
// the last entry used, not at entry 1.
void EmptyLinkedValueCache() {
  TLinkedValueCache& cache = LinkedCache();
  for (TLinkCacheEntry& e : cache.entries) e = TLinkCacheEntry{};
  for (std::string& k : cache.wholeKeys) k.clear();
}

const TLinkCacheEntry& LinkCacheEntry(int number) {
  // A number out of range is clamped, 0 to entry 1 and 500 to entry 100. The reference points into
  // the live cache, so a later write to that entry shows through it.
  return LinkedCache().entries[std::clamp(number, 1, kLinkCacheEntries) - 1];
}
int LinkCacheLastWritten() { return LinkedCache().lastWritten; }
TLinkCacheCounts& LinkCacheCounts() { return LinkedCache().counts; }

}  // namespace kv
