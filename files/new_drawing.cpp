#include "files/new_drawing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/selection/selection_sets.h"
#include "database/store/entity_address.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_messages.h"
#include "files/list_files.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace new_drawing {

constexpr int kColourNameFirstMessage = 602;
constexpr int kColourNames = 15;
constexpr int kColourNameLength = 8;

// The grid of the first layer: shown every 4 inches, its second grid every 4 feet, the snap every
// 16 feet; in drawing units (384 to the foot).
constexpr float kFirstLayerShowDivs = 128.0f;
constexpr float kFirstLayerShow1Divs = 1536.0f;
constexpr float kFirstLayerSnapDivs = 6144.0f;
constexpr std::int16_t kFirstLayerReservedWord = 8;

// The user's folder first; only the language folder's failure is reported, as the user's folder
// holds no lists until the user saves one.
bool ReadListFromEitherFolder(int message, const auto& readQuiet) {
  if (readQuiet(ListFileName(kPathSlotUserLists, message)) == 0) return true;
  const std::string name = ListFileName(kPathSlotLanguage, message);
  const std::int32_t code = readQuiet(name);
  if (code != 0) ShowFileErrorText(code, name);
  return code == 0;
}

int ReadDefaultLists() {
  TSystemVariables& sys = Sys();
  if (!ReadListFromEitherFolder(kScaleListReadName, [](const std::string& name) { return ReadScaleListQuiet(name); })) {
    return kNewDrawingNoScaleList;
  }
  const auto valueList = [](TValueListHolder& holder) {
    return [&holder](const std::string& name) {
      return ReadValueListQuiet(holder, name, kListEntries, TValueListEnd::kMinusOne);
    };
  };
  if (!ReadListFromEitherFolder(kAngleListReadName, valueList(sys.angleSteps))) return kNewDrawingNoAngleList;
  if (!ReadListFromEitherFolder(kLengthListReadName, valueList(sys.lengthSteps))) return kNewDrawingNoLengthList;
  if (!ReadValueList(sys.realSteps, ListFileName(kPathSlotLanguage, kRealStepListReadName), kListEntries,
                     TValueListEnd::kFileEnd)) {
    return kNewDrawingNoValueList;
  }
  return kNewDrawingOk;
}

void SetColourNames() {
  for (int n = 0; n < kColourNames; ++n) {
    const std::string text = MessageText(Msg(kColourNameFirstMessage) + n);
    char* name = Sys().colourNames[n];
    std::memset(name, ' ', kColourNameLength);
    std::memcpy(name, text.data(), std::min<std::size_t>(text.size(), kColourNameLength));
  }
}

// Whatever went wrong before: values derived from the header, and no selection left over from the
// previous drawing.
void FinishNewDrawing() {
  RecomputeZoomScales();
  ResetSelectionSets();
}

}  // namespace new_drawing
}  // namespace

void ResetNewDrawingRecords() {
  TDrawingState& state = DrawingState();
  state.firstLayer = NilAddress();
  state.lastLayer = NilAddress();
  state.layerCount = 0;
  state.scratchLayer = NilAddress();
  DrawingHeader().version = kProgramVersion;
  DefaultDrawingHeader();
  TDrawingSettings& settings = DrawingSettings();
  settings.SetCurrentLayer(NilAddress());
  settings.SetAttributeHead(NilAddress());
  settings.SetAttributeTail(NilAddress());
  ClearUndoJournals();
}

int InitNewDrawing() {
  using namespace new_drawing;
  // The header first: reading the lists fills the zoom table and its count, which the defaults
  // would overwrite.
  ResetNewDrawingRecords();
  SetColourNames();
  if (const int code = ReadDefaultLists(); code != kNewDrawingOk) {
    FinishNewDrawing();
    return code;
  }
  int result = kNewDrawingOk;
  if (!NewDrawingDefaults()) result = kNewDrawingNoDefaults;
  TLayerRecord scratch;
  if (CreateLayerRecord(scratch)) {
    DrawingState().scratchLayer = scratch.addr;
  } else {
    result = kNewDrawingNoLayerRecord;
  }
  ResetEntityStyle();
  FinishNewDrawing();
  return result;
}

bool NewDrawingDefaults() {
  TViewState& view = ViewState();
  DefaultViewState(view);
  bool made = true;
  for (int kind = 0; kind <= 3; ++kind) {
    view.SetViewKind(static_cast<std::int16_t>(kind));
    TViewRecord record;
    if (!CreateView(record)) {
      made = false;
      break;
    }
    view.SetAddress(view_at::kViewSlotAddresses + 4 * kind, record.addr);
  }
  view.SetViewKind(0);
  return made;
}

bool InitNewDrawingHeader() {
  using namespace new_drawing;
  TLayerRecord layer;
  if (CreateLayer(layer) != kCreateLayerOk) return false;
  const std::string name = MessageText(Msg(102)) + std::to_string(DrawingState().layerCount);
  std::memset(layer.name, ' ', kLayerNameSize);
  std::memcpy(layer.name, name.data(), std::min<std::size_t>(name.size(), kLayerNameSize));
  layer.showdivs = TVec3{kFirstLayerShowDivs, kFirstLayerShowDivs, 0};
  layer.shw1divs = TVec3{kFirstLayerShow1Divs, kFirstLayerShow1Divs, 0};
  layer.snapdivs = TVec3{kFirstLayerSnapDivs, kFirstLayerSnapDivs, 0};
  layer.gridorg = TVec3{0, 0, 0};
  layer.snapgrid = true;
  layer.showdivsOn = true;
  layer.shw1divsOn = true;
  layer.angleSteps = kFirstLayerReservedWord;
  layer.onoff = 0;
  layer.color = 1;
  layer.Visible = true;
  if (!WriteLayer(layer)) return false;
  return MakeLayerCurrent(layer.addr, true);
}

}  // namespace kv
