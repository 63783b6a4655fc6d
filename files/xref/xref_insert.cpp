/*
 * Runs the insertion of a reference drawing as a small state machine. Enter loads the saved
 * settings, Show puts up the request that belongs to the current state, and Step digests the
 * answer, picks the next state and ends by calling Show again. The state owns the prepared store
 * from PrepareXrefEntity until InsertXrefEntity hands it to the new entity; the ways out without
 * an entity go through DropPrepared. Settings are changed in memory while the mode runs and are
 * written to the drawing only in Leave.
 */
#include "files/xref/xref_insert.h"

#include <cmath>
#include <cstring>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/rubber_band.h"
#include "files/drawing_caption.h"
#include "files/xref/xref_attributes.h"
#include "files/xref/xref_loading.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/angles.h"
#include "geometry/matrices.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "shell/dialogs/warnbox.h"
#include "shell/window/main_file_commands.h"

namespace kv {
namespace {
namespace xref_insert {

// kStateEnd has no case of its own in Show: it falls to the default branch, which leaves the mode.
// Setting it is therefore enough to finish, since Step always goes on to Show.
enum TInsertState : std::uint8_t {
  kStateEnd = 0,
  kStateChoose = 1,
  kStatePlace = 2,
  kStateAngle = 3,
  kStateScale = 4,
  kStatePointAngle = 5,
};

// One point request serves both the placement and the pointed angle, so an answer must be copied
// out before the next AskPoint clears it.
struct TXrefInsertState {
  std::uint8_t state = kStateEnd;
  TVec3 insertion{};
  TVec3 reference{};
  float typedScale = 0;
  TEntityRecord entity;
  TVec3 corners[5]{};  // 1..4: the outline about the origin
  TVec3 min{}, max{};
  TXrefInsertParams params;
  std::uint8_t hadNoXrefs = 0;
  // The prepared store until the entity takes it (it has no address before).
  TRecordStore* store = nullptr;
  TPointRequest pointBlock;
  TAngleRequest angleBlock;
  TRealRequest realBlock;
};

// Gives a view into the argument, so the text passed in must outlive the result. A colon also ends
// the folder: "C:A.VX6" gives "A.VX6".
std::string_view FilePart(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/:");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Compares the ending without case, so "a.vx$" passes. A dot in a folder name does no harm:
// "x.y/plan" yields the ending ".Y/PLAN", which matches neither.
bool IsDrawingName(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".VX6" || ext == ".VX$";
}

// Clearing the pointer makes a second call do nothing. Leave relies on this after an insertion,
// when the entity already holds the store and it must stay open.
void DropPrepared(TXrefInsertState& s) {
  if (!s.store) return;
  CloseRecordStore(*s.store, true);
  FreeRecordStore(s.store);
  s.store = nullptr;
}

TVec3 Scaled(const TVec3& p, float f) { return {p.x * f, p.y * f, p.z * f}; }

// Turns in the XY plane only and keeps z. With a quarter turn about the origin, (10, 0) becomes
// (0, 10).
TVec3 Turned(const TVec3& p, const TVec3& about, float angle) {
  const double c = std::cos(angle), sn = std::sin(angle);
  const double dx = p.x - about.x, dy = p.y - about.y;
  return {static_cast<float>(about.x + dx * c - dy * sn), static_cast<float>(about.y + dx * sn + dy * c), p.z};
}

// Scales first and then turns about the scaled reference point. Extents (0, 0) to (10, 4) at scale
// 0.5 give (0, 0), (0, 2), (5, 2), (5, 0) in slots 1 to 4; slot 0 stays unused.
void Corners(TXrefInsertState& s, bool turned) {
  const float f = s.params.scale;
  const TVec3 raw[4] = {{s.min.x, s.min.y, 0}, {s.min.x, s.max.y, 0}, {s.max.x, s.max.y, 0}, {s.max.x, s.min.y, 0}};
  const TVec3 ref = Scaled(s.reference, f);
  for (int i = 0; i < 4; ++i) {
    s.corners[i + 1] = Scaled(raw[i], f);
    if (turned) s.corners[i + 1] = Turned(s.corners[i + 1], ref, s.params.angle);
  }
}

// The request starts from a fresh block, so neither a key nor a point of the previous answer can
// be taken for the new one.
std::int16_t AskPoint(TXrefInsertState& s) {
  std::int16_t result = kModeLeave;
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  return result;
}

// Runs again on each return to placement, so a changed scale, angle or reference point shows in
// the outline at once.
std::int16_t ShowPlace(TXrefInsertState& s) {
  if (s.store) {
    UpdateStoreLayerExtents(*s.store);
    VisibleLayerExtents(*s.store, s.min, s.max);
  }
  // The reference is kept unscaled; users of it multiply by the scale themselves. Extents (0, 0)
  // to (10, 4) have their centre at (5, 2).
  s.reference = s.params.referencePoint ? TVec3{(s.min.x + s.max.x) / 2, (s.min.y + s.max.y) / 2, (s.min.z + s.max.z) / 2}
                                        : TVec3{};
  // While the angle is still to be pointed, the outline is shown unturned, because the angle in
  // the settings will be replaced by the pointed one.
  Corners(s, s.params.rotateByPointing == 0);
  const TVec3 ref = Scaled(s.reference, s.params.scale);
  SetRubberBandPolyline(s.corners, 1, 4, ref.x, ref.y, true, CurrentEntityStyle().color, false);
  ClearKeyMenu();
  SetMenuNumber(kXrefInsertMenu);
  SetKeyToMenuTitle(1, kXrefOriginMenu);
  SetToggleKeyLabel(3, kXrefTurnLabel, s.params.rotateByPointing != 0, true);
  SetKeyToMenuTitle(4, kXrefScaleMenu);
  SetToggleKeyLabel(5, kXrefCentreLabel, s.params.referencePoint != 0, true);
  ShowExitKey();
  ShowPromptMessage(kXrefPointPrompt);
  return AskPoint(s);
}

// Second step of pointing: the insertion point is fixed and the next point gives the direction.
// The corners are rebuilt unturned at the current scale.
std::int16_t ShowPointAngle(TXrefInsertState& s) {
  Corners(s, false);
  const TVec3 ref = Scaled(s.reference, s.params.scale);
  // The shift that brings the scaled reference onto the picked point: insertion (100, 50) and
  // reference (2.5, 1) give (97.5, 49).
  const TVec3 offset{s.insertion.x - ref.x, s.insertion.y - ref.y, 0};
  SetRubberBandText(s.corners, 1, 4, true, ref, offset, s.insertion, true, 0, CurrentEntityStyle().color, false);
  ClearKeyMenu();
  SetMenuNumber(kXrefInsertMenu);
  ShowExitKey();
  return AskPoint(s);
}

// Adds the entity, gives it the store and attributes, places it and loads what it refers to in
// turn, all within one undo step. With atOrigin the picked point and the centre setting are
// ignored, but scale and angle still apply.
void InsertXrefEntity(TXrefInsertState& s, bool atOrigin) {
  // Set before anything can fail, so the mode ends after a refused insertion too.
  s.state = kStateEnd;
  TEntityRecord& e = s.entity;
  BeginUndoStep();
  // Without an entity nobody takes over the store, so this path must close the undo step and drop
  // the store itself.
  if (!AddEntity(e, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) {
    EndUndoStep(0);
    DropPrepared(s);
    ShowInfoMessage(kXrefCannotAdd);
    return;
  }
  EnsureEntityNumber(e);
  CloseEntityGroup(e);
  // Read back, so that the entity names its store as every later reading does.
  ReadEntity(e, e.addr);
  SetLoadedReferenceStore(e, s.store);
  // The entity holds the store from here on; a pointer left here would let Leave close it under
  // the entity.
  s.store = nullptr;
  // Copied because loading nested references overwrites the current file name, while the chain,
  // the messages and the hook below need this one.
  const std::string fileName = CurrentXrefFileName().Str();
  const std::string swapName = GetStoreFileNameText(*LoadedReferenceStore(e));
  // The remaining attributes, the layer list and the extents are made only when both names could
  // be stored.
  if (AddXrefString(e, kXrefFileAttribute, std::string_view(fileName).substr(0, kXrefFileNameMax)) &&
      AddXrefString(e, kXrefSwapAttribute, FilePart(swapName).substr(0, kXrefFileNameMax))) {
    AddXrefInteger(e, kXrefHiliteAttribute, 0) && AddXrefInteger(e, kXrefColourAttribute, 0) &&
        AddXrefInteger(e, kXrefLineTypeAttribute, 0) && AddXrefReal(e, kXrefSpacingAttribute, kXrefDefaultSpacing);
    ListVisibleXrefLayers(e);
    ComputeXrefExtents(e);
  }
  ReadEntity(e, e.addr);
  // The matrix moves the reference to the origin, scales, turns about z and moves to the insertion
  // point, in that order. With scale 0.5, a quarter turn and insertion (100, 50), the point (10,
  // 0) goes to (5, 0), (0, 5) and ends at (100, 55). The reference is taken unscaled here because
  // its move comes before the scaling.
  const TVec3 r = s.params.referencePoint && !atOrigin ? s.reference : TVec3{};
  TMat4 m = MakeTranslation(-r.x, -r.y, -r.z);
  PostMulMatrix(m, MakeScale(s.params.scale, s.params.scale, s.params.scale));
  PostMulMatrix(m, MakeRotation(2, s.params.angle));
  const TVec3 at = atOrigin ? TVec3{} : s.insertion;
  PostMulMatrix(m, MakeTranslation(at.x, at.y, at.z));
  // In a projected view a point not marked as a world point is in view coordinates. The inverse
  // view matrix must come last, to carry the finished placement into the world.
  if (!atOrigin && s.pointBlock.worldPoint == 0 && IsProjectedView(ViewState().ViewKind())) {
    TViewMatrices matrices;
    ViewDisplayPort().GetViewMatrices(matrices);
    PostMulMatrix(m, matrices.inverse);
  }
  e.modmat = m;
  WriteEntityRecord(e);
  TXrefChainList chain;
  StartXrefChain(chain, fileName);
  // The entity stays in the drawing whatever the outcome; a nested reference that is missing or
  // refused only leads to a message.
  const int outcome = LoadNestedXrefs(e, chain);
  JournalEntityCreated(e);
  EndUndoStep(0);
  if (outcome == kXrefNotLoaded) WarnMissingXrefs();
  if (outcome == kXrefRefused) ReportXrefCycle(fileName);
  DrawEntityIfLayerVisible(e, kDrawDraw);
  if (const auto& notice = OfficeFileHooks().noticeXref) notice(fileName, 1);
  // The flag was taken on entering the mode, since by now the drawing does hold a reference and
  // asking again would give the wrong answer.
  if (s.hadNoXrefs) {
    s.hadNoXrefs = 0;
    WarnXrefIncompatible();
  }
}

// The settings are written even when nothing was inserted, so toggles changed before the back key
// are kept. Cancel, in contrast, discards them.
std::int16_t Leave(TXrefInsertState& s) {
  ResetCursorEcho();
  DropPrepared(s);
  WriteXrefInsertParams(s.params);
  return kModeLeave;
}

std::int16_t Show(TXrefInsertState& s) {
  switch (s.state) {
    case kStateChoose: {
      TDroppedFile& dropped = DroppedFile();
      bool chosen = false;
      // A dropped file is used up once its name has been copied; a name that does not qualify
      // falls through to the dialog.
      if (!dropped.name.empty() && IsDrawingName(dropped.name) && XrefFileExists(dropped.name)) {
        CurrentXrefFileName() = TShortString(dropped.name);
        dropped = {};
        chosen = true;
      } else {
        chosen = ChooseReferenceDrawing() == 1;
      }
      std::string swapName;
      // No request is put up here. On success the state stays kStateChoose and the following Step
      // moves on to placement; on failure Step finds kStateEnd and Show leaves.
      s.state = chosen && PrepareXrefEntity(s.entity, CurrentXrefFileName().View(), s.store, swapName) ? kStateChoose
                                                                                                      : kStateEnd;
      return kModeStay;
    }
    case kStatePlace: return ShowPlace(s);
    case kStateAngle: {
      std::int16_t result = kModeLeave;
      RequestGetAngle(&s.params.angle, kXrefAnglePrompt, 0, s.angleBlock, result);
      return result;
    }
    case kStateScale: {
      std::int16_t result = kModeLeave;
      // The scale is typed into a separate field, so that a value Step refuses leaves the valid
      // setting untouched. The angle needs no such check and goes straight into the settings.
      s.typedScale = s.params.scale;
      RequestGetReal(&s.typedScale, 10, kXrefScalePrompt, 0, s.realBlock, result);
      return result;
    }
    case kStatePointAngle: return ShowPointAngle(s);
    default: return Leave(s);
  }
}

TVec3 PointOf(const TPointRequest& b) { return {b.point[0], b.point[1], b.point[2]}; }

std::int16_t Step(TXrefInsertState& s) {
  switch (s.state) {
    case kStateChoose: s.state = kStatePlace; break;
    case kStatePlace: {
      const TPointRequest& b = s.pointBlock;
      if (b.kind == kPointGiven) {
        s.insertion = PointOf(b);
        if (s.params.rotateByPointing) {
          s.state = kStatePointAngle;
        } else {
          InsertXrefEntity(s, false);
        }
        break;
      }
      switch (FunctionKeyIndex(b.key)) {
        // Inserts at once, even while pointing is on; the angle is then the one in the settings.
        case 1: InsertXrefEntity(s, true); break;
        // Only switching pointing off asks for an angle: from 0 to 1 the mode stays at placement,
        // from 1 to 0 it goes to the typed angle.
        case 3:
          s.params.rotateByPointing = s.params.rotateByPointing ? 0 : 1;
          if (!s.params.rotateByPointing) s.state = kStateAngle;
          break;
        case 4: s.state = kStateScale; break;
        case 5:
          s.params.referencePoint = s.params.referencePoint ? 0 : 1;
          ShowInfoMessage(s.params.referencePoint ? kXrefCentreOn : kXrefCentreOff);
          break;
        case 20:
          DropPrepared(s);
          s.state = kStateEnd;
          break;
        default: break;
      }
      break;
    }
    case kStateAngle: s.state = kStatePlace; break;
    case kStateScale:
      // The size is tested without its sign, so -0.5 is accepted, while 0.0000001 is refused and
      // the former scale remains.
      if (std::fabs(s.typedScale) > 0.000001F) {
        s.params.scale = s.typedScale;
      } else {
        ShowInfoMessage(kXrefScaleTooSmall);
      }
      s.state = kStatePlace;
      break;
    case kStatePointAngle: {
      const TPointRequest& b = s.pointBlock;
      if (b.kind == kPointGiven) {
        // The direction runs from the insertion point to the new point: (100, 50) to (100, 150)
        // gives a quarter turn. It replaces the angle in the settings and is saved with them.
        s.params.angle = DirectionAngle(s.insertion, PointOf(b));
        InsertXrefEntity(s, false);
      } else if (FunctionKeyIndex(b.key) == 20) {
        // Here the back key returns to placement with the store still open; at placement it ends
        // the mode.
        s.state = kStatePlace;
      }
      break;
    }
    default: break;
  }
  return Show(s);
}

std::int16_t Enter(TXrefInsertState& s) {
  s.params = ReadXrefInsertParams();
  s.state = kStateChoose;
  s.hadNoXrefs = DrawingHasNoXrefs() ? 1 : 0;
  return Show(s);
}

void Cancel(TXrefInsertState& s) {
  ResetCursorEcho();
  DropPrepared(s);
}

// Writes the low byte first whatever the machine's byte order, so the blob reads the same
// everywhere: 1.0 becomes 00 00 80 3F.
void PutSingle(std::uint8_t* at, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

float GetSingle(const std::uint8_t* at) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  float value = 0;
  std::memcpy(&value, &bits, 4);
  return value;
}

}  // namespace xref_insert
}  // namespace

TXrefInsertParams ReadXrefInsertParams() {
  std::uint8_t payload[kXrefInsertParamsSize] = {};
  TXrefInsertParams params;
  if (!ReadIdBlobVersion(kXrefInsertParamsBlob, kXrefInsertParamsVersion, payload)) return params;
  params.angle = xref_insert::GetSingle(payload);
  params.scale = xref_insert::GetSingle(payload + 4);
  params.referencePoint = payload[8];
  params.rotateByPointing = payload[9];
  // A damaged blob must not place a drawing at an unusable scale.
  if (!std::isfinite(params.angle)) params.angle = 0;
  // Uses the same limit as the typed scale. The finite test is needed as well, since a NaN would
  // pass the comparison.
  if (!std::isfinite(params.scale) || std::fabs(params.scale) <= 0.000001F) params.scale = 1;
  return params;
}

// Layout: angle in bytes 0 to 3, scale in 4 to 7, then one byte for each flag.
// ReadXrefInsertParams must follow any change to it.
bool WriteXrefInsertParams(const TXrefInsertParams& params) {
  std::uint8_t payload[kXrefInsertParamsSize] = {};
  xref_insert::PutSingle(payload, params.angle);
  xref_insert::PutSingle(payload + 4, params.scale);
  payload[8] = params.referencePoint;
  payload[9] = params.rotateByPointing;
  return WriteIdBlob(kXrefInsertParamsBlob, kXrefInsertParamsVersion, payload);
}

// The current name is emptied first, so a dialog that is cancelled leaves no earlier choice
// behind. The dialog works with system names, the rest with OEM names, hence the conversions both
// ways; a name that cannot be converted counts as no choice.
int ChooseReferenceDrawing() {
  CurrentXrefFileName() = TShortString();
  const std::string title = "Výběr referenčního výkresu";
  SetInputLineText(platform::Utf8ToOem(title));
  platform::TFileDialogRequest dialog;
  dialog.kind = platform::TFileDialogKind::open;
  dialog.title = title;
  std::string folder;
  if (const auto& office = OfficeFileHooks().officeDrawingFolder) folder = office();
  if (folder.empty()) folder = GetPath(0);
  dialog.initialFolder = OemNameToSystem(folder);
  dialog.filter = "KAVREL výkresy (*.VX6)|*.VX6|KAVREL otevřené výkresy (*.VX$)|*.VX$";
  dialog.filterIndex = 1;
  dialog.defaultExtension = "VX6";
  const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(dialog);
  if (!answer.accepted) return 0;
  std::string oem;
  if (!SystemNameToOem(answer.fileName, oem)) return 0;
  CurrentXrefFileName() = TShortString(oem);
  return XrefFileExists(oem) ? 1 : 0;
}

bool PrepareXrefEntity(TEntityRecord& entity, std::string_view fileName, TRecordStore*& store, std::string& swapName) {
  store = nullptr;
  // Checked before anything is copied: the name attribute is cut to this length, and a shortened
  // name would not find the file again.
  if (fileName.size() > static_cast<std::size_t>(kXrefFileNameMax)) {
    ShowWarnbox("", platform::Utf8ToAnsi("Kompletní jméno souboru s referenčním výkresem smí mít maximálně 80 znaků."),
                "XREF_WARN_FILENAME_TO_LONG");
    return false;
  }
  if (!XrefFileExists(fileName)) return false;
  swapName = MakeXrefSwapName(fileName);
  if (swapName.empty() || !CopyXrefToSwap(fileName, swapName)) return false;
  InitEntityRecord(entity, TEntityType::xref);
  entity.symname = TShortString(xref_insert::FilePart(fileName).substr(0, 63));
  TRecordStore* opened = nullptr;
  // From here on the swap copy exists, so each failure has to delete it. The count is tested
  // first, so no store is allocated when the limit is reached.
  if (LoadedReferenceStoreCount() >= kMaxLoadedXrefStores || !AllocRecordStore(opened)) {
    platform::DeleteFile(OemNameToSystem(swapName));
    return false;
  }
  if (OpenRecordStore(swapName, *opened) != kOpenStoreOk) {
    CloseRecordStore(*opened, true);
    FreeRecordStore(opened);
    platform::DeleteFile(OemNameToSystem(swapName));
    return false;
  }
  // Handed out only after the open succeeded; until then the caller sees null and has nothing to
  // release.
  store = opened;
  return true;
}

void RegisterXrefInsertMode() {
  using namespace xref_insert;
  RegisterMode(kXrefInsertMode, DefineMode<TXrefInsertState, void>(Enter, Step, Cancel));
}

}  // namespace kv
