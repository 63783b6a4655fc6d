/*
 * Writes symbols, walls, wall dimensions, rooms and statics polylines as named DXF blocks, each
 * followed by an insert that places it. SymbolPass clears the list of written blocks and so has to
 * run before the entities are converted; it writes no block itself. A symbol's block is written at
 * its first insert on a layer, and later inserts on that layer only refer to it. The other kinds
 * get a new numbered block for each entity, placed at the origin because its geometry keeps its
 * drawing coordinates. The written list, the counters and the nesting depth live in one context
 * state that these functions share.
 */
#include "dxf/export/block_conversion.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "annotation/ports/catalogue.h"
#include "database/access/display_context.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_transform.h"
#include "database/records/path_chains.h"
#include "database/access/entity_access.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "display/pipeline/display_context.h"
#include "dxf/export/entity_conversion.h"
#include "dxf/export/export_font_height.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_state.h"
#include "dxf/export/line_type_export.h"
#include "dxf/export/text_conversion.h"
#include "dxf/export/writer_dll.h"
#include "dxf/mapping/font_files.h"
#include "dxf/mapping/mapping_tables.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "geometry/frames.h"
#include "platform/files/files.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace block_conversion {

// A symbol inside a symbol inside ... : deeper nesting than this is written as nothing.
constexpr int kBlockNestingLimit = 16;
// The window and section box of a wall dimension's run: 4 x 100^4 x 1259.8425 in every direction.
constexpr float kWallDimensionReach = static_cast<float>(4.0 * 1e8 * 1259.8425);
// A polyline carrying this attribute can become a room block; the attribute is also the link to
// the room's table record.
constexpr std::string_view kRoomLink = "DB@ROH_ROOM";
// Its presence alone makes a polyline a statics block, whatever its text.
constexpr std::string_view kStaticPosition = "MattePos";
// The message text is the stem of an attribute name: "1", "2" or "3" is appended to find the font
// of a room label.
constexpr std::int16_t kWindowsFontNameAttribute = Msg(6788);

// The order of written carries meaning: UniqueSymbolBlockName numbers a block by the entries in
// front of it, so entries may only be appended while an export runs.
struct TBlockState {
  std::vector<TWrittenBlock> written;
  TBlockCounters counters;
  int nesting = 0;
};
TBlockState& State() { return Ctx().State<TBlockState>(); }

// A divisor of zero or below counts as 1, so Len can divide without a check.
double Divisor() {
  const double d = DxfExportState().divisor;
  return d > 0 ? d : 1;
}
// Turns a drawing length into export units: with divisor 10, 250 becomes 25.
float Len(double v) { return static_cast<float>(v / Divisor()); }

// The common part of the entity's records, its strings kept here.
struct TRecordCommon {
  std::string layer;
  std::string lineType;
  TDxfOutCommon c;
  explicit TRecordCommon(const TEntityRecord& e) {
    layer = ExportLayerName(e.layer);
    lineType = LineTypeExportName(e.linetype);
    c.layer = layer;
    c.lineType = lineType;
    // The line type factor is scaled like a length, so dash patterns keep their proportion to the
    // geometry.
    c.lineTypeScale = Len(e.factor);
    c.colour = MappedExportColour(e.color);
  }
};

// An entity without attributes answers false before the chain is searched.
bool FindNamed(const TEntityRecord& e, std::string_view name, TAttributeRecord& a) {
  return !IsNilAddress(e.attrHead) && FindAttribute(e.attrHead, name, a);
}
// Two nil addresses count as the same layer, a nil and a real one do not; SameAddress is only
// asked when the first is real.
bool SameLayer(TEntityAddress a, TEntityAddress b) { return IsNilAddress(a) ? IsNilAddress(b) : SameAddress(a, b); }
bool IsTextKind(const TAttributeRecord& a) { return a.typ == kAttrString || a.typ == kAttrDynamicString; }

// An insert of the block at the origin: extrusion (0, 0, 1), scales 1, no rotation.
TDxfOutRecord InsertAtOrigin(const TEntityRecord& e, std::string_view block, bool attributesFollow) {
  TRecordCommon k(e);
  k.c.hasExtrusion = true;
  k.c.extrusion = {0, 0, 1};
  return DxfInsert(k.c, block, {0, 0, 0}, 1, 1, 1, 0, attributesFollow);
}

void MoveVectorOff() { DxfSetMoveVec(0, 0, 0); }
// Sets the vector again only when it is switched on both in its own record and in the export
// state; otherwise the zero from MoveVectorOff stays.
void MoveVectorBack() {
  const TDxfMoveVector& move = DxfMoveVector();
  if (move.on && DxfExportState().moveVector) DxfSetMoveVec(move.x, move.y, move.z);
}

// While a run vectorises for a block, the drawing's display-mode word reads 2.
class TDisplayModeTwo {
 public:
  TDisplayModeTwo() : saved_(DrawingSettings().Short(settings_at::kDimOutputMode)) {
    DrawingSettings().SetShort(settings_at::kDimOutputMode, 2);
  }
  // Restoring in the destructor puts the old word back on every way out of the scope.
  ~TDisplayModeTwo() { DrawingSettings().SetShort(settings_at::kDimOutputMode, saved_); }

 private:
  std::int16_t saved_;
};

// The value of a label template: the text between its first "|" and its first "}", cut before the
// first blank; "0" when there is none.
std::string LabelValue(std::string_view text) {
  // For "{F|12,50 m2}" the part after the bar is "12,50 m2}", the brace cuts it to "12,50 m2" and
  // the blank to "12,50". A blank right after the bar leaves nothing and gives "0".
  const std::size_t bar = text.find('|');
  if (bar == std::string_view::npos) return "0";
  std::string_view rest = text.substr(bar + 1);
  const std::size_t close = rest.find('}');
  if (close != std::string_view::npos) rest = rest.substr(0, close);
  const std::size_t blank = rest.find(' ');
  if (blank != std::string_view::npos) rest = rest.substr(0, blank);
  return rest.empty() ? "0" : std::string(rest);
}

// Accepts a decimal comma: "12,50" reads as 12.5. Text that does not start with a number gives 0.
double ParseValue(std::string_view text) {
  std::string s(text);
  std::replace(s.begin(), s.end(), ',', '.');
  double v = 0;
  return std::sscanf(s.c_str(), "%lf", &v) == 1 ? v : 0;
}

std::string RealText(double v) { return FloatToText(static_cast<float>(v)).Str(); }

// The room's record in its table: a database link (kind 7) names the table in the database folder
// and the key of the record. A name that is not a plain file name finds nothing.
struct TRoomRecord {
  // Set once the factor has been read. The two use texts may still be empty then, as their lookups
  // are not checked.
  bool found = false;
  std::string factor, useText, useCategory;
};
TRoomRecord ReadRoomRecord(const TAttributeRecord& link) {
  TRoomRecord out;
  if (link.typ != kAttrDatabaseLink || (link.art_type & 1) != 0) return out;
  std::string table = link.db_name.Str();
  if (table.empty() || table.find_first_of("/\\:") != std::string::npos || table == "." || table == "..") return out;
  if (!link.db_extension.Str().empty()) table += "." + link.db_extension.Str();
  const std::string path = GetPath(kRoomTablePathSlot) + table;
  const std::string key = link.art_name.Str();
  // The factor decides whether the record counts as found; any answer other than 0 ends the lookup
  // with found still false.
  if (TableLookupPort().ReadTableField(path, {}, 0, key, "FAKTOR", out.factor) != 0) return out;
  out.found = true;
  TableLookupPort().ReadTableField(path, {}, 0, key, "DIN277_TXT", out.useText);
  TableLookupPort().ReadTableField(path, {}, 0, key, "DIN277_KAT", out.useCategory);
  return out;
}

void SendAttribute(const TEntityRecord& e, std::string_view tag, std::int16_t kind, const TAttributeText& text,
                   std::string_view value) {
  DxfAddVxadEntity(MakeAttributeRecord(e, tag, kind, text, value));
}

// Each value is optional and skipped when its attribute is missing. The caller must have sent an
// insert that announces attributes.
void SendStaticAttributes(const TEntityRecord& e) {
  TAttributeRecord a;
  if (FindNamed(e, kStaticPosition, a)) SendAttribute(e, "A_MattePos", 2, AttributeTextOf(e, a), a.str.Str());
  if (FindNamed(e, "MatteMas", a)) SendAttribute(e, "A_MatteMas", 2, AttributeTextOf(e, a), a.str.Str());
  if (FindNamed(e, "MatteTyp", a)) SendAttribute(e, "MatteTyp", 1, AttributeTextOf(e, a), a.str.Str());
}

// Closes the attribute list of an insert sent with attributesFollow set; without it a reader would
// go on expecting attributes.
void SendSequenceEnd(const TEntityRecord& e) {
  TRecordCommon k(e);
  DxfAddVxadEntity(DxfSeqEnd(k.c));
}

}  // namespace block_conversion
}  // namespace

// Hands out the live list, not a copy: a change made through it alters the numbering of later
// block names.
std::vector<TWrittenBlock>& WrittenBlockList() { return block_conversion::State().written; }
TBlockCounters& BlockCounters() { return block_conversion::State().counters; }

// Reduces a symbol name to characters a block name may hold: the folder part goes, umlauts become
// plain letters and other characters an underscore. With the OEM code for ü, "LIB\Tür-2.SYM" gives
// "Tur-2_SYM". Different symbols can end with the same base; UniqueSymbolBlockName numbers them.
std::string SymbolBlockBaseName(std::string_view symbolName) {
  using namespace block_conversion;
  // The name is OEM (CP852): the umlauts by their codes there.
  constexpr unsigned char kAUmlaut = 0x8E, kOUmlaut = 0x99, kUUmlaut = 0x9A, kaUmlaut = 0x84, koUmlaut = 0x94,
                          kuUmlaut = 0x81;
  // The cut to 63 characters comes before the folder is removed, so a long folder part shortens
  // what is left of the name.
  std::string_view name = symbolName.substr(0, std::min<std::size_t>(symbolName.size(), 63));
  const std::size_t cut = name.find_last_of("/:\\");
  if (cut != std::string_view::npos) name = name.substr(cut + 1);
  std::string out;
  for (const char ch : name) {
    if (out.size() >= kBlockNameMax) break;
    const auto c = static_cast<unsigned char>(ch);
    // The test for c < 128 keeps the OEM codes away from isalnum, whose answer for them would
    // depend on the locale.
    if (c == '-' || c == '_' || (c < 128 && std::isalnum(c))) {
      out += ch;
    } else if (c == kAUmlaut) {
      out += 'A';
    } else if (c == kOUmlaut || c == koUmlaut) {
      out += 'o';
    } else if (c == kUUmlaut) {
      out += 'U';
    } else if (c == kaUmlaut) {
      out += 'a';
    } else if (c == kuUmlaut) {
      out += 'u';
    } else {
      out += '_';
    }
  }
  return out;
}

// Numbers symbols that share a base name by their place in the written list: the first keeps
// "DOOR", the second gets "DOOR1", the third "DOOR2". The same symbol on another layer counts as
// another block.
std::string UniqueSymbolBlockName(std::string_view symbolName, std::string_view baseName, TEntityAddress layer) {
  using namespace block_conversion;
  int count = 0;
  for (const TWrittenBlock& b : State().written) {
    // Counting stops at the symbol's own entry, so the name is the same before the entry is
    // appended, right after it and when further symbols have followed.
    if (SameSymbolName(b.symbolName, symbolName) && SameLayer(b.layer, layer)) break;
    if (SymbolBlockBaseName(b.symbolName) == baseName) ++count;
  }
  if (count == 0) return std::string(baseName);
  const std::string number = std::to_string(count);
  // The base gives way to the number: one that already has kBlockNameMax characters loses its last
  // two for the number 12.
  return std::string(baseName.substr(0, std::min<std::size_t>(baseName.size(), kBlockNameMax - number.size()))) +
         number;
}

// Writes the definition's members between block start and block end. The symbol's entry must
// already be in the written list, so that the name worked out here matches the one its inserts
// use.
void WriteSymbolBlock(const TSymbolDefRecord& definition, TEntityAddress layer) {
  using namespace block_conversion;
  if (FindWriterMarker(definition.attrHead) != 0) return;
  const std::string name =
      UniqueSymbolBlockName(definition.name.Str(), SymbolBlockBaseName(definition.name.Str()), layer);
  // Without an open block no member is sent and no block end is written.
  if (DxfCreateNewBlock(name) == -1) return;
  // Raised while the members go out, since a member can be a symbol insert that leads back into
  // ConvertSymbolInsertForWriter.
  ++State().nesting;
  TRecordStore& store = definition.store ? *definition.store : DrawingStore();
  TEntityRecord member;
  TEntityAddress at = definition.first;
  // The guard ends the walk even if the chain of members runs in a circle.
  for (std::int32_t guard = PathWalkLimit(store); !IsNilAddress(at) && guard > 0; --guard) {
    if (!ReadEntity(member, at)) break;
    at = member.next;
    // Members take the layer of the insert, not their own. This is why a symbol used on two layers
    // needs two blocks.
    member.layer = layer;
    SendEntity(member);
  }
  --State().nesting;
  DxfEndBlock();
}

// Sends one symbol insert, writing the block first if this symbol has none yet on the insert's
// layer. An insert whose definition cannot be found is left out silently.
void ConvertSymbolInsertForWriter(const TEntityRecord& insert) {
  using namespace block_conversion;
  if (State().nesting >= kBlockNestingLimit) return;
  TSymbolDefRecord definition;
  // The address kept in the insert is tried first; if it is nil or cannot be read, the definition
  // is looked up by the symbol's name.
  TEntityAddress address = insert.defAddr;
  if (IsNilAddress(address) || !ReadSymbolDef(definition, address)) {
    address = SymbolDefAddress(DrawingStore(), FirstSymbolDef(), insert.symname.Str());
    if (IsNilAddress(address) || !ReadSymbolDef(definition, address)) return;
  }
  // An imported ellipse or polyline kept as a symbol goes back as that entity alone.
  if (const int marker = FindWriterMarker(insert.attrHead); marker != 0) {
    // The marker is the type number of the entity expected. If the first member is of another
    // type, the insert goes on as an ordinary symbol.
    TEntityRecord member;
    if (!IsNilAddress(definition.first) && ReadEntity(member, definition.first) &&
        static_cast<int>(member.type) == marker) {
      // The member is stored in the symbol's own coordinates, so it needs the insert's placement,
      // and below also the insert's layer, line type, colour and hatching.
      TransformEntity(member, insert.modmat, false, false);
      member.layer = insert.layer;
      member.linetype = insert.linetype;
      member.color = insert.color;
      // Multiplied by the divisor to cancel the later division that TRecordCommon shows: with
      // divisor 10 the factor is 120, and 120 / 10 is 12 again.
      member.factor = static_cast<float>(12.0 * Divisor());
      member.hatched = insert.hatched;
      SendEntity(member);
      return;
    }
  }
  const std::string symbolName = definition.name.Str();
  const std::string base = SymbolBlockBaseName(symbolName);
  std::vector<TWrittenBlock>& written = State().written;
  const bool known = std::any_of(written.begin(), written.end(), [&](const TWrittenBlock& b) {
    return SameSymbolName(b.symbolName, symbolName) && SameLayer(b.layer, insert.layer);
  });
  if (!known) {
    // The entry goes in before the block is written. WriteSymbolBlock derives its name from it,
    // and a symbol that contains itself finds it and sends just an insert instead of starting its
    // block again.
    written.push_back({UniqueSymbolBlockName(symbolName, base, insert.layer), symbolName, insert.layer});
    WriteSymbolBlock(definition, insert.layer);
  }
  TVec3 normal{}, position{}, scales{};
  float angle = 0;
  DecomposePlacement(insert.modmat, normal, position, angle, scales);
  // A placement whose three scales are all zero still gets one usable scale.
  if (scales.x == 0 && scales.y == 0 && scales.z == 0) scales.z = 1;
  TRecordCommon k(insert);
  k.c.hasExtrusion = true;
  k.c.extrusion = {normal.x, normal.y, normal.z};
  // Gives the name stored above once more, because counting stops at this symbol's entry even if
  // nested symbols were appended meanwhile.
  const std::string block = UniqueSymbolBlockName(symbolName, base, insert.layer);
  DxfAddVxadEntity(
      DxfInsert(k.c, block, ToExportUnits(position), scales.x, scales.y, scales.z, angle, false));
}

// Resets the shape table, dimension styles and block list for a new export, then walks the symbol
// definitions to show progress. False means the user broke off.
bool SymbolPass() {
  using namespace block_conversion;
  TDxfExportState& state = DxfExportState();
  ResetShapeTable();
  state.dimensionBlocks = 0;
  state.dimStyles.clear();
  State().written.clear();
  // A stale shape source beside the target: the target's folder, its file name's first part.
  if (!state.target.empty()) {
    std::string stale = ShapeFilePath(state.target);
    // Only the last three characters are exchanged, so the extension is expected to have that
    // length.
    if (stale.size() >= 3) stale.replace(stale.size() - 3, 3, "shp");
    platform::DeleteFile(platform::OemToUtf8(stale));
  }
  ShowPromptMessage(Msg(kSymbolPassPrompt));
  // A first walk counts the definitions for the percentage. The limit of 1000000 ends it if the
  // chain runs in a circle, and the second walk stops at the same count.
  int total = 0;
  for (TEntityAddress at = FirstSymbolDef(); !IsNilAddress(at) && total < 1000000;) {
    TSymbolDefRecord d;
    if (!ReadSymbolDef(d, at)) break;
    ++total;
    at = d.next;
  }
  int done = 0;
  for (TEntityAddress at = FirstSymbolDef(); !IsNilAddress(at) && done < total;) {
    TSymbolDefRecord d;
    if (!ReadSymbolDef(d, at)) break;
    ++done;
    at = d.next;
    // Whole percent, rounded down: 1 of 3 shows 33. The loop condition keeps total above zero
    // here.
    SetInputLineText(MessageText(Msg(kSymbolPassProgress)) + std::to_string(done * 100 / total) + " " +
                     MessageText(Msg(957)));
    if (BreakPort().CheckBreak() == kBreakSkip) return false;
  }
  return true;
}

// Writes one wall as its own block "W" plus number. The move vector is off for both the block's
// lines and the insert, and comes back after them.
void WallBlockInsert(const TEntityRecord& wall) {
  using namespace block_conversion;
  MoveVectorOff();
  const std::int32_t n = ++State().counters.walls;
  const std::string block = "W" + std::to_string(n);
  if (DxfCreateNewBlock(block) != -1) {
    TDisplayModeTwo mode;
    // The walls' own view: parallel, their hatches as the view shows them; no current layer, so
    // the lines lie on "0".
    SendEntityVectorised(wall, "0", [](TDisplayContext& ctx) {
      // Only the hatching is taken from a freshly initialised context; the rest of ctx stays as
      // the vectorising run prepared it.
      TDisplayContext fresh;
      InitDisplayContext(fresh);
      ctx.hatching = fresh.hatching;
      ctx.projKind = 1;
    });
    DxfEndBlock();
  }
  DxfAddVxadEntity(InsertAtOrigin(wall, block, false));
  MoveVectorBack();
}

// Works like WallBlockInsert with its own counter and name, but leaves the move vector as it is.
void WallDimensionBlockInsert(const TEntityRecord& dimension) {
  using namespace block_conversion;
  const std::int32_t n = ++State().counters.wallDimensions;
  const std::string block = "WALLDIM" + std::to_string(n);
  if (DxfCreateNewBlock(block) != -1) {
    TDisplayModeTwo mode;
    SendEntityVectorised(dimension, {}, [](TDisplayContext& ctx) {
      const float w = kWallDimensionReach;
      // View window and section box become the same huge cube and culling is off, so that no part
      // of the dimension is cut away.
      ctx.viewMin = ctx.cutMin = TVec3{-w, -w, -w};
      ctx.viewMax = ctx.cutMax = TVec3{w, w, w};
      ctx.cullOutside = 0;
    });
    DxfEndBlock();
  }
  DxfAddVxadEntity(InsertAtOrigin(dimension, block, false));
}

// Wraps a room or statics polyline in a block. False means nothing was sent and the caller still
// has to send the polyline; after true it must not send it again.
bool SendRoomOrStaticForWriter(const TEntityRecord& polyline, const std::function<void()>& sendPolyline) {
  using namespace block_conversion;
  TAttributeRecord a;
  TBlockCounters& counters = State().counters;
  const bool room = counters.roomBlocks && FindNamed(polyline, kRoomLink, a);
  // The attribute record only receives the search result here; what counts is whether the
  // attribute exists.
  const bool statics = FindNamed(polyline, kStaticPosition, a);
  if (!room && !statics) return false;
  // A room with statics values is one block: the statics attributes follow the room's.
  std::string block;
  std::int32_t n = 0;
  if (room) {
    // Rooms and statics are counted apart, so "Room3" and "Statik1" can stand in one file.
    n = ++counters.rooms;
    block = "Room" + std::to_string(n);
  } else {
    n = ++counters.statics;
    block = "Statik" + std::to_string(n);
  }
  const bool open = DxfCreateNewBlock(block) != -1;
  // Called exactly once on either path: into the open block or, if none could be opened, straight
  // into the drawing.
  sendPolyline();
  if (!open) return true;  // the polyline went out as itself
  DxfEndBlock();
  if (room) {
    RoomInsertWithAttributes(polyline, block, n, statics);
  } else {
    StaticInsertWithAttributes(polyline, block);
  }
  return true;
}

void RoomInsertWithAttributes(const TEntityRecord& e, std::string_view blockName, std::int32_t number,
                              bool withStatics) {
  using namespace block_conversion;
  // This insert announces attributes, so all of them have to follow directly and the sequence end
  // has to come last.
  DxfAddVxadEntity(InsertAtOrigin(e, blockName, true));
  const std::string fontName = MessageText(kWindowsFontNameAttribute);
  // For facility management the area and perimeter go out as bare numbers, without the leading
  // words.
  const bool prefixes = !State().counters.facilityManagement;
  TAttributeRecord label;
  // Placement for the running number when the room has no first label; otherwise the first label's
  // placement replaces it.
  TAttributeText first{};
  first.at.widthFactor = 1;
  first.style = "ROMAN";
  if (FindNamed(e, "@RoomText1", label)) {
    TAttributeText t = AttributeTextOf(e, label);
    SetAttributeFont(t, e, label, fontName + "1");
    first = t;
    SendAttribute(e, "A_NAME1", 2, t, label.str.Str());
  }
  SendAttribute(e, "C_NUMBER_INDEX", 1, first, std::to_string(number));
  std::string area = "0";
  if (FindNamed(e, "@RoomText2", label)) {
    TAttributeText t = AttributeTextOf(e, label);
    SetAttributeFont(t, e, label, fontName + "2");
    // Kept without the prefix, because the net area is calculated from it further down. A room
    // without this label counts with "0".
    area = LabelValue(label.str.View());
    SendAttribute(e, "C_AREA_BRUTTO", 2, t, (prefixes ? MessageText(Msg(kAreaPrefixMessage)) : std::string()) + area);
  }
  if (FindNamed(e, "@RoomText3", label)) {
    TAttributeText t = AttributeTextOf(e, label);
    SetAttributeFont(t, e, label, fontName + "2");
    SendAttribute(e, "C_PERIMETER", 2, t,
                  (prefixes ? MessageText(Msg(kPerimeterPrefixMessage)) : std::string()) + LabelValue(label.str.View()));
  }
  if (FindNamed(e, "@RoomText4", label)) {
    TAttributeText t = AttributeTextOf(e, label);
    SetAttributeFont(t, e, label, fontName + "3");
    SendAttribute(e, "C_NUMBER", 2, t, label.str.Str());
    // The room's height is top minus base in export units: 2700 over base 0 with divisor 10 gives
    // 270.
    SendAttribute(e, "A_HEIGHT", 1, t, RealText(Len(double(e.hite) - e.base)));
    TAttributeRecord link;
    if (FindNamed(e, kRoomLink, link)) {
      const TRoomRecord record = ReadRoomRecord(link);
      if (record.found) {
        SendAttribute(e, "C_FACTOR", 1, t, record.factor);
        // Net area is gross area times factor: "12,50" and "0,8" give 10. Both texts may use a
        // decimal comma.
        SendAttribute(e, "C_AREA_NETTO", 1, t, RealText(ParseValue(area) * ParseValue(record.factor)));
        SendAttribute(e, "A_USE_KEY", 1, t, record.useText + record.useCategory);
      }
    }
  }
  if (withStatics) SendStaticAttributes(e);
  SendSequenceEnd(e);
}

void StaticInsertWithAttributes(const TEntityRecord& e, std::string_view blockName) {
  using namespace block_conversion;
  DxfAddVxadEntity(InsertAtOrigin(e, blockName, true));
  SendStaticAttributes(e);
  SendSequenceEnd(e);
}

// Builds the placement and style for an attribute from its own record. SetAttributeFont may
// afterwards replace height, width factor and style, so it has to be called second.
TAttributeText AttributeTextOf(const TEntityRecord& e, const TAttributeRecord& placement) {
  using namespace block_conversion;
  TAttributeText t;
  t.at.insertion = ToExportUnits(placement.positn);
  t.at.rotation = placement.txtang;
  t.at.slant = placement.txtslant;
  // A width factor of zero means that none was stored and counts as 1.
  float widthFactor = placement.txtaspect != 0 ? placement.txtaspect : 1.0f;
  std::string font = placement.typ == kAttrDynamicString ? placement.font.Str() : std::string();
  if (font.empty()) font = "ROMAN";
  t.at.height = Len(ExportTextHeight(font, false, {}, widthFactor, placement.txtsize));
  t.at.widthFactor = widthFactor;
  t.style = font;
  // The cast matters: toupper is undefined for the negative values a plain char can hold.
  for (char& c : t.style) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The thickness comes from the height of the entity that carries the attribute, not from the
  // text.
  t.thickness = Len(double(e.hite) - e.base);
  return t;
}

TDxfOutRecord MakeAttributeRecord(const TEntityRecord& e, std::string_view tag, std::int16_t kind,
                                  const TAttributeText& text, std::string_view value) {
  using namespace block_conversion;
  TRecordCommon k(e);
  k.c.thickness = text.thickness;
  // The placement is copied so that the style can be filled in without touching the caller's text.
  TDxfTextPlacement at = text.at;
  at.style = text.style;
  return DxfAttrib(k.c, at, ConvertTextForDxf(tag), ConvertTextForDxf(value), kind);
}

void SetAttributeFont(TAttributeText& text, const TEntityRecord& e, const TAttributeRecord& placement,
                      std::string_view fontAttributeName) {
  using namespace block_conversion;
  TAttributeRecord reference;
  // Without a usable font reference the text keeps what AttributeTextOf gave it. Two characters
  // are the least, as the first is dropped to get the face name.
  if (!FindNamed(e, fontAttributeName, reference) || !IsTextKind(reference) || reference.str.Length() < 2) return;
  const std::string face = reference.str.Str().substr(1);
  const std::string file = FontFileForFace(face);
  float widthFactor = placement.txtaspect != 0 ? placement.txtaspect : 1.0f;
  // The height is worked out anew from the stored text size, since it depends on the font file and
  // the earlier one was for another font.
  text.at.height = Len(ExportTextHeight(file, true, face, widthFactor, placement.txtsize));
  text.at.widthFactor = widthFactor;
  std::string style;
  LookupExportFont(file, style);
  // A missing style, or one too long for a name, falls back to "ROMAN".
  if (style.empty() || style.size() > kBlockNameMax) style = "ROMAN";
  // Removes the first extension that matches, so "arial.ttf" becomes "arial" and then "ARIAL".
  // This has to come before the change to capitals, because the list holds both spellings.
  for (const std::string_view ext : {".ttf", ".TTF", ".shx", ".SHX", ".fon", ".FON"}) {
    const std::size_t at = style.find(ext);
    if (at != std::string::npos) {
      style.erase(at, ext.size());
      break;
    }
  }
  for (char& c : style) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  text.style = style;
}

}  // namespace kv
