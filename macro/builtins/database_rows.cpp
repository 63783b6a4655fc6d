#include "macro/builtins/database_rows.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "database/drawing/database_links.h"
#include "database/regions/region_entities.h"
#include "foundation/text/short_string.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/builtins/ride32_dll.h"
#include "macro/ports/catalogue.h"
#include "macro/records/entity_image.h"
#include "macro/vm/vm_entity_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "platform/files/files.h"
#include "platform/text/codepages.h"

namespace kv {
namespace database_rows {
namespace {

struct TStringVar {
  std::int32_t at = 0;
  std::int16_t lower = 0;
  std::int16_t upper = 0;
};

bool PopStringVar(TStringVar& v) { return VmPopAddress(v.at) && VmPopInteger(v.lower) && VmPopInteger(v.upper); }

template <int N>
bool PopStringVars(TStringVar (&v)[N]) {
  for (int i = N - 1; i >= 0; --i) {
    if (!PopStringVar(v[i])) return false;
  }
  return true;
}

bool Outside() {
  VmError(kVmAddressMessage);
  return false;
}

bool ReadText(std::int32_t at, std::string& text) {
  TShortString s;
  if (!VmReadString(at, kShortStringMax, s)) return Outside();
  text.assign(s.View());
  return true;
}

// A string back into its variable, never past the variable's room nor the row's own maximum.
bool WriteText(std::int32_t at, std::string_view text, int max = kShortStringMax) {
  return VmWriteString(at, TShortString(text.substr(0, static_cast<std::size_t>(std::max(max, 0))))) || Outside();
}

bool WriteVar(const TStringVar& v, std::string_view text) {
  return WriteText(v.at, text, v.upper > 0 ? std::min<int>(v.upper, kShortStringMax) : kShortStringMax);
}

bool ReadInt(std::int32_t at, std::int16_t& v) { return VmReadInt16(at, v) || Outside(); }
bool WriteInt(std::int32_t at, int v) { return VmWriteInt16(at, static_cast<std::int16_t>(v)) || Outside(); }

// ---- the navigator ---------------------------------------------------------------------------

// B57 and B137: s1 the table, s2 the key (both back), va the record number (in and out), o1 the
// cancel flag, o2 the closing key; B137's s5 the picture column. s3, flags, vb, b and s4 are
// passed over.
template <bool Picture>
void CatalogueBrowse() {
  TStringVar s5;
  bool b2 = false;
  if (Picture && (!PopStringVar(s5) || !VmPopBoolean(b2))) return;
  std::int32_t o1 = 0, o2 = 0, va = 0, vb = 0;
  TStringVar s4, s[3];
  bool b = false;
  std::int16_t flags = 0;
  if (!VmPopAddress(o2) || !VmPopAddress(o1) || !PopStringVar(s4) || !VmPopBoolean(b) || !VmPopAddress(vb) ||
      !VmPopAddress(va) || !VmPopInteger(flags) || !PopStringVars(s)) {
    return;
  }
  TMacroTablePick pick;
  pick.kind = Picture ? TMacroPickKind::picture : TMacroPickKind::plain;
  std::int16_t recNo = 0;
  if (!ReadText(s[0].at, pick.table) || !ReadText(s[1].at, pick.key) || !ReadInt(va, recNo)) return;
  if (Picture && !ReadText(s5.at, pick.pictureColumn)) return;
  pick.recNo = static_cast<std::uint16_t>(recNo);
  const int result = MacroDatabasePort().PickFromTable(pick);
  if (!WriteVar(s[0], pick.table) || !WriteVar(s[1], pick.key) || !WriteInt(va, pick.recNo) ||
      !WriteInt(o1, pick.cancel) || !WriteInt(o2, pick.keyCode)) {
    return;
  }
  VmPushInteger(static_cast<std::int16_t>(result));
}

// B190: s1 the pen table, s2 the key, flags the colour scheme, va the record number, vb the pen
// number; o1 cancel, o2 the closing key; s3, b, vc and vd passed over.
void CatalogueBrowseFull() {
  std::int32_t vd = 0, vc = 0, o2 = 0, o1 = 0, vb = 0, va = 0;
  bool b = false;
  TStringVar s3, s[2];
  std::int16_t flags = 0;
  if (!VmPopAddress(vd) || !VmPopAddress(vc) || !VmPopAddress(o2) || !VmPopAddress(o1) || !VmPopBoolean(b) ||
      !PopStringVar(s3) || !VmPopAddress(vb) || !VmPopAddress(va) || !VmPopInteger(flags) || !PopStringVars(s)) {
    return;
  }
  TMacroTablePick pick;
  pick.kind = TMacroPickKind::pen;
  std::int16_t recNo = 0, pen = 0;
  if (!ReadText(s[0].at, pick.table) || !ReadText(s[1].at, pick.key) || !ReadInt(va, recNo) || !ReadInt(vb, pen)) {
    return;
  }
  pick.recNo = static_cast<std::uint16_t>(recNo);
  pick.colourScheme = flags;
  pick.penNumber = pen;
  const int result = MacroDatabasePort().PickFromTable(pick);
  if (!WriteVar(s[0], pick.table) || !WriteVar(s[1], pick.key) || !WriteInt(va, pick.recNo) ||
      !WriteInt(o1, pick.cancel) || !WriteInt(o2, pick.keyCode)) {
    return;
  }
  VmPushInteger(static_cast<std::int16_t>(result));
}

// ---- tables in text windows -------------------------------------------------------------------

// The Paradox browser's values, as the rows hand them over: strings and integers each in the
// browser's own order.
struct TBrowseCall {
  std::string table, keyField, view, keyText, startField;
  std::int16_t lastKey = 0, cursorRow = 0, recordNumber = 0;
  bool notEnter = true, dim = false;
  std::uint16_t capabilities = 0;
};

int RunBrowser(TBrowseCall& c) {
  return ParadoxTablesPort().BrowseParadoxTable(c.table, c.keyField, c.view, c.lastKey, c.notEnter, c.dim, c.keyText,
                                                c.cursorRow, c.recordNumber, c.startField, c.capabilities);
}

bool ReadByte(std::int32_t at, std::uint8_t& v) { return VmReadByte(at, v) || Outside(); }

// B90 (s1 table, s2 key field, na last key, s3 view string, nb not-Enter, nc cursor row, s4 key
// text, b dim, nd record number, ne capability word, s5 start field).
void TableBrowseEdit() {
  TStringVar s1, s2, s3, s4, s5;
  std::int32_t na = 0, nb = 0, nc = 0, bAt = 0, nd = 0, ne = 0;
  if (!PopStringVar(s5) || !VmPopAddress(ne) || !VmPopAddress(nd) || !VmPopAddress(bAt) || !PopStringVar(s4) ||
      !VmPopAddress(nc) || !VmPopAddress(nb) || !PopStringVar(s3) || !VmPopAddress(na) || !PopStringVar(s2) ||
      !PopStringVar(s1)) {
    return;
  }
  TBrowseCall c;
  std::uint8_t dim = 0;
  std::int16_t caps = 0;
  if (!ReadText(s1.at, c.table) || !ReadText(s2.at, c.keyField) || !ReadText(s3.at, c.view) ||
      !ReadText(s4.at, c.keyText) || !ReadText(s5.at, c.startField) || !ReadInt(nc, c.cursorRow) ||
      !ReadByte(bAt, dim) || !ReadInt(nd, c.recordNumber) || !ReadInt(ne, caps)) {
    return;
  }
  c.dim = dim != 0;
  c.capabilities = static_cast<std::uint16_t>(caps);
  const int result = RunBrowser(c);
  if (!WriteVar(s1, c.table) || !WriteInt(na, c.lastKey) || !WriteInt(nb, c.notEnter ? 1 : 0) ||
      !WriteInt(nc, c.cursorRow) || !WriteVar(s4, c.keyText) || !WriteInt(nd, c.recordNumber)) {
    return;
  }
  VmPushInteger(static_cast<std::int16_t>(result));
}

// What the fixed rows let the user do: B91 only looks, B110 also inserts, deletes and edits, B111
// picks a record with Enter.
constexpr std::uint16_t kBrowseOnly = kParadoxRecordKeys | kParadoxColumnKeys | kParadoxSearch | kParadoxEscEnds;
constexpr std::uint16_t kBrowseAndEdit = kBrowseOnly | kParadoxCanInsert | kParadoxCanDelete | kParadoxCanEdit;
constexpr std::uint16_t kBrowseToSelect = kParadoxRecordKeys | kParadoxEscEnds;

// B91 and B110 (s1 table, s2 key field, n record number, s3 view string, s4 key text, s5 start field).
template <std::uint16_t Capabilities>
void TableBrowse() {
  TStringVar s1, s2, s3, s4, s5;
  std::int32_t n = 0;
  if (!PopStringVar(s5) || !PopStringVar(s4) || !PopStringVar(s3) || !VmPopAddress(n) || !PopStringVar(s2) ||
      !PopStringVar(s1)) {
    return;
  }
  TBrowseCall c;
  c.capabilities = Capabilities;
  if (!ReadText(s1.at, c.table) || !ReadText(s2.at, c.keyField) || !ReadInt(n, c.recordNumber) ||
      !ReadText(s3.at, c.view) || !ReadText(s4.at, c.keyText) || !ReadText(s5.at, c.startField)) {
    return;
  }
  const int result = RunBrowser(c);
  if (!WriteVar(s1, c.table) || !WriteInt(n, c.recordNumber) || !WriteVar(s4, c.keyText)) return;
  VmPushInteger(static_cast<std::int16_t>(result));
}

// B111 (s1 table, na last key, nb not-Enter, nc cursor row, s2 key text, nd record number) -> true
// when a record was taken with Enter. The key text is that of the table's first field.
void TableSelect() {
  TStringVar s1, s2;
  std::int32_t na = 0, nb = 0, nc = 0, nd = 0;
  if (!VmPopAddress(nd) || !PopStringVar(s2) || !VmPopAddress(nc) || !VmPopAddress(nb) || !VmPopAddress(na) ||
      !PopStringVar(s1)) {
    return;
  }
  TBrowseCall c;
  c.capabilities = kBrowseToSelect;
  if (!ReadText(s1.at, c.table) || !ReadInt(nc, c.cursorRow) || !ReadText(s2.at, c.keyText) ||
      !ReadInt(nd, c.recordNumber)) {
    return;
  }
  const int result = RunBrowser(c);
  if (!WriteVar(s1, c.table) || !WriteInt(na, c.lastKey) || !WriteInt(nb, c.notEnter ? 1 : 0) ||
      !WriteInt(nc, c.cursorRow) || !WriteVar(s2, c.keyText) || !WriteInt(nd, c.recordNumber)) {
    return;
  }
  VmPushBoolean(result == 0 && !c.notEnter);
}

// ---- tables ----------------------------------------------------------------------------------

// B58, B59 (table, keyField, recNo, keyValue, field, value) and B185 without the field.
enum class TFieldRow : std::uint8_t { read, write, readFirst };

template <TFieldRow Kind>
void FieldValue() {
  TStringVar value, field, keyValue, head[2];
  std::int16_t recNo = 0;
  if (!PopStringVar(value)) return;
  if (Kind != TFieldRow::readFirst && !PopStringVar(field)) return;
  if (!PopStringVar(keyValue) || !VmPopInteger(recNo) || !PopStringVars(head)) return;
  std::string table, keyField, key, name, text;
  if (!ReadText(head[0].at, table) || !ReadText(head[1].at, keyField) || !ReadText(keyValue.at, key) ||
      (Kind != TFieldRow::readFirst && !ReadText(field.at, name)) || !ReadText(value.at, text)) {
    return;
  }
  TMacroDatabasePort& db = MacroDatabasePort();
  int result = 0;
  switch (Kind) {
    case TFieldRow::read: result = db.ReadDbfFieldValue(table, keyField, recNo, key, name, text); break;
    case TFieldRow::readFirst: result = db.ReadDbfFieldByKey(table, keyField, recNo, key, text); break;
    case TFieldRow::write: result = db.WriteDbfFieldValue(table, keyField, recNo, key, name, text); break;
  }
  // Every string goes back; the value as the table left it (unchanged when nothing was read).
  if (!WriteVar(head[0], table) || !WriteVar(head[1], keyField) || !WriteVar(keyValue, key) ||
      (Kind != TFieldRow::readFirst && !WriteVar(field, name)) || !WriteVar(value, text)) {
    return;
  }
  VmPushInteger(static_cast<std::int16_t>(result));
}

// B95 (table, field, type, var fieldNo).
void DbfQuery() {
  std::int32_t fieldNoAt = 0;
  TStringVar s[3];
  if (!VmPopAddress(fieldNoAt) || !PopStringVars(s)) return;
  std::string table, field, type;
  std::int16_t fieldNo = 0;
  if (!ReadText(s[0].at, table) || !ReadText(s[1].at, field) || !ReadText(s[2].at, type) || !ReadInt(fieldNoAt, fieldNo)) {
    return;
  }
  int number = fieldNo;
  const int result = MacroDatabasePort().QueryDbfTable(table, field, type, number);
  if (WriteVar(s[2], type) && WriteInt(fieldNoAt, number)) VmPushInteger(static_cast<std::int16_t>(result));
}

// B97 (table, var index, var count, var size, var kind, type, name) -> bool.
void DbfFieldInfo() {
  TStringVar table, type, name;
  std::int32_t at[4];
  if (!PopStringVar(name) || !PopStringVar(type)) return;
  for (int i = 3; i >= 0; --i) {
    if (!VmPopAddress(at[i])) return;
  }
  if (!PopStringVar(table)) return;
  std::string t, typeText, nameText;
  std::int16_t index = 0;
  if (!ReadText(table.at, t) || !ReadInt(at[0], index)) return;
  int count = 0, size = 0, kind = 0;
  const bool found = MacroDatabasePort().GetDbfFieldInfo(t, index, count, size, kind, typeText, nameText);
  if (!WriteInt(at[1], count)) return;
  if (found && (!WriteInt(at[2], size) || !WriteInt(at[3], kind) || !WriteVar(type, typeText) || !WriteVar(name, nameText))) {
    return;
  }
  VmPushBoolean(found);
}

// B98 (file, var fieldCount).
void DbfRewriteHeader() {
  std::int32_t countAt = 0;
  TStringVar file;
  if (!VmPopAddress(countAt) || !PopStringVar(file)) return;
  std::string name;
  std::int16_t count = 0;
  if (!ReadText(file.at, name) || !ReadInt(countAt, count)) return;
  const int result = MacroDatabasePort().RewriteDbfHeader(name, count);
  if (WriteVar(file, name)) VmPushInteger(static_cast<std::int16_t>(result));
}

// B99 (file, var index, name, type, var length, var decimals).
void DbfPatchFieldDef() {
  std::int32_t decimalsAt = 0, lengthAt = 0, indexAt = 0;
  TStringVar file, name, type;
  if (!VmPopAddress(decimalsAt) || !VmPopAddress(lengthAt) || !PopStringVar(type) || !PopStringVar(name) ||
      !VmPopAddress(indexAt) || !PopStringVar(file)) {
    return;
  }
  std::string fileName, fieldName, typeText;
  std::int16_t index = 0, length = 0, decimals = 0;
  if (!ReadText(file.at, fileName) || !ReadText(name.at, fieldName) || !ReadText(type.at, typeText) ||
      !ReadInt(indexAt, index) || !ReadInt(lengthAt, length) || !ReadInt(decimalsAt, decimals)) {
    return;
  }
  const int result = MacroDatabasePort().PatchDbfFieldDef(fileName, index, fieldName, typeText, length, decimals);
  if (WriteVar(file, fileName)) VmPushInteger(static_cast<std::int16_t>(result));
}

// B179 (table, keyField, var recNo, keyValue, var spare).
void DbfDeleteRecord() {
  std::int32_t spareAt = 0, recNoAt = 0;
  TStringVar table, keyField, keyValue;
  if (!VmPopAddress(spareAt) || !PopStringVar(keyValue) || !VmPopAddress(recNoAt) || !PopStringVar(keyField) ||
      !PopStringVar(table)) {
    return;
  }
  std::string t, field, key;
  std::int16_t recNo = 0;
  if (!ReadText(table.at, t) || !ReadText(keyField.at, field) || !ReadText(keyValue.at, key) || !ReadInt(recNoAt, recNo)) {
    return;
  }
  const int result = MacroDatabasePort().DeleteDbfRecord(t, field, recNo, key);
  if (WriteVar(keyField, field)) VmPushInteger(static_cast<std::int16_t>(result));
}

void DbIsAvailable() { VmPushBoolean(true); }
void DbReset() { MacroDatabasePort().ResetCatalogueCache(); }

// ---- database links --------------------------------------------------------------------------

constexpr int kLinkNameMax = 8;

std::string LinkName(std::string_view name) { return std::string(name.substr(0, kLinkNameMax)); }

// C140 (name, out s1, out s2, out text, out n, current) -> bool.
void DbLinkReadDrawing() {
  bool current = false;
  std::int32_t nameAt = 0, s1 = 0, s2 = 0, textAt = 0, nAt = 0;
  if (!VmPopBoolean(current) || !VmPopAddress(nAt) || !VmPopAddress(textAt) || !VmPopAddress(s2) || !VmPopAddress(s1) ||
      !VmPopAddress(nameAt)) {
    return;
  }
  std::string name;
  if (!ReadText(nameAt, name)) return;
  TDbLink link;
  const bool found = ReadDrawingDbLink(LinkName(name), current, link);
  if (found && (!WriteText(s1, link.table.View(), kLinkNameMax) || !WriteText(s2, link.extension.View(), kLinkNameMax) ||
                !WriteText(textAt, link.key.View()) || !WriteInt(nAt, link.type))) {
    return;
  }
  VmPushBoolean(found);
}

bool ReadLink(std::int32_t s1, std::int32_t s2, std::int32_t textAt, std::int16_t n, TDbLink& link) {
  std::string table, extension, text;
  if (!ReadText(s1, table) || !ReadText(s2, extension) || !ReadText(textAt, text)) return false;
  link.table = TShortString(std::string_view(table).substr(0, kLinkNameMax));
  link.extension = TShortString(std::string_view(extension).substr(0, kLinkNameMax));
  link.key = TShortString(text);
  link.type = static_cast<std::uint8_t>(n);
  return true;
}

// C141 (name, s1, s2, text, n, current) -> bool.
void DbLinkWriteDrawing() {
  bool current = false;
  std::int16_t n = 0;
  std::int32_t nameAt = 0, s1 = 0, s2 = 0, textAt = 0;
  if (!VmPopBoolean(current) || !VmPopInteger(n) || !VmPopAddress(textAt) || !VmPopAddress(s2) || !VmPopAddress(s1) ||
      !VmPopAddress(nameAt)) {
    return;
  }
  std::string name;
  TDbLink link;
  if (!ReadText(nameAt, name) || !ReadLink(s1, s2, textAt, n, link)) return;
  VmPushBoolean(WriteDrawingDbLink(LinkName(name), link, current));
}

// The entity of a record image: one of the drawing's (writable when it is to change), read from
// the store. False, nothing touched, for any other.
bool TakeLinkEntity(std::int32_t at, bool forWriting, TEntityRecord& stored, bool& outside) {
  TEntityImageBytes bytes;
  outside = !VmReadMemory(bytes, at, kEntityImageSize);
  if (outside) return Outside();
  TEntityRecord image;
  if (!DecodeEntityImage(bytes, image)) return false;
  return forWriting ? VmIsWritableEntity(image.addr, stored) : VmIsDrawingEntity(image.addr, stored);
}

bool PutLinkEntity(std::int32_t at, const TEntityRecord& record) {
  TEntityImageBytes bytes;
  EncodeEntityImage(record, bytes);
  return VmWriteMemory(bytes, at, kEntityImageSize) || Outside();
}

// C142 (e, out s1, out s2, name, out text, out n) -> bool; the text from ANSI to OEM.
void DbLinkReadEntity() {
  std::int32_t nAt = 0, textAt = 0, nameAt = 0, s2 = 0, s1 = 0, eAt = 0;
  if (!VmPopAddress(nAt) || !VmPopAddress(textAt) || !VmPopAddress(nameAt) || !VmPopAddress(s2) || !VmPopAddress(s1) ||
      !VmPopAddress(eAt)) {
    return;
  }
  std::string name;
  if (!ReadText(nameAt, name)) return;
  TEntityRecord entity;
  bool outside = false;
  TDbLink link;
  const bool found = TakeLinkEntity(eAt, false, entity, outside) && ReadEntityDbLink(entity, link, LinkName(name));
  if (outside) return;
  if (found && (!WriteText(s1, link.table.View(), kLinkNameMax) || !WriteText(s2, link.extension.View(), kLinkNameMax) ||
                !WriteText(textAt, platform::AnsiToOem(link.key.View())) || !WriteInt(nAt, link.type))) {
    return;
  }
  VmPushBoolean(found);
}

// C143 (e, name, s1, s2, text, n) -> bool; the record back with its new attribute chain.
void DbLinkWriteEntity() {
  std::int16_t n = 0;
  std::int32_t textAt = 0, s2 = 0, s1 = 0, nameAt = 0, eAt = 0;
  if (!VmPopInteger(n) || !VmPopAddress(textAt) || !VmPopAddress(s2) || !VmPopAddress(s1) || !VmPopAddress(nameAt) ||
      !VmPopAddress(eAt)) {
    return;
  }
  std::string name;
  TDbLink link;
  if (!ReadText(nameAt, name) || !ReadLink(s1, s2, textAt, n, link)) return;
  TEntityRecord entity;
  bool outside = false;
  const bool done = TakeLinkEntity(eAt, true, entity, outside) && WriteEntityDbLink(entity, link, LinkName(name));
  if (outside || (done && !PutLinkEntity(eAt, entity))) return;
  VmPushBoolean(done);
}

// C144 (e, name) -> bool; the entity stored with its chain's new ends.
void DbLinkDeleteEntity() {
  std::int32_t nameAt = 0, eAt = 0;
  if (!VmPopAddress(nameAt) || !VmPopAddress(eAt)) return;
  std::string name;
  if (!ReadText(nameAt, name)) return;
  TEntityRecord entity;
  bool outside = false;
  const bool done = TakeLinkEntity(eAt, true, entity, outside) && DeleteEntityDbLink(entity, LinkName(name)) &&
                    UpdateEntityInPlace(entity);
  if (outside || (done && !PutLinkEntity(eAt, entity))) return;
  VmPushBoolean(done);
}

// ---- dBase files through the record library ------------------------------------------------

// The file name as the library takes it: the system path of the OEM name.
bool LibraryPath(const TStringVar& file, std::string& path) {
  std::string name;
  if (!ReadText(file.at, name)) return false;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (platform::ResolvePath(name, path) != 0) path.clear();
  return true;
}

// B245 (file, mode) -> a handle.
void DbfOpen() {
  std::int16_t mode = 0;
  TStringVar file;
  std::string path;
  if (!VmPopInteger(mode) || !PopStringVar(file) || !LibraryPath(file, path)) return;
  TRide32Dll& dll = Ride32();
  VmPushInteger(static_cast<std::int16_t>(
      TDllCase::CallEntry(dll.Kvxbase_Open, ride32::kRide32Failed, path.c_str(), static_cast<std::int32_t>(mode))));
}

// B246 (var def, file, mode, flag); the definition back as the library left it.
void DbfCreate() {
  bool flag = false;
  std::int16_t mode = 0;
  TStringVar file;
  std::int32_t defAt = 0;
  if (!VmPopBoolean(flag) || !VmPopInteger(mode) || !PopStringVar(file) || !VmPopAddress(defAt)) return;
  std::string path;
  ride32::TDbfTableDef def;
  if (!VmReadMemory(def.bytes, defAt, ride32::kDbfTableDefSize)) {
    Outside();
    return;
  }
  if (!LibraryPath(file, path)) return;
  TRide32Dll& dll = Ride32();
  const std::int32_t result = TDllCase::CallEntry(dll.Kvxbase_Create, ride32::kRide32Failed, path.c_str(),
                                                  static_cast<std::int32_t>(mode), &def, flag ? 1 : 0);
  if (!VmWriteMemory(def.bytes, defAt, ride32::kDbfTableDefSize)) {
    Outside();
    return;
  }
  VmPushInteger(static_cast<std::int16_t>(result));
}

// B247 (var record, handle): the value block is built from the row's own copy of the record, so
// the library never reaches into the macro's memory.
void DbfAppend() {
  std::int16_t handle = 0;
  std::int32_t recordAt = 0;
  if (!VmPopInteger(handle) || !VmPopAddress(recordAt)) return;
  ride32::TDbfRecord record;
  if (!VmReadMemory(record.bytes, recordAt, ride32::kDbfRecordSize)) {
    Outside();
    return;
  }
  const std::uint8_t* r = record.bytes;
  const auto kind = static_cast<std::int16_t>(r[ride32::kDbfRecordKindAt] | r[ride32::kDbfRecordKindAt + 1] << 8);
  const auto number = static_cast<std::int16_t>(r[ride32::kDbfRecordNumberAt] | r[ride32::kDbfRecordNumberAt + 1] << 8);
  ride32::TRide32ValueBlock block{};
  const int length = std::min<int>(r[ride32::kDbfRecordTextAt], ride32::kDbfRecordTextMax);
  block.text[0] = static_cast<std::uint8_t>(length);
  std::copy_n(r + ride32::kDbfRecordTextAt + 1, length, block.text + 1);
  block.values = kind >= 1 && kind <= 12 ? r + ride32::kDbfRecordValueAt : nullptr;
  TRide32Dll& dll = Ride32();
  const std::int32_t result = TDllCase::CallEntry(dll.Kvxbase_AppendRecord, ride32::kRide32Failed,
                                                  static_cast<std::int32_t>(handle), static_cast<std::int32_t>(number),
                                                  static_cast<const ride32::TRide32ValueBlock*>(&block));
  if (!VmWriteMemory(record.bytes, recordAt, ride32::kDbfRecordSize)) {
    Outside();
    return;
  }
  VmPushInteger(static_cast<std::int16_t>(std::clamp<std::int32_t>(result, INT16_MIN, INT16_MAX)));
}

// B248 (handle, mode).
void DbfClose() {
  std::int16_t handle = 0, mode = 0;
  if (!VmPopInteger(mode) || !VmPopInteger(handle)) return;
  TRide32Dll& dll = Ride32();
  VmPushInteger(static_cast<std::int16_t>(TDllCase::CallEntry(dll.Kvxbase_Close, ride32::kRide32Failed,
                                                              static_cast<std::int32_t>(handle),
                                                              static_cast<std::int32_t>(mode))));
}

struct TDatabaseRow {
  TBuiltinTable table;
  int row;
  TBuiltinProc proc;
  const char* signature;
};

const TDatabaseRow kDatabaseRows[] = {
    {TBuiltinTable::b, 57, CatalogueBrowse<false>, "sssillbsll>i"},
    {TBuiltinTable::b, 137, CatalogueBrowse<true>, "sssillbsllbs>i"},
    {TBuiltinTable::b, 190, CatalogueBrowseFull, "ssillsbllll>i"},
    {TBuiltinTable::b, 58, FieldValue<TFieldRow::read>, "ssisss>i"},
    {TBuiltinTable::b, 185, FieldValue<TFieldRow::readFirst>, "ssiss>i"},
    {TBuiltinTable::b, 59, FieldValue<TFieldRow::write>, "ssisss>i"},
    {TBuiltinTable::b, 95, DbfQuery, "sssl>i"},
    {TBuiltinTable::b, 97, DbfFieldInfo, "sllllss>b"},
    {TBuiltinTable::b, 98, DbfRewriteHeader, "sl>i"},
    {TBuiltinTable::b, 99, DbfPatchFieldDef, "slssll>i"},
    {TBuiltinTable::b, 179, DbfDeleteRecord, "sslsl>i"},
    {TBuiltinTable::b, 159, DbIsAvailable, ">b"},
    {TBuiltinTable::b, 160, DbReset, ""},
    {TBuiltinTable::b, 245, DbfOpen, "si>i"},
    {TBuiltinTable::b, 246, DbfCreate, "lsib>i"},
    {TBuiltinTable::b, 247, DbfAppend, "li>i"},
    {TBuiltinTable::b, 248, DbfClose, "ii>i"},
    {TBuiltinTable::b, 90, TableBrowseEdit, "sslsllsllls>i"},
    {TBuiltinTable::b, 91, TableBrowse<kBrowseOnly>, "sslsss>i"},
    {TBuiltinTable::b, 110, TableBrowse<kBrowseAndEdit>, "sslsss>i"},
    {TBuiltinTable::b, 111, TableSelect, "slllsl>b"},
    {TBuiltinTable::c, 140, DbLinkReadDrawing, "lllllb>b"},
    {TBuiltinTable::c, 141, DbLinkWriteDrawing, "llllib>b"},
    {TBuiltinTable::c, 142, DbLinkReadEntity, "llllll>b"},
    {TBuiltinTable::c, 143, DbLinkWriteEntity, "llllli>b"},
    {TBuiltinTable::c, 144, DbLinkDeleteEntity, "ll>b"},
};

}  // namespace
}  // namespace database_rows

void RegisterDatabaseRows() {
  for (const database_rows::TDatabaseRow& r : database_rows::kDatabaseRows) {
    RegisterBuiltin(r.table, r.row, r.proc, r.signature);
  }
}

}  // namespace kv
