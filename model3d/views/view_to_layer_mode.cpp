#include "model3d/views/view_to_layer_mode.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_names.h"
#include "database/layers/move_to_layers.h"
#include "database/records/child_records.h"
#include "database/records/entity_record.h"
#include "database/records/entity_transform.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "symbols/library/layer_files.h"

namespace kv {

namespace {
namespace view_layer {

enum : std::int16_t { kF1 = 315, kF2, kF3, kF4, kF5, kShiftF10 = 349 };

constexpr std::int16_t kMenu = 1;
constexpr std::int16_t kRename = 2;
constexpr std::int16_t kVisibility = 3;
constexpr std::int16_t kFirstPoint = 4;
constexpr std::int16_t kSecondPoint = 5;
constexpr std::int16_t kFileChoice = 6;
constexpr std::int16_t kOverwrite = 7;
constexpr std::int16_t kFileWritten = 8;
constexpr std::int16_t kLayerFileSlot = 8;
constexpr std::int16_t kLayerFileExtensionMessage = 308;
constexpr std::int16_t kImageUndoLabel = Msg(4334);

struct TState {
  std::int16_t state;
  std::uint8_t image;   // an image layer exists that is neither merged, kept nor written
  std::uint8_t making;  // the command projects the view itself
  std::uint8_t listed;  // the caller's layer is one of the drawing's layers: it is never freed here
  std::uint8_t journal;  // a kept layer waits for its undo step
  std::uint8_t offsetOn;
  TVec3 offset;
  TVec3 first;
  TLayerRecord layer;
  TShortString typed;
  TShortString fileName;
  TShortString fullName;
  TPointRequest point;
  TStringRequest text;
  TYesNoRequest yesNo;
  TOpenFileRequest file;
  TMode579Request write;
};

// ---- The projection --------------------------------------------------------------------------

struct TProjectionSink {
  TEntityAddress layer;
  TVec3 offset{};
  bool stop = false;
  std::int32_t count = 0;
};
TProjectionSink* gSink = nullptr;

void ProjectedSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t,
                      const TDrawAttributes& style, const TMat4& matrix) {
  TProjectionSink* sink = gSink;
  if (sink == nullptr || sink->stop) return;
  TVec3 a = from, b = to;
  if (!ClipSegmentForView(ctx, a, b, false, matrix)) return;
  TEntityRecord line;
  line.type = TEntityType::line;
  line.pt1 = TVec3{a.x + sink->offset.x, a.y + sink->offset.y, 0};
  line.pt2 = TVec3{b.x + sink->offset.x, b.y + sink->offset.y, 0};
  if (!AddEntity(line, style, sink->layer)) {
    sink->stop = true;
    return;
  }
  ++sink->count;
  DrawEntityUntransformed(line, 1);
}

void NoMarker(TDisplayContext&, const TVec3&, std::int16_t, std::int16_t, const TDrawAttributes&, const TMat4&) {}

}  // namespace view_layer
}  // namespace

bool ProjectViewToLayer(TEntityAddress layer, const TVec3& offset, std::int32_t& count) {
  using namespace view_layer;
  TProjectionSink sink;
  sink.layer = layer;
  sink.offset = offset;
  gSink = &sink;
  TDisplayContext ctx;
  InitDisplayContext(ctx);
  const TMat4 matrix = ViewStartMatrix(ctx);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeVisibleLayers);
  TEntityRecord entity;
  for (TEntityAddress a = FirstFilteredEntity(filter); !sink.stop && ReadEntity(entity, a);
       a = NextFilteredEntity(entity, filter)) {
    VectoriseEntity(ctx, entity, 1, NoMarker, ProjectedSegment, matrix, false);
    if (BreakPort().CheckBreak() != kBreakNone) sink.stop = true;
  }
  gSink = nullptr;
  count = sink.count;
  return !sink.stop;
}

namespace {
namespace view_layer {

// ---- The image layer ---------------------------------------------------------------------------

// Calls visit on every entity of the image layer, from its first.
template <class Visit>
void ForEachImageEntity(const TLayerRecord& layer, Visit visit) {
  TLayerRecord read;
  if (!ReadLayer(layer.addr, read)) return;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = read.first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord record;
    if (!ReadEntity(record, at)) break;
    at = record.next;  // the visit may move or delete the record
    visit(record);
  }
}

// The image layer's lines off the screen and out of the drawing, and its record freed. A layer of
// the drawing's list that a caller named as the image is left as it is.
void DiscardImage(TState& s) {
  if (!s.image) return;
  s.image = 0;
  if (s.listed) return;
  ShowInfoMessage(Msg(5083));
  ForEachImageEntity(s.layer, [](const TEntityRecord& record) { DrawEntityUntransformed(record, 0); });
  DeleteAllLayerEntities(s.layer.addr);
  FreeLayerRecord(s.layer);
  ShowInfoMessage(Msg(5052));
}

// The image made (when the command makes it and none exists) or shifted by the offset (when the
// caller made it); false when the projection could not store a line.
bool PrepareImage(TState& s) {
  if (s.making && !s.image) {
    if (!CreateImageLayer(s.layer)) {
      ReportEntityNotStored();
      return false;
    }
    s.image = 1;
    s.listed = 0;
    ClearKeyMenu();
    ShowInfoMessage(Msg(5189));
    std::int32_t count = 0;
    if (!ProjectViewToLayer(s.layer.addr, s.offsetOn ? s.offset : TVec3{}, count)) {
      DiscardImage(s);
      ReportEntityNotStored();
      return false;
    }
    return true;
  }
  if (s.image && s.offsetOn) {
    const TVec3 d = s.offset;
    ForEachImageEntity(s.layer, [&](TEntityRecord& record) {
      DrawEntityUntransformed(record, 0);
      MoveEntity(record, d);
      UpdateEntity(record);
      DrawEntityUntransformed(record, 1);
    });
    s.offsetOn = 0;
  }
  return s.image != 0;
}

std::int32_t ImageEntityCount(const TLayerRecord& layer) {
  std::int32_t n = 0;
  ForEachImageEntity(layer, [&n](const TEntityRecord&) { ++n; });
  return n;
}

// Back to the menu when the command makes its images, else the end.
std::int16_t ShowMenu(TState& s);
std::int16_t Done(TState& s) { return s.making ? ShowMenu(s) : kModeLeave; }

std::int16_t ShowMenu(TState& s) {
  s.state = kMenu;
  ClearKeyMenu();
  SetKeyLabel(1, Msg(4759), true);
  SetKeyLabel(2, Msg(4395), true);
  SetKeyLabel(3, Msg(4364), true);
  SetToggleKeyLabel(5, Msg(4760), s.offsetOn != 0, true);
  SetKeyLabel(20, s.making ? Msg(3480) : Msg(3478), true);
  ShowPromptMessage(Msg(5192));
  std::int16_t result = 0;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t AskName(TState& s) {
  s.state = kRename;
  ClearKeyMenu();
  SetKeyLabel(20, Msg(3480), true);
  ShowPromptMessage(Msg(5585));
  std::int16_t result = 0;
  RequestEditString(&s.typed, kLayerNameSize, s.text, result);
  return result;
}

std::int16_t AskVisibility(TState& s) {
  s.state = kVisibility;
  ShowPromptMessage(Msg(5352));
  std::int16_t result = 0;
  RequestYesNo(0, s.yesNo, result);
  return result;
}

std::int16_t AskPoint(TState& s, std::int16_t state, std::int16_t prompt) {
  s.state = state;
  ClearKeyMenu();
  SetKeyLabel(20, Msg(3480), true);
  ShowPromptMessage(prompt);
  std::int16_t result = 0;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// F1: the image's lines join the current layer, one undo step that journals them as created where
// they end. A layer of the drawing handed over as the image leaves the list when it is emptied; the
// current layer handed over is where its lines end already and stays as it is.
std::int16_t Merge(TState& s) {
  ShowInfoMessage(Msg(5066));
  if (!PrepareImage(s)) return ShowMenu(s);
  const TEntityAddress target = DrawingSettings().CurrentLayer();
  std::int32_t count = 0;
  if (s.listed && SameAddress(s.layer.addr, target)) {
    count = ImageEntityCount(s.layer);
  } else {
    BeginUndoStep();
    ForEachImageEntity(s.layer, [&](TEntityRecord& record) {
      if (s.listed) JournalEntityDeletion(record);
      if (!MoveEntityToLayer(record, target)) return;
      // The number it had on the image means nothing on the current layer.
      if (record.index != 0) ClearEntityNumber(record);
      JournalEntityCreated(record);
      ++count;
    });
    if (s.listed) {
      TLayerRecord emptied;
      if (ReadLayer(s.layer.addr, emptied) && IsNilAddress(emptied.first)) {
        JournalLayerRemoved(emptied);
        RemoveLayer(emptied.addr);
      }
    } else {
      // Lines that could not be moved go with the record: no piece is left that no layer reaches.
      DeleteAllLayerEntities(s.layer.addr);
      FreeLayerRecord(s.layer);
    }
    EndUndoStep(kImageUndoLabel);
  }
  s.image = 0;
  TShortString text;
  AppendInteger(text, kShortStringMax, count);
  AppendMessageText(text, kShortStringMax, Msg(5063));
  ShowInfoText(text.View());
  return Done(s);
}

// The kept layer and its lines, one undo step, journalled once its name and visibility are
// settled: the journal knows the lines by the name of their layer.
void JournalKeptLayer(TState& s) {
  if (!s.journal) return;
  s.journal = 0;
  TLayerRecord kept;
  if (!ReadLayer(s.layer.addr, kept)) return;
  BeginUndoStep();
  JournalLayerCreated(kept);
  ForEachImageEntity(kept, [](TEntityRecord& record) { JournalEntityCreated(record); });
  EndUndoStep(kImageUndoLabel);
}

// F2: the image becomes a layer of the drawing, named as new layers are, and its name is offered.
std::int16_t Keep(TState& s) {
  ShowInfoMessage(Msg(5342));
  if (!PrepareImage(s)) return ShowMenu(s);
  if (!s.listed) {
    if (!AppendLayer(s.layer)) {
      ReportEntityNotStored();
      return ShowMenu(s);
    }
    MakeUniqueLayerName(s.layer.name);
    s.layer.num = static_cast<std::int16_t>(DrawingState().layerCount - 1);
    WriteLayer(s.layer);
    s.journal = 1;
  }
  s.image = 0;
  s.typed = TShortString(TrimRightSpaces(std::string_view(s.layer.name, kLayerNameSize)));
  return AskName(s);
}

std::int16_t NameAnswer(TState& s) {
  if (s.text.resultKind != kInputDone) return AskVisibility(s);
  char name[kLayerNameSize];
  const TImageLayerName answer = CheckImageLayerName(s.typed.View(), s.layer.name, name);
  if (answer == TImageLayerName::badChar || answer == TImageLayerName::taken) {
    ShowInfoText(ImageLayerNameRefusal(answer, s.typed.View()).View());
    // The name the layer has is offered again: Enter keeps it.
    s.typed = TShortString(TrimRightSpaces(std::string_view(s.layer.name, kLayerNameSize)));
    return AskName(s);
  }
  if (answer == TImageLayerName::valid && ReadLayer(s.layer.addr, s.layer)) {
    std::memcpy(s.layer.name, name, kLayerNameSize);
    WriteLayer(s.layer);
  }
  return AskVisibility(s);
}

std::int16_t VisibilityAnswer(TState& s) {
  if (ReadLayer(s.layer.addr, s.layer)) {
    s.layer.Visible = s.yesNo.answer != 0;
    WriteLayer(s.layer);
  }
  JournalKeptLayer(s);
  ShowInfoMessage(Msg(5343));
  return Done(s);
}

// F3: the image written as a layer file.
std::int16_t AskFile(TState& s) {
  const bool made = s.making && !s.image;
  if (!PrepareImage(s)) return ShowMenu(s);
  if (made) {
    TShortString text;
    AppendInteger(text, kShortStringMax, ImageEntityCount(s.layer));
    AppendMessageText(text, kShortStringMax, Msg(133));
    AppendMessageText(text, kShortStringMax, Msg(134));
    ShowInfoText(text.View());
  }
  s.state = kFileChoice;
  std::int16_t result = 0;
  RequestOpenFile(&s.fileName, kLayerFileSlot, Msg(kLayerFileExtensionMessage), 0, 0, 0, &s.fullName, 1, s.file,
                  result);
  return result;
}

std::int16_t WriteFile(TState& s) {
  s.state = kFileWritten;
  ClearKeyMenu();
  TShortString line;
  AssignMessageText(line, kShortStringMax, Msg(311));
  AppendText(line, kShortStringMax, s.fullName.View());
  AppendMessageText(line, kShortStringMax, Msg(312));
  SetInputLineText(line.View());
  // The layer file keeps the layer's name: the file's own, as far as a layer's name holds it.
  const std::string base = CutFileExtension(ExtractFileNameShort(s.fullName.View()).View());
  std::memset(s.layer.name, ' ', kLayerNameSize);
  for (std::size_t i = 0; i < base.size() && i < static_cast<std::size_t>(kLayerNameSize); ++i)
    s.layer.name[i] = IsLayerNameChar(base[i]) ? UpCaseChar(base[i]) : kLayerNameReplacement;
  WriteLayer(s.layer);
  std::int16_t result = 0;
  RequestMode579(s.layer.addr, s.fullName.View(), s.write, result);
  return result;
}

std::int16_t FileChosen(TState& s) {
  if (s.file.status != 0) {
    DiscardImage(s);
    return kModeLeave;
  }
  std::string full = LayerFileName(s.fullName.View());
  for (char& c : full) c = UpCaseChar(c);
  s.fullName = TShortString(full);
  if (!FileExistsByName(s.fullName.View())) return WriteFile(s);
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(401));
  AppendText(text, kShortStringMax, s.fullName.View());
  AppendMessageText(text, kShortStringMax, Msg(96));
  ShowInfoText(text.View());
  s.state = kOverwrite;
  ShowPromptMessage(Msg(1370));
  std::int16_t result = 0;
  RequestYesNo(0, s.yesNo, result);
  return result;
}

std::int16_t FileWritten(TState& s) {
  if (s.write.result < 0) {
    // Nothing was written: the image stays for another choice.
    TShortString text;
    AssignMessageText(text, kShortStringMax, Msg(401));
    AppendText(text, kShortStringMax, s.fullName.View());
    ShowInfoText(text.View());
    return ShowMenu(s);
  }
  DiscardImage(s);
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(5462));
  AppendText(text, kShortStringMax, s.fullName.View());
  AppendMessageText(text, kShortStringMax, Msg(5463));
  ShowInfoText(text.View());
  return Done(s);
}

std::int16_t MenuKey(TState& s) {
  switch (s.point.key) {
    case kF1: return Merge(s);
    case kF2: return Keep(s);
    case kF3: return AskFile(s);
    case kF5:
      if (s.offsetOn) {
        s.offsetOn = 0;
        return ShowMenu(s);
      }
      return AskPoint(s, kFirstPoint, Msg(5193));
    case kShiftF10:
      DiscardImage(s);
      return kModeLeave;
    default: return ShowMenu(s);
  }
}

std::int16_t Enter(TState& s, TMode1007Request* io) {
  s.making = io == nullptr || io->flag != 0;
  if (!s.making) {
    const TEntityAddress address{static_cast<std::int16_t>(static_cast<std::uint32_t>(io->value) & 0xFFFF),
                                 static_cast<std::int16_t>(static_cast<std::uint32_t>(io->value) >> 16)};
    if (!ReadLayer(address, s.layer)) {
      ReportEntityNotStored();
      return kModeLeave;
    }
    s.image = 1;
    s.listed = IsLayerInList(address) ? 1 : 0;
  }
  return ShowMenu(s);
}

std::int16_t Step(TState& s, TMode1007Request*) {
  switch (s.state) {
    case kMenu:
      if (s.point.kind == kPointKeyEnded) return MenuKey(s);
      return ShowMenu(s);
    case kRename: return NameAnswer(s);
    case kVisibility: return VisibilityAnswer(s);
    case kFirstPoint:
      if (s.point.kind != kPointGiven) return ShowMenu(s);
      s.first = TVec3{s.point.point[0], s.point.point[1], 0};
      return AskPoint(s, kSecondPoint, Msg(5194));
    case kSecondPoint:
      if (s.point.kind != kPointGiven) return AskPoint(s, kFirstPoint, Msg(5193));
      s.offset = TVec3{s.point.point[0] - s.first.x, s.point.point[1] - s.first.y, 0};
      s.offsetOn = 1;
      return ShowMenu(s);
    case kFileChoice: return FileChosen(s);
    case kOverwrite: return s.yesNo.answer ? WriteFile(s) : ShowMenu(s);
    case kFileWritten: return FileWritten(s);
    default: return ShowMenu(s);
  }
}

void Cancel(TState& s, TMode1007Request*) {
  JournalKeptLayer(s);
  DiscardImage(s);
  s.state = 0;
}

}  // namespace view_layer
}  // namespace

bool CreateImageLayer(TLayerRecord& layer) {
  TLayerRecord made;
  if (!CreateLayerRecord(made)) return false;
  TLayerRecord current;
  if (ReadCurrentLayer(current)) {
    // The current layer's grid, snap, colour and extents; the new record's own links, its empty
    // chains and the name it has until it is kept.
    const TLayerRecord fresh = made;
    made = current;
    made.addr = fresh.addr;
    made.store = fresh.store;
    made.next = made.prev = NilAddress();
    made.first = made.last = NilAddress();
    made.attrHead = made.attrTail = NilAddress();
    made.cnt = 0;
    made.lastindex = 0;
    made.owneratr = false;
    made.Visible = true;
    std::memcpy(made.name, fresh.name, kLayerNameSize);
  }
  made.num = static_cast<std::int16_t>(DrawingState().layerCount - 1);
  if (!WriteLayer(made)) {
    FreeLayerRecord(made);
    return false;
  }
  layer = made;
  return true;
}

TImageLayerName CheckImageLayerName(std::string_view typed, const char (&own)[kLayerNameSize],
                                    char (&name)[kLayerNameSize]) {
  std::memset(name, ' ', kLayerNameSize);
  const std::string_view trimmed = TrimSpaces(typed);
  if (trimmed.empty()) return TImageLayerName::keep;
  const int check = CheckShortLayerName(trimmed);
  if (check == kLayerNameBadChar || trimmed.size() > static_cast<std::size_t>(kLayerNameSize))
    return TImageLayerName::badChar;
  std::string upper(trimmed);
  for (char& c : upper) c = UpCaseChar(c);
  std::string ownName(TrimSpaces(std::string_view(own, kLayerNameSize)));
  for (char& c : ownName) c = UpCaseChar(c);
  if (upper == ownName) return TImageLayerName::keep;
  if (check == kLayerNameTaken) return TImageLayerName::taken;
  std::memcpy(name, upper.data(), upper.size());
  return TImageLayerName::valid;
}

TShortString ImageLayerNameRefusal(TImageLayerName answer, std::string_view typed) {
  TShortString text;
  if (answer == TImageLayerName::taken) {
    AppendText(text, kShortStringMax, TrimSpaces(typed));
    AppendMessageText(text, kShortStringMax, Msg(96));
  } else {
    AssignMessageText(text, kShortStringMax, Msg(114));
  }
  return text;
}

void RegisterViewToLayerMode() {
  using namespace view_layer;
  RegisterMode(kViewToLayerMode, DefineMode<TState, TMode1007Request*>(Enter, Step, Cancel));
}

}  // namespace kv
