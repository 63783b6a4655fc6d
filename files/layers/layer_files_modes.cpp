/*
 * Moves single layers between the drawing and layer files, and shows a layer file or one layer as
 * a passing picture. Each interactive mode keeps its step in a state block: its Ask function
 * starts the request that step needs, and when the answer is back its Step function reads it from
 * the same block, sets the next step and asks again or leaves. Writing and reading hand the actual
 * transfer to modes 579 and 578. The pictures run between BeginLayerView and EndLayerView, which
 * must be called as a pair because the display settings they change are shared.
 */
#include "files/layers/layer_files_modes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layer_names.h"
#include "database/layers/layer_select_modes.h"
#include "database/ports/display.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "display/pipeline/display_messages.h"
#include "display/ports/shell.h"
#include "files/layers/layer_transfer.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/engine.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace layer_files_modes {

// The layer files' folder and the filter of their extension.
constexpr std::int16_t kLayerFilePathSlot = 8;
constexpr std::int16_t kLayerFileExtension = Msg(308);

// ---- Names ---------------------------------------------------------------------------------------

// The chosen file's full name with its own name upper-cased, the folder as it is: the folders of
// this system are found as they are spelt, the layer files are named as the system names them.
std::string LayerFileTarget(std::string_view fullName) {
  std::string target(fullName);
  const std::size_t slash = target.find_last_of("/\\");
  // Without a separator the whole text is the file's own name. Only a to z are changed, so
  // "data/Plan.lay" becomes "data/PLAN.LAY" and the bytes of accented letters stay as they are.
  for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < target.size(); ++i) {
    const char c = target[i];
    if (c >= 'a' && c <= 'z') target[i] = static_cast<char>(c - 'a' + 'A');
  }
  return target;
}

// Takes spaces off both ends without copying: the result points into the caller's text and is good
// only as long as that text lives. A text of nothing but spaces comes back empty.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// Builds message, text and message in one short string, so a long file name shares the
// kShortStringMax limit with the words around it. The info flag picks the information line over
// the input line.
void ShowLine(bool info, std::int16_t before, std::string_view text, std::int16_t after) {
  TShortString line;
  AssignMessageText(line, kShortStringMax, before);
  AppendText(line, kShortStringMax, text);
  AppendMessageText(line, kShortStringMax, after);
  if (info) {
    ShowInfoText(line.View());
  } else {
    ShowInputLine(line.View());
  }
}

std::int16_t ChooseLayer(std::int16_t prompt, TLayerRequest& request) {
  std::int16_t result = kModeLeave;
  request = TLayerRequest{};
  RequestMode521(prompt, nullptr, request, result);
  return result;
}

// ---- Views ---------------------------------------------------------------------------------------

// What a layer view changes for a while and puts back.
struct TLayerViewSaved {
  TZoomTable zoom;
  bool zoomed = false;
  std::int16_t viewKind = 0;
  std::int16_t displayListMode = 0;
};

// Fits the view to the box about its centre at a free zoom, without history or redraw; false
// (nothing changed) when the box has no area or the window no size.
bool FitViewToBox(const TVec3& lo, const TVec3& hi) {
  int width = 0, height = 0;
  DrawingWindowPort().DrawingWindowSize(width, height);
  const double dx = double{hi.x} - lo.x, dy = double{hi.y} - lo.y;
  if (width <= 0 || height <= 0 || !(dx > 0 || dy > 0)) return false;
  // The tighter side decides: a window of 800 by 600 and a box of 10 by 5 give 80 and 120, so 80
  // is taken. A side of length zero counts as HUGE_VAL and drops out, which lets a level line be
  // fitted by its width alone.
  double scale = std::min(dx > 0 ? width / dx : HUGE_VAL, dy > 0 ? height / dy : HUGE_VAL);
  // The scale and the origin are stored as singles: the far side keeps clear of the window's edge by
  // a rounding.
  scale *= 1 - 1e-6;
  // Also catches a scale that became infinite or not a number, before anything in the zoom table
  // is touched; the limits keep the value well inside the range of a single.
  if (!std::isfinite(scale) || !(scale > 1e-30) || scale > 1e30) return false;
  const double cx = (double{lo.x} + hi.x) / 2, cy = (double{lo.y} + hi.y) / 2;
  TZoomTable& table = ZoomTable();
  table.SetStep(0);
  table.SetCurrentFactor(static_cast<float>(scale));
  // The origin lies half a window below the centre in both coordinates, measured in drawing units.
  // At scale 80 a window 800 wide covers 10 units, so a centre at x 5 puts the origin at about 0.
  table.SetOrigin(static_cast<float>(cx - width / 2 / scale), static_cast<float>(cy - height / 2 / scale));
  UpdateViewWindow();
  return true;
}

// Steps 4 and 5 of a layer view: the box widened, the screen cleared, the plan view, the zoom.
TLayerViewSaved BeginLayerView(TVec3 lo, TVec3 hi, bool zoom, bool clear, float percentage) {
  TLayerViewSaved saved;
  saved.zoom = ZoomTable();
  saved.displayListMode = Sys().displayListMode;
  // The view is a passing picture: the display list keeps recording the drawing, not it.
  if (Sys().displayListMode == 2) Sys().displayListMode = 1;
  // Each side moves out by the part the percentage leaves free: at 80 a box 10 wide grows by 2 on
  // both sides to 14, at 100 it stays as it is. A percentage below 1 skips the widening.
  if (percentage >= 1) {
    const float k = 1 - percentage / 100;
    const float wx = (hi.x - lo.x) * k, wy = (hi.y - lo.y) * k;
    lo.x -= wx;
    hi.x += wx;
    lo.y -= wy;
    hi.y += wy;
  }
  if (clear) ClearActiveScreenArea();
  saved.viewKind = ViewState().ViewKind();
  if (saved.viewKind != 0) SwitchViewKind(0, false);
  if (zoom) {
    // A box that cannot be fitted does not stop the view: the message is shown and the layer is
    // drawn at the present zoom.
    saved.zoomed = FitViewToBox(lo, hi);
    if (!saved.zoomed) ShowInfoMessage(kNoZoomFitMessage);
  }
  return saved;
}

// Step 7: the zoom and the view kind put back, the picture left as it is until the next repaint.
void EndLayerView(const TLayerViewSaved& saved) {
  // Goes back in the reverse order of BeginLayerView: zoom, view kind, then the display list mode.
  if (saved.zoomed) {
    ZoomTable() = saved.zoom;
    UpdateViewWindow();
  }
  if (saved.viewKind != 0) SwitchViewKind(saved.viewKind, false);
  Sys().displayListMode = saved.displayListMode;
  DisplayShellPort().UpdateScaleStatus();
}

// Draws the chain from `first` in `store`, within the store's slot count; the break check is
// polled at its own pace and any key it reports ends the walk.
template <class Draw>
void DrawLayerChain(TRecordStore& store, TEntityAddress first, Draw draw) {
  // The limit ends a walk whose links run in a circle, which the nil test alone would never do.
  const std::int32_t limit = StoreWalkLimit(store);
  const int stride = std::max(BreakPort().PollStride(), 1);
  int polls = 0;
  TEntityAddress at = first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    // A link may point anywhere in a damaged file, so the block and the record are checked before
    // the address is read; a bad link ends the picture with what has been drawn so far.
    if (!IsValidAddress(at) || at.block >= store.BlockCount || !UsedRecordPointer(store, at)) break;
    TEntityRecord entity;
    if (!ReadEntityFrom(entity, at, store)) break;
    draw(entity);
    at = entity.next;
    if (++polls >= stride) {
      polls = 0;
      if (BreakPort().CheckBreak() != kBreakNone) break;
    }
  }
}

// The layer file's own store, open for reading only, freed when it goes.
class TLayerFileStore {
 public:
  explicit TLayerFileStore(std::string_view fileName) {
    if (!AllocRecordStore(store_)) return;
    // The open mode is a global setting, hence it is put back right after the open, whether that
    // worked or not; otherwise later stores would be opened for reading only.
    const std::int16_t mode = StoreOpenMode();
    SetStoreOpenMode(kReadOnlyShared);
    opened_ = OpenRecordStore(fileName, *store_) == kOpenStoreOk;
    SetStoreOpenMode(mode);
  }
  // Freeing closes the file without writing a page back.
  ~TLayerFileStore() {
    if (store_) FreeRecordStore(store_);
  }
  TLayerFileStore(const TLayerFileStore&) = delete;
  TLayerFileStore& operator=(const TLayerFileStore&) = delete;
  // To be asked before Store(), which follows the pointer without a test of its own.
  bool Opened() const { return store_ && opened_; }
  TRecordStore& Store() { return *store_; }

 private:
  // Read, others not denied: a layer file on a read-only medium previews.
  static constexpr std::int16_t kReadOnlyShared = 64;
  TRecordStore* store_ = nullptr;
  bool opened_ = false;
};

// Block 0's piece at 128 holds the extents in its words 1 to 6, the piece at 160 the first entity's
// address in its word 3.
constexpr TEntityAddress kExtentsPiece{0, 128};
constexpr TEntityAddress kChainPiece{0, 160};

// Words are four bytes long, so word n starts at byte 4n: the low corner is in words 1 to 3 at
// bytes 4, 8 and 12, the high corner in words 4 to 6 at bytes 16, 20 and 24, and the chain's
// address in word 3 at byte 12. When either piece is not in use, the answer is false and the
// outputs are left unset.
bool ReadLayerFileHead(TRecordStore& store, TVec3& lo, TVec3& hi, TEntityAddress& first) {
  const std::uint8_t* extents = UsedRecordPointer(store, kExtentsPiece);
  const std::uint8_t* chain = UsedRecordPointer(store, kChainPiece);
  if (!extents || !chain) return false;
  lo = {LoadSingle(extents + 4), LoadSingle(extents + 8), LoadSingle(extents + 12)};
  hi = {LoadSingle(extents + 16), LoadSingle(extents + 20), LoadSingle(extents + 24)};
  first = GetAddress(chain, 12);
  return true;
}

// Keeps infinite and not-a-number corners out of the widening and the zoom. A box turned inside
// out passes here; FitViewToBox refuses it when neither side is above zero.
bool FiniteBox(const TVec3& lo, const TVec3& hi) {
  for (float v : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace layer_files_modes
}  // namespace

// The array is filled up with blanks and has no terminator. Blanks may stand only at the end:
// "WALL    " passes, while "WA LL   " fails at the first L after the blank. A name of blanks alone
// fails at its first character.
bool IsValidLayerName8(const char (&name)[kLayerNameSize]) {
  if (name[0] == ' ') return false;
  bool blank = false;
  for (char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      blank = true;
      continue;
    }
    // The lower limit has to come before strchr, which would find a zero byte as the end of its
    // own list.
    if (blank || c < 32 || c >= 127 || std::strchr("\"*./:?\\", c) != nullptr) return false;
  }
  return true;
}

// Works on the unsigned value, so that bytes from 128 up, such as those of accented letters, pass
// through the last range; as signed characters they would be negative and fail. Refused are, among
// others, the space, the period, the comma, both slashes, the colon and the vertical bar.
bool IsValidLayerNameChar(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  return c == '!' || (c >= '#' && c <= '*') || c == '-' || (c >= '0' && c <= '9') || (c >= '?' && c <= 'Z') ||
         (c >= '^' && c <= '{') || c >= '}';
}

// The name must come without its folder, as a slash is refused. The length is counted in bytes. On
// success message is set to 0, otherwise to the text number the caller shows. The empty name needs
// its own branch, because all_of would accept it.
bool CheckLayerFileName(std::string_view name, std::int16_t& message) {
  if (name.empty()) {
    message = kLayerFileNameEmptyMessage;
  } else if (name.size() > static_cast<std::size_t>(kLayerFileNameMax)) {
    message = kLayerFileNameLongMessage;
  } else if (!std::all_of(name.begin(), name.end(), IsValidLayerNameChar)) {
    message = kLayerFileNameCharMessage;
  } else {
    message = 0;
    return true;
  }
  return false;
}

void DrawLayerFilePreview(std::string_view fileName, bool zoom, bool clear, float percentage) {
  using namespace layer_files_modes;
  TLayerFileStore file(fileName);
  TVec3 lo, hi;
  TEntityAddress first;
  // The order matters: Store() may be used only once Opened() has said yes, and the corners are
  // tested only after the head has filled them. These checks and the one for an empty chain come
  // before BeginLayerView, so a return here leaves the view as it was.
  if (!file.Opened() || !ReadLayerFileHead(file.Store(), lo, hi, first) || !FiniteBox(lo, hi)) {
    ShowInfoMessage(kLayerPreviewUnreadableMessage);
    return;
  }
  if (IsNilAddress(first)) {
    ShowInfoMessage(kLayerFileEmptyMessage);
    return;
  }
  const TLayerViewSaved saved = BeginLayerView(lo, hi, zoom, clear, percentage);
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  DrawLayerChain(file.Store(), first, [&](const TEntityRecord& entity) {
    // Not DrawEntityInContext: the drawing's selection sets hold addresses of its own store, which
    // would highlight whatever entity of the file sits at the same address.
    ctx.highlight = 0;
    DrawEntityAsGiven(ctx, entity, kDrawDraw, false);
  });
  EndLayerView(saved);
}

void ShowLayerAlone(TEntityAddress address, bool zoom, bool clear, float percentage) {
  using namespace layer_files_modes;
  TLayerRecord layer;
  if (!ReadLayer(address, layer) || IsNilAddress(layer.first)) {
    ShowInfoMessage(kLayerEmptyMessage);
    return;
  }
  const TLayerViewSaved saved = BeginLayerView(layer.min, layer.max, zoom, clear, percentage);
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  DrawLayerChain(DrawingStore(), layer.first,
            [&](const TEntityRecord& entity) { DrawEntityInContext(ctx, entity, kDrawDraw, false); });
  EndLayerView(saved);
}

namespace {
namespace layer_files_modes {

// ---- Mode 528 ------------------------------------------------------------------------------------

constexpr int kWriteMenu = 135;
constexpr std::int16_t kWriteChoicePrompt = Msg(1484);
constexpr std::int16_t kWriteTitle = Msg(309);
constexpr std::int16_t kFileWord = Msg(401);
constexpr std::int16_t kExistsWord = Msg(96);
constexpr std::int16_t kReplacePrompt = Msg(1370);
constexpr std::int16_t kWritingMessage = Msg(311);
constexpr std::int16_t kWritingEndMessage = Msg(312);
constexpr std::int16_t kWriteRefusedMessage = Msg(1896);
constexpr std::int16_t kWriteRefused = -99;

// Choose a layer, name the file, confirm if that file exists, write. After the write, whatever its
// result, and after a No or a cancelled file dialog the mode is back at the choice; the back key
// there leaves it.
enum TWriteStep : std::int16_t { kWriteChoose = 1, kWriteName, kWriteConfirm, kWriteRun };

struct TWriteState {
  std::int16_t step;
  TLayerRequest request;
  TShortString name;
  TShortString fullName;
  TOpenFileRequest file;
  TYesNoRequest question;
  TMode579Request write;
  TEntityAddress layer;
};
static_assert(std::is_trivially_destructible_v<TWriteState>);

// The name a layer's file is offered under: its 8-character name trimmed, or its long name when the
// name is a shortened one.
TShortString SuggestedFileName(TEntityAddress address) {
  TLayerRecord layer;
  if (!ReadLayer(address, layer)) return {};
  const std::string_view name8(layer.name, kLayerNameSize);
  TShortString longName;
  if (name8.find('~') != std::string_view::npos && GetLayerLongName(address, longName) && !longName.Empty()) {
    return longName;
  }
  return TShortString(Trimmed(name8));
}

std::int16_t AskWrite(TWriteState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kWriteChoose:
      // The highlight is switched on for the write itself, and each way back to the choice passes
      // here and takes it off.
      SetGaugeHighlight(false);
      return ChooseLayer(kWriteChoicePrompt, s.request);
    case kWriteName:
      SetMenuNumber(kWriteMenu);
      ClearKeyMenu();
      s.file = TOpenFileRequest{};
      // Has to be set before each file request, as the reading and preview modes set the same
      // variable to open.
      FileDialogKind() = kFileDialogKindSave;
      RequestOpenFile(&s.name, kLayerFilePathSlot, kLayerFileExtension, kWriteTitle, 0, 0, &s.fullName, 1, s.file,
                      result);
      return result;
    case kWriteConfirm:
      ShowPromptMessage(kReplacePrompt);
      RequestYesNo(0, s.question, result);
      return result;
    default: {
      ClearKeyMenu();
      SetGaugeHighlight(true);
      const std::string target = LayerFileTarget(s.fullName.View());
      ShowLine(false, kWritingMessage, target, kWritingEndMessage);
      RequestMode579(s.layer, target, s.write, result);
      return result;
    }
  }
}

std::int16_t StepWrite(TWriteState& s) {
  switch (s.step) {
    case kWriteChoose: {
      TLayerRecord layer;
      // With no layer chosen, or one that cannot be read, only the back key leaves; another key
      // brings the choice up again.
      if (s.request.resultKind != kLayerChosen || !ReadLayer(s.request.layer, layer)) {
        return s.request.key == kBackKey ? kModeLeave : AskWrite(s);
      }
      s.layer = layer.addr;
      s.name = SuggestedFileName(layer.addr);
      s.step = kWriteName;
      return AskWrite(s);
    }
    case kWriteName: {
      if (s.file.status != 0) {
        s.step = kWriteChoose;
        return AskWrite(s);
      }
      std::int16_t message = 0;
      if (!CheckLayerFileName(s.name.View(), message)) {
        ShowInfoMessage(message);
        return AskWrite(s);
      }
      // The test for an existing file uses the same upper-cased name that the write will use; with
      // the name as chosen it could miss the file about to be replaced.
      const std::string target = LayerFileTarget(s.fullName.View());
      if (FileExistsByName(target)) {
        ShowLine(true, kFileWord, target, kExistsWord);
        s.step = kWriteConfirm;
      } else {
        s.step = kWriteRun;
      }
      return AskWrite(s);
    }
    case kWriteConfirm:
      s.step = s.question.answer != 0 ? kWriteRun : kWriteChoose;
      return AskWrite(s);
    default:
      if (s.write.result == kWriteRefused) {
        ShowInfoMessage(kWriteRefusedMessage);
      } else if (s.write.result != 0) {
        ShowFileErrorText(s.write.result, LayerFileTarget(s.fullName.View()));
      }
      s.step = kWriteChoose;
      return AskWrite(s);
  }
}

std::int16_t EnterWrite(TWriteState& s) {
  s.layer = DrawingSettings().CurrentLayer();
  s.step = kWriteChoose;
  return AskWrite(s);
}

// ---- Mode 529 ------------------------------------------------------------------------------------

constexpr int kClashMenu = 136;
constexpr std::int16_t kReadTitle = Msg(315);
constexpr std::int16_t kFileMissing = 2;
constexpr std::int16_t kNotLayerFileMessage = Msg(1398);
constexpr std::int16_t kReadRefused98Message = Msg(1886);
constexpr std::int16_t kReadRefused97Message = Msg(1897);
constexpr std::int16_t kClashMessage = Msg(3099);
constexpr std::int16_t kClashEndMessage = Msg(3100);
constexpr std::int16_t kNewNamePrompt = Msg(3101);
constexpr std::int16_t kBadNameMessage = Msg(1179);
constexpr std::int16_t kNameTakenMessage = Msg(1178);

// Choose a file, read it into a new layer, and on a name clash ask whether to replace; a No leads
// to the new name. The layer's record is created before the read, but it goes under a name only in
// EnterNewLayer.
enum TReadStep : std::int16_t { kReadFile = 1, kReadRun, kReadClash, kReadNewName };

struct TReadState {
  std::int16_t step;
  TShortString name;
  TShortString fullName;
  TOpenFileRequest file;
  TEntityAddress layer;  // the new layer while it is not in the list
  TEntityAddress clash;
  TShortString edited;
  TYesNoRequest question;
  TStringRequest edit;
  TMode578Request read;
};
static_assert(std::is_trivially_destructible_v<TReadState>);

std::int16_t AskRead(TReadState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kReadFile:
      ClearKeyMenu();
      s.file = TOpenFileRequest{};
      FileDialogKind() = kFileDialogKindOpen;
      RequestOpenFile(&s.name, kLayerFilePathSlot, kLayerFileExtension, kReadTitle, 0, 0, &s.fullName, 1, s.file,
                      result);
      return result;
    case kReadRun:
      RequestMode578(s.layer, 0, 0, LayerFileTarget(s.fullName.View()), s.read, result);
      return result;
    case kReadClash:
      SetMenuNumber(kClashMenu);
      ShowLine(false, kClashMessage, Trimmed(s.name.View()), kClashEndMessage);
      RequestYesNo(0, s.question, result);
      return result;
    default:
      ClearMenuShowExitKey();
      ShowPromptMessage(kNewNamePrompt);
      RequestEditString(&s.edited, kLayerFileNameMax, s.edit, result);
      return result;
  }
}

// Frees the record of a layer that was created but not entered. The address is made nil
// afterwards, so a second call does nothing.
void DropNewLayer(TReadState& s) {
  if (IsNilAddress(s.layer)) return;
  TLayerRecord layer;
  if (ReadLayer(s.layer, layer)) FreeLayerRecord(layer);
  SetNilAddress(s.layer);
}

void ShowReadError(std::int16_t code, std::string_view fileName) {
  switch (code) {
    case -5: ShowInfoMessage(kNotLayerFileMessage); break;
    case -98: ShowInfoMessage(kReadRefused98Message); break;
    case -97: ShowInfoMessage(kReadRefused97Message); break;
    default: ShowFileErrorText(code, fileName); break;
  }
}

// The new layer enters the drawing under the name; it is no longer ours to drop.
void EnterNewLayer(TReadState& s, std::string_view name, TEntityAddress replaced, bool makeCurrent) {
  char name8[kLayerNameSize];
  std::string longName;
  MakeLayerName8(name, name8, longName);
  EnterReadLayer(s.layer, name8, longName, replaced, makeCurrent);
  // If the address stayed, a later DropNewLayer would free a layer the drawing now uses.
  SetNilAddress(s.layer);
}

std::int16_t StepRead(TReadState& s) {
  switch (s.step) {
    case kReadFile: {
      if (s.file.status != 0) return kModeLeave;
      const std::string target = LayerFileTarget(s.fullName.View());
      if (!FileExistsByName(target)) {
        ShowFileErrorText(kFileMissing, target);
        return AskRead(s);
      }
      TLayerRecord layer;
      if (DrawingState().layerCount >= GetMaxLayerCount() || !CreateLayerRecord(layer)) return AskRead(s);
      s.layer = layer.addr;
      s.step = kReadRun;
      return AskRead(s);
    }
    case kReadRun: {
      if (s.read.result != 0) {
        ShowReadError(s.read.result, LayerFileTarget(s.fullName.View()));
        DropNewLayer(s);
        return kModeLeave;
      }
      s.name = TShortString(Trimmed(s.name.View()));
      char name8[kLayerNameSize];
      std::string longName;
      MakeLayerName8(s.name.View(), name8, longName);
      if (!FindOtherLayerWithName(name8, longName, s.layer, s.clash)) {
        // Without a clash the new layer is not made current; after a clash both ways of entering
        // it, replacing and renaming, make it current.
        EnterNewLayer(s, s.name.View(), NilAddress(), false);
        return kModeLeave;
      }
      s.step = kReadClash;
      return AskRead(s);
    }
    case kReadClash:
      if (s.question.answer != 0) {
        EnterNewLayer(s, s.name.View(), s.clash, true);
        return kModeLeave;
      }
      s.edited = s.name;
      s.step = kReadNewName;
      return AskRead(s);
    default: {
      // Leaving the line without finishing it gives up the read: the layer is already filled but
      // has not been entered, so it is freed.
      if (s.edit.resultKind != kInputDone) {
        DropNewLayer(s);
        return kModeLeave;
      }
      char name8[kLayerNameSize];
      std::string longName;
      MakeLayerName8(s.edited.View(), name8, longName);
      TEntityAddress other;
      if (!IsValidLayerName8(name8)) {
        ShowInfoMessage(kBadNameMessage);
      } else if (FindOtherLayerWithName(name8, longName, s.layer, other)) {
        ShowInfoMessage(kNameTakenMessage);
      } else {
        EnterNewLayer(s, s.edited.View(), NilAddress(), true);
        return kModeLeave;
      }
      return AskRead(s);
    }
  }
}

std::int16_t EnterRead(TReadState& s) {
  // Must come first: DropNewLayer goes by this address, and before the read there is no layer to
  // free.
  SetNilAddress(s.layer);
  TLayerRecord current;
  if (ReadCurrentLayer(current)) GetLayerDisplayName(current, s.name);
  s.step = kReadFile;
  return AskRead(s);
}

// ---- Modes 556 and 580 ---------------------------------------------------------------------------

constexpr std::int16_t kChooseLabel = Msg(4378);
constexpr std::int16_t kZoomLabel = Msg(3691);
constexpr std::int16_t kClearLabel = Msg(3809);
constexpr std::int16_t kFillOnLabel = Msg(4606);
constexpr std::int16_t kFillLabel = Msg(4607);
constexpr std::int16_t kZoomOnMessage = Msg(1212), kZoomOffMessage = Msg(1316);
constexpr std::int16_t kClearOnMessage = Msg(5738), kClearOffMessage = Msg(5739);
constexpr std::int16_t kFillOnMessage = Msg(5740), kFillOffMessage = Msg(5741);
constexpr std::int16_t kFillPrompt = Msg(5631);
constexpr std::int16_t kFillLength = 8;
constexpr std::int16_t kPreviewTitle = Msg(1149);
constexpr std::int16_t kLayerViewChoicePrompt = Msg(6354);
constexpr std::int16_t kShowingFileMessage = Msg(1211);
constexpr std::int16_t kShowingLayerMessage = Msg(1581);
constexpr std::int16_t kShowingEndMessage = Msg(278);

enum TViewStep : std::int16_t { kViewMenu = 1, kViewChoose, kViewFill };

struct TViewModeState {
  std::int16_t step;
  std::uint8_t ofFile;  // 556: a layer file; 580: a layer of the drawing
  TKeyOrPointRequest menu;
  TOpenFileRequest file;
  TLayerRequest request;
  TShortString name;
  TShortString fullName;
  // Working copy for the input line; it reaches the view settings only when StepView finds it from
  // 1 to 100.
  float fill;
  TRealRequest real;
};
static_assert(std::is_trivially_destructible_v<TViewModeState>);

// With the fill off, 100 makes BeginLayerView's widening zero, so the box fills the window.
float ViewPercentage() { return ViewState().LayerViewFillOn() ? ViewState().LayerViewFill() : 100.0f; }

std::int16_t AskView(TViewModeState& s) {
  std::int16_t result = kModeLeave;
  const TViewState& v = ViewState();
  switch (s.step) {
    case kViewChoose:
      if (!s.ofFile) return ChooseLayer(kLayerViewChoicePrompt, s.request);
      ClearKeyMenu();
      s.file = TOpenFileRequest{};
      FileDialogKind() = kFileDialogKindOpen;
      RequestOpenFile(&s.name, kLayerFilePathSlot, kLayerFileExtension, kPreviewTitle, 0, 0, &s.fullName, 1, s.file,
                      result);
      return result;
    case kViewFill:
      s.fill = v.LayerViewFill();
      RequestGetReal(&s.fill, kFillLength, kFillPrompt, 0, s.real, result);
      return result;
    default:
      s.step = kViewMenu;
      SetMenuNumber(s.ofFile ? 648 : 632);
      ClearKeyMenu();
      // The key numbers here must agree with the cases in TakeViewKey: 1 chooses, 3, 4 and 6
      // switch, 7 sets the fill.
      SetKeyLabel(1, kChooseLabel, true);
      SetToggleKeyLabel(3, kZoomLabel, v.LayerViewZoom(), true);
      SetToggleKeyLabel(4, kClearLabel, v.LayerViewClear(), true);
      SetToggleKeyLabel(6, kFillOnLabel, v.LayerViewFillOn(), true);
      if (v.LayerViewFillOn()) SetKeyLabel(7, kFillLabel, true);
      ShowExitKey();
      ShowPromptMessage(s.ofFile ? Msg(5276) : Msg(5749));
      RequestKeyOrPoint(0, s.menu, result);
      return result;
  }
}

// Callers pass the new value, already turned round. The switches live in ViewState, so modes 556
// and 580 share them and they outlast the mode.
void Flip(bool on, void (TViewState::*set)(bool), std::int16_t onMessage, std::int16_t offMessage) {
  (ViewState().*set)(on);
  ShowInfoMessage(on ? onMessage : offMessage);
}

std::int16_t TakeViewKey(TViewModeState& s) {
  TViewState& v = ViewState();
  if (s.menu.key == kBackKey) {
    DisplayShellPort().UpdateScaleStatus();
    return kModeLeave;
  }
  switch (FunctionKeyIndex(s.menu.key)) {
    case 1: s.step = kViewChoose; break;
    case 3: Flip(!v.LayerViewZoom(), &TViewState::SetLayerViewZoom, kZoomOnMessage, kZoomOffMessage); break;
    case 4: Flip(!v.LayerViewClear(), &TViewState::SetLayerViewClear, kClearOnMessage, kClearOffMessage); break;
    case 6: Flip(!v.LayerViewFillOn(), &TViewState::SetLayerViewFillOn, kFillOnMessage, kFillOffMessage); break;
    case 7:
      if (v.LayerViewFillOn()) s.step = kViewFill;
      break;
    default: break;
  }
  return AskView(s);
}

std::int16_t StepView(TViewModeState& s) {
  const TViewState& v = ViewState();
  switch (s.step) {
    case kViewChoose:
      if (s.ofFile && s.file.status == 0) {
        const std::string target = LayerFileTarget(s.fullName.View());
        ShowLine(true, kShowingFileMessage, target, kShowingEndMessage);
        DrawLayerFilePreview(target, v.LayerViewZoom(), v.LayerViewClear(), ViewPercentage());
      } else if (!s.ofFile && s.request.resultKind == kLayerChosen) {
        TLayerRecord layer;
        if (ReadLayer(s.request.layer, layer)) {
          ShowLine(true, kShowingLayerMessage, LayerListName(layer), kShowingEndMessage);
          ShowLayerAlone(layer.addr, v.LayerViewZoom(), v.LayerViewClear(), ViewPercentage());
        }
      }
      s.step = kViewMenu;
      return AskView(s);
    case kViewFill:
      // A value out of range, or not a number, is dropped without a message and the old fill
      // stays.
      if (s.fill >= 1 && s.fill <= 100) ViewState().SetLayerViewFill(s.fill);
      s.step = kViewMenu;
      return AskView(s);
    default: return TakeViewKey(s);
  }
}

std::int16_t EnterView(TViewModeState& s, bool ofFile) {
  s.ofFile = ofFile ? 1 : 0;
  if (std::fabs(ViewState().LayerViewFill()) < 0.000001f) ViewState().SetLayerViewFill(100);
  s.step = kViewMenu;
  return AskView(s);
}

// ---- Mode 559 ------------------------------------------------------------------------------------

// The macro's parameter record as the macro machine fills it: the file name (a short string of
// 255), the zoom and clear flags, the percentage's single.
static_assert(sizeof(TShortString) == 256 && offsetof(TMode559Request, flag) == 256 &&
              offsetof(TMode559Request, flag2) == 257 && offsetof(TMode559Request, value) == 260 &&
              sizeof(TMode559Request::value) == 4);

}  // namespace layer_files_modes
}  // namespace

TModeEntry WriteLayerFileModeEntry() {
  using namespace layer_files_modes;
  return DefineMode<TWriteState, void>(EnterWrite, StepWrite);
}

TModeEntry ReadLayerFileModeEntry() {
  using namespace layer_files_modes;
  // Of the modes here this one alone passes a third function, because its state can hold a record
  // not yet part of the drawing: the new layer before it is entered.
  return DefineMode<TReadState, void>(EnterRead, StepRead, [](TReadState& s) { DropNewLayer(s); });
}

TModeEntry ViewLayerFileModeEntry() {
  using namespace layer_files_modes;
  return DefineMode<TViewModeState, void>([](TViewModeState& s) { return EnterView(s, true); }, StepView);
}

TModeEntry ViewLayerModeEntry() {
  using namespace layer_files_modes;
  return DefineMode<TViewModeState, void>([](TViewModeState& s) { return EnterView(s, false); }, StepView);
}

TModeEntry PreviewLayerFileModeEntry() {
  return DefineMode<std::int16_t, TMode559Request>(
      [](std::int16_t&, TMode559Request& block) {
        // The percentage arrives as the raw bits of a single: 0x42C80000 stands for 100.0, while
        // read as an integer it would be 1120403456. No question is asked, so the mode draws on
        // entry and leaves.
        DrawLayerFilePreview(block.name.View(), block.flag != 0, block.flag2 != 0, std::bit_cast<float>(block.value));
        return kModeLeave;
      },
      [](std::int16_t&, TMode559Request&) { return kModeLeave; });
}

bool RegisterLayerFileViewModes() {
  // Each later call stands before the && so that it runs even when an earlier one failed; a mode
  // already registered does not keep the others out.
  bool ok = RegisterMode(kWriteLayerFileMode, WriteLayerFileModeEntry());
  ok = RegisterMode(kReadLayerFileMode, ReadLayerFileModeEntry()) && ok;
  ok = RegisterMode(kViewLayerFileMode, ViewLayerFileModeEntry()) && ok;
  ok = RegisterMode(kPreviewLayerFileMode, PreviewLayerFileModeEntry()) && ok;
  ok = RegisterMode(kViewLayerMode, ViewLayerModeEntry()) && ok;
  return ok;
}

}  // namespace kv
