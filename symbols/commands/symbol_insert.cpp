/*
 * Stores the insertion settings as a small binary payload in the drawing and places symbols with
 * them. InsertSymbol reads the settings, lets SymbolPlacementMatrix build the matrix and then
 * either adds one insert carrying it or calls InsertExplode, which copies the definition's members
 * one by one through InsertPlaceMember. New entities are added first, then journalled and drawn.
 * Scales are mended when the settings are read, not when they are written. For renaming,
 * ReplaceInserts gathers the addresses before RenameInsert changes the first record.
 */
#include "symbols/commands/symbol_insert.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/records/entity_transform.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_walks.h"
#include "database/undo/entity_journal.h"
#include "foundation/core/bit_sets.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/matrices.h"

namespace kv {

namespace {
namespace symbol_insert {

// Six floats take 24 bytes, the five switches 5, the name's length 1 and its characters 8: 24 + 5
// + 1 + 8 = 38. A changed layout needs a new kSymbolInsertSettingsVersion, or stored payloads
// would be read at the wrong offsets.
constexpr std::size_t kInsertPayloadSize = 38;
using InsertTPayload = std::array<std::uint8_t, kInsertPayloadSize>;
constexpr int kInsertLastNameMax = 8;
constexpr std::int16_t kInsertDrawingFull = Msg(5041);
constexpr std::int16_t kInsertNumberedGroup = 100;

InsertTPayload InsertEncode(const TSymbolInsertSettings& s) {
  InsertTPayload p{};
  const float reals[6] = {s.xScale, s.yScale, s.zScale, s.lineTypeScale, s.angle, s.height};
  for (int i = 0; i < 6; ++i) std::memcpy(&p[4 * i], &reals[i], 4);
  p[24] = s.angleByPointing;
  p[25] = s.explode;
  p[26] = s.translateColours;
  p[27] = s.collectSelections;
  p[28] = s.saveIntoListFolder;
  const int n = s.lastName.len < kInsertLastNameMax ? s.lastName.len : kInsertLastNameMax;
  p[29] = static_cast<std::uint8_t>(n);
  std::memcpy(&p[30], s.lastName.ch, static_cast<std::size_t>(n));
  return p;
}

// A stored scale keeps its sign: the library insertion mirrors a symbol by a negative one. Only
// what would collapse or blow up the symbol (no number, nearly zero, beyond the limit) is mended.
float StoredSymbolScale(float v) {
  // A stored 0 or NaN becomes 1, -1.5 stays, and -20000 becomes -9999.
  if (!std::isfinite(v) || std::fabs(v) <= 1e-6f) return 1.0f;
  if (std::fabs(v) > kSymbolScaleMax) return v < 0 ? -kSymbolScaleMax : kSymbolScaleMax;
  return v;
}

TSymbolInsertSettings InsertDecode(const InsertTPayload& p) {
  TSymbolInsertSettings s;
  float reals[6];
  for (int i = 0; i < 6; ++i) std::memcpy(&reals[i], &p[4 * i], 4);
  s.xScale = StoredSymbolScale(reals[0]);
  s.yScale = StoredSymbolScale(reals[1]);
  s.zScale = StoredSymbolScale(reals[2]);
  s.lineTypeScale = std::isfinite(reals[3]) ? reals[3] : 1.0f;
  s.angle = std::isfinite(reals[4]) ? reals[4] : 0.0f;
  s.height = std::isfinite(reals[5]) ? reals[5] : 0.0f;
  s.angleByPointing = p[24] != 0;
  s.explode = p[25] != 0;
  s.translateColours = p[26] != 0;
  s.collectSelections = p[27] != 0;
  s.saveIntoListFolder = p[28] != 0;
  // The length byte can hold up to 255, but the payload ends 8 characters after it, so the clamp
  // keeps the view inside the array.
  const int n = p[29] < kInsertLastNameMax ? p[29] : kInsertLastNameMax;
  AssignShortString(s.lastName, kInsertLastNameMax, std::string_view(reinterpret_cast<const char*>(&p[30]), n));
  return s;
}

// A member copied, transformed and placed; false when the copy did not fit.
bool InsertPlaceMember(const TEntityRecord& member, const TMat4& m, float lineTypeScale, std::int32_t& lastNumber,
                 std::vector<TEntityAddress>& made) {
  TEntityRecord copy;
  if (!AddEntityWithChildren(member, copy, true, true)) return false;
  // Noted before the transformation, so that a copy whose TransformEntity fails is among those
  // InsertTakeBack deletes.
  made.push_back(copy.addr);
  copy.factor *= lineTypeScale;
  const std::uint16_t autoSet = DrawingSettings().AutoSelection();
  if (autoSet != 0 && TestBit16(autoSet, SingleBitIndex16(autoSet))) {
    AddToSelectionSet(SingleBitIndex16(autoSet), copy);
  }
  if (!TransformEntity(copy, m, true, true)) return false;
  // Read back after the transformation, so that an update below does not write an outdated record
  // over the stored one.
  ReadEntity(copy, copy.addr);
  // lastNumber belongs to InsertExplode and is shared by the members of one explode, so it must
  // not be reset here. Copies of other members get index 0 instead of keeping the member's own.
  if (member.user0 == kInsertNumberedGroup) {
    RenumberCopiedEntity(member, copy, lastNumber);
  } else if (copy.index != 0) {
    copy.index = 0;
    UpdateEntity(copy);
  }
  return true;
}

// The copies of a failed explode taken back, newest first.
void InsertTakeBack(const std::vector<TEntityAddress>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    TEntityRecord copy;
    if (ReadEntity(copy, *it)) DeleteEntity(copy);
  }
}

std::int16_t InsertExplode(const TSymbolDefRecord& def, const TMat4& m, float lineTypeScale) {
  TRecordStore& store = def.store != nullptr ? *def.store : DrawingStore();
  std::vector<TEntityAddress> made;
  std::int32_t lastNumber = 0;
  // The walk ends at a nil address or after def.last; the step limit ends it even when the next
  // links form a ring.
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = def.first;
  for (std::int32_t steps = 0; steps < limit && !IsNilAddress(at); ++steps) {
    TEntityRecord member;
    if (!ReadEntityFrom(member, at, store)) break;
    if (!InsertPlaceMember(member, m, lineTypeScale, lastNumber, made)) {
      InsertTakeBack(made);
      ShowInfoMessage(kInsertDrawingFull);
      return kInsertDrawingFull;
    }
    if (SameAddress(at, def.last)) break;
    at = member.next;
  }
  // Notes and drawing wait until the last member is in place, so a failure above returns before
  // either happens. A definition without members leaves made empty and still answers kInsertDone.
  for (const TEntityAddress a : made) {
    TEntityRecord copy;
    if (!ReadEntity(copy, a)) continue;
    JournalEntityCreatedNote(copy);
    DrawEntityIfLayerVisible(copy, kDrawDraw);
  }
  return kInsertDone;
}

}  // namespace symbol_insert
}  // namespace

using namespace symbol_insert;

TSymbolInsertSettings SymbolInsertSettings() {
  InsertTPayload p{};
  if (!ReadIdBlobVersion(kSymbolInsertSettingsBlob, kSymbolInsertSettingsVersion, p)) return TSymbolInsertSettings{};
  return InsertDecode(p);
}

bool SetSymbolInsertSettings(const TSymbolInsertSettings& settings) {
  return WriteIdBlob(kSymbolInsertSettingsBlob, kSymbolInsertSettingsVersion, InsertEncode(settings));
}

// Unlike StoredSymbolScale this keeps no negative sign: -5 becomes 0.01 and 20000 becomes 9999.
// Plus infinity also gives 9999, while minus infinity and NaN give 1.
float ClampSymbolScale(float v) {
  if (!std::isfinite(v)) return v > 0 ? kSymbolScaleMax : 1.0f;
  if (v < kSymbolScaleMin) return kSymbolScaleMin;
  if (v > kSymbolScaleMax) return kSymbolScaleMax;
  return v;
}

// Scaling comes before the turn, so the scales act along the symbol's own axes. With base (10, 0,
// 0), scales 2, angle 0, point (70, 60) and height 5, the symbol's point (13, 0, 0) goes to (3, 0,
// 0), (6, 0, 0) and at last (76, 60, 5). point.z is not used.
TMat4 SymbolPlacementMatrix(const TVec3& base, float angle, const TVec3& point, const TSymbolInsertSettings& s) {
  TMat4 m = MakeTranslation(-base.x, -base.y, -base.z);
  PostMulMatrix(m, MakeScale(s.xScale, s.yScale, s.zScale));
  PostMulMatrix(m, MakeRotation(2, angle));
  PostMulMatrix(m, MakeTranslation(point.x, point.y, s.height));
  return m;
}

std::int16_t InsertSymbol(const TSymbolDefRecord& def, bool explode, const TVec3& base, float angle,
                          const TVec3& point) {
  const TSymbolInsertSettings s = SymbolInsertSettings();
  TMat4 m = SymbolPlacementMatrix(base, angle, point, s);
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  if (explode) {
    // Exploding is limited to view kind 0, while a plain insert is placed in other kinds too. The
    // argument decides between the two, not s.explode.
    if (ViewState().ViewKind() != 0) {
      ShowInfoMessage(kInsertNotInPlan);
      return kInsertNotInPlan;
    }
    const std::int16_t result = InsertExplode(def, m, s.lineTypeScale);
    if (result != kInsertDone) return result;
  } else {
    TEntityRecord e;
    InitEntityRecord(e, TEntityType::symbol);
    e.symname = def.name;
    const int kind = ViewState().ViewKind();
    if (kind == 1 || (kind >= 5 && kind <= 8)) {
      TViewMatrices matrices;
      ViewDisplayPort().GetViewMatrices(matrices);
      PostMulMatrix(m, matrices.inverse);
    }
    e.modmat = m;
    TEntityStyle style = CurrentEntityStyle();
    style.factor = s.lineTypeScale;
    if (!AddEntity(e, style, layer)) {
      ShowInfoMessage(kInsertDrawingFull);
      return kInsertDrawingFull;
    }
    CopyDefaultDbLinkToEntity(e);
    // Read again after the link was copied, so that the note and the drawing use the record as
    // stored.
    ReadEntity(e, e.addr);
    JournalEntityCreatedNote(e);
    DrawEntityIfLayerVisible(e, kDrawDraw);
  }
  CloseLayerGroup(layer);
  return kInsertDone;
}

bool RenameInsert(TEntityRecord& insert, std::string_view name) {
  // The name lies beyond the header: the whole insert is journalled, so that undo gives it back.
  JournalEntityBeforeChange(insert);
  // Erased while the record still has its old name, since drawing after the change would no longer
  // match what is on the screen.
  DrawEntityIfLayerVisible(insert, kDrawErase);
  AssignShortString(insert.symname, kSymbolNameMax, name);
  // The address belongs to the old definition; left in place it would contradict the new name.
  SetNilAddress(insert.defAddr);
  const bool ok = UpdateEntity(insert);
  // Done even when the update failed, so that the record and the drawing then show what the store
  // holds.
  ReadEntity(insert, insert.addr);
  DrawEntityIfLayerVisible(insert, kDrawDraw);
  return ok;
}

std::int32_t ReplaceInserts(TEntityFilter& filter, std::string_view old, std::string_view name, bool all) {
  std::int32_t renamed = 0;
  std::vector<TEntityAddress> targets;
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at);) {
    TEntityRecord e;
    if (!ReadEntity(e, at)) break;
    at = NextFilteredEntity(e, filter);
    if (e.type != TEntityType::symbol) continue;
    // With all, old is ignored, and inserts that already have the new name are neither journalled
    // nor counted.
    const bool match = all ? !SameSymbolName(e.symname.View(), name) : SameSymbolName(e.symname.View(), old);
    if (match) targets.push_back(e.addr);
  }
  // Renaming starts once the walk is over, so the filter does not meet records changed on the way.
  for (const TEntityAddress a : targets) {
    TEntityRecord e;
    if (ReadEntity(e, a) && RenameInsert(e, name)) ++renamed;
  }
  return renamed;
}

}  // namespace kv
