/*
 * Drives an interactive mode that hands two picked solids, or one to be measured, to a separate
 * modeller program and takes its result back into the drawing. Ask sets up the menu and the
 * request for the current step; Step reads the answer, may change the step, and calls Ask again,
 * all on one TSolidOpState. An operation runs through RunModeller and LoadResult, and MergeResult
 * then exchanges inputs and result within one undo step. Measuring uses the same run but only
 * reads attributes of the loaded layer. The run's files live in a private folder that goes when
 * the run's object does.
 */
#include "model3d/solids/solid_operations.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "commands2d/measure/measure_texts.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/pen_tables.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/records/child_records.h"
#include "database/selection/selection_run.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/highlight.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/input/event_queue.h"
#include "engine/input/key_buffer.h"
#include "engine/input/key_conversion.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/area_volume_format.h"
#include "foundation/text/message_file.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "model3d/commands/command_frame.h"
#include "model3d/solids/scratch_copies.h"
#include "platform/files/program_folder.h"
#include "platform/system/process.h"
#include "shell/console/crt_screen.h"
#include "shell/console/crt_text.h"
#include "symbols/library/layer_files.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace solid_ops {

namespace fs = std::filesystem;

constexpr std::int16_t kMainMenu = 954;
constexpr std::int16_t kMarkMenu = 959;
constexpr std::int16_t kValuesMenu = 960;
constexpr std::int16_t kOperationLabels[3] = {Msg(4202), Msg(4203), Msg(4204)};
constexpr std::int16_t kUndoLabel = Msg(3402);
constexpr std::int16_t kMarkLabel = Msg(4206), kValuesLabel = Msg(4207), kSettingsLabel = Msg(4205);
constexpr std::int16_t kPickAPrompt = Msg(2474), kPickBPrompt = Msg(2475), kRunningPrompt = Msg(2476);
constexpr std::int16_t kSolidUnreadable = Msg(2472);
constexpr std::int16_t kValuesPrompt = Msg(2486), kSettingsPrompt = Msg(2487), kLengthPrompt = Msg(2488);
constexpr std::int16_t kPrecisionPrompt = Msg(2489);
constexpr std::int16_t kPrecisionLabels[4] = {Msg(4208), Msg(4209), Msg(4210), Msg(4211)};
constexpr std::int16_t kLengthLabel = Msg(4212), kPrecisionLabel = Msg(4213);
constexpr std::int16_t kEpsilonFiveLabel = Msg(4254);
constexpr std::int16_t kVolumeLabel = Msg(4777), kAreaLabel = Msg(4778), kBothLabel = Msg(4217);
constexpr std::int16_t kCentreLabel = Msg(3871);
constexpr std::int16_t kPlaceTextPrompt = Msg(368);
constexpr std::int16_t kCentrePrompt = Msg(1522), kCentreMarkerLabel = Msg(4780), kCentrePointLabel = Msg(4781);
// The marking prompts and switch texts have numbers of their own: 338 and 1451 to 1453 tell of groups.
constexpr std::int16_t kMarkPrompt = Msg(2499), kUnmarkPrompt = Msg(2500), kUnmarkOn = Msg(2502), kUnmarkOff = Msg(2503);
constexpr std::int16_t kUnmarkLabel = Msg(4776), kMarkedCount = Msg(2521), kUnmarkedCount = Msg(2520);
constexpr std::int16_t kVolumePrefix = Msg(2495), kAreaPrefix = Msg(2496);
constexpr std::int16_t kResultFileName = Msg(2460), kParameterFileName = Msg(2461), kWorkFileName = Msg(2501);
constexpr std::int16_t kModellerName = Msg(2669);
constexpr std::int16_t kNotStarted = Msg(2478), kParameterFileFailed = Msg(2479), kDrawingNotCopied = Msg(2480);
constexpr std::int16_t kResultUnreadable = Msg(2492);
constexpr std::int16_t kStoppedByUser = Msg(2497);   // the run was stopped: nothing loaded
constexpr std::int16_t kUndoNotNewest = Msg(2498);   // another step came after the operation's
constexpr std::int16_t kNoTemporaryLayer = Msg(2504);
constexpr std::int16_t kOperationStepLabel = Msg(4201);
// Sent to the modeller in place of the 1 to 3 that the menu keys store in solidOperation.
// RunMeasures then passes the same solid as both A and B.
constexpr int kMeasuresOperation = 11;
// The pause between two polls in WaitForModeller. 5000 microseconds are 5 ms, so output, window
// messages and Esc are looked at no more than about 200 times a second.
constexpr int kWaitSliceMicros = 5000;

// The state kept in TSolidOpState::step. Ask and Step both switch on it, so a new value needs a
// case in each: without one Ask returns kModeLeave and Step falls back to kLeave.
enum TStep : std::int32_t {
  kLeave = 0,
  kPickA = 1,
  kPickB = 2,
  kMark = 4,
  kValues = 5,
  kSettings = 6,
  kLength = 7,
  kPrecision = 8,
  kPlaceText = 10,
  // 11 to 15: the text parameter of key 1 to 5 of the placing menu.
  kTextParameter = 11,
  // The five values must stay consecutive. Key 3 gives step 11 + 3 - 1 = 13 in StepPlaceText, and
  // Ask turns it back into parameter 13 - 11 + 1 = 3.
  kLastTextParameter = 15,
  kCentre = 16,
  kEpsilon = 17,
};

// Where the undo journal's append side stood after the operation's step: while it still stands
// there, that step is the newest.
struct TJournalPosition {
  std::uint16_t page = 0;
  std::uint16_t top = 0;
  // Stays 0 until JournalPosition has read the journal's page. SamePosition refuses such a
  // position, even against another like it, so a default one stands for no operation to undo.
  std::uint8_t valid = 0;
};

// What the mode keeps between two events. Enter resets it by assigning a fresh value. The
// assertion below demands a trivial destructor, so a member that owns memory, such as std::string
// or std::vector, does not fit in here.
struct TSolidOpState {
  std::int32_t step;
  // Copies from the moment of picking. RunOperation and MergeResult read the records again by
  // address, because the stored ones may have changed since.
  TEntityRecord solidA, solidB;
  std::uint8_t kept;  // the inputs of the last operation are in the scratch layer
  TJournalPosition undoAt;
  std::uint8_t unmark;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selection;
  // RunMeasures fills the first two and clears all three; StepValues makes chosenText from them,
  // and the placing step is entered only when that is not empty.
  TShortString volumeText, areaText, chosenText;
  TVec3 centre;
  std::uint8_t centreKnown;
  std::int16_t savedViewKind;  // the view kind when the text placing began, restored after it
  TTextParameterAsk parameter;
  TPointRequest point;
  TLengthRequest length;
  TKeyOrPointRequest keyOrPoint;
};
static_assert(std::is_trivially_destructible_v<TSolidOpState>);

std::string modellerProgram;

std::string Text(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return std::string(text.View());
}

// A file name from the message file; the shipped name when the message file has none, so that a
// run never writes to its folder's own name.
std::string FileNameText(std::int16_t n, const char* shipped) {
  // The shipped name is also used for a text with a slash, which would point outside the run's
  // folder, and for one that begins with a brace.
  std::string name = Text(n);
  return name.empty() || name.find('/') != std::string::npos || name.front() == '{' ? std::string(shipped) : name;
}

TJournalPosition JournalPosition() {
  TJournalPosition p;
  const TUndoJournal& j = UndoJournal(TJournalWhich::undo);
  if (j.page.size() < 4) return p;
  // Each number is put together from two bytes, the low one first, whatever the byte order of the
  // machine: 0x34 followed by 0x12 gives 0x1234.
  p.page = static_cast<std::uint16_t>(j.page[0] | j.page[1] << 8);
  p.top = static_cast<std::uint16_t>(j.page[2] | j.page[3] << 8);
  p.valid = 1;
  return p;
}

bool SamePosition(const TJournalPosition& a, const TJournalPosition& b) {
  return a.valid && b.valid && a.page == b.page && a.top == b.top;
}

// Writes at most six significant digits, with a point as the decimal sign whatever the locale,
// because to_chars ignores it. 0.0396875 comes out unchanged, while 1234567 becomes 1.23457e+06.
std::string ShortReal(double x) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 6);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// ---- Picking -----------------------------------------------------------------------------------

bool PickSolid(const TVec3& p, TEntityRecord& r) {
  // The filter looks at layer, editability and type only. An open cylinder or an unmarked polygon
  // still gets through, so the callers ask SolidRefusal before they use the pick.
  TEntityFilter filter;
  InitEntityFilter(filter);
  filter.scope = kFilterScopeVisibleLayers;
  filter.editableOnly = true;
  for (TEntityType t : {TEntityType::polygon, TEntityType::cylin3d, TEntityType::cone3d, TEntityType::torus3d,
                        TEntityType::dome3d, TEntityType::skewbox, TEntityType::slab3d, TEntityType::trunc3d})
    FilterAllowType(filter, static_cast<int>(t));
  return PickNearestEntity(r, p, filter, false);
}

// A polygon stands for its whole group here, so the mode is applied along the group; a solid of
// another type is a single entity.
void DrawSolid(const TEntityRecord& r, int mode) {
  if (r.type != TEntityType::polygon) {
    EditDisplayPort().DrawEntity(r, mode);
    return;
  }
  ForEachGroupMember(r, [mode](TEntityRecord& member) {
    EditDisplayPort().DrawEntity(member, mode);
    return true;
  });
}

// ---- The run -----------------------------------------------------------------------------------

// The run's private folder and the names in it.
struct TRunFiles {
  std::string folder, resultFile, resultName, parameterFile, workFile;
  // Deletes the folder with everything in it, whichever way the run ends. The result must
  // therefore be loaded while the object lives, and the object is handed on by reference, since a
  // copy would delete the folder when it died. An empty name means that no folder was made.
  ~TRunFiles() {
    if (folder.empty()) return;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// Takes the configured folder with slashes for backslashes and without trailing ones, so "/tmp//"
// becomes "/tmp" while a lone "/" stays. When that is empty or no directory, the system's
// temporary folder is used.
std::string TemporaryFolder() {
  std::string base = GetPath(kPathSlotTemp);
  std::replace(base.begin(), base.end(), '\\', '/');
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::error_code ec;
  if (base.empty() || !fs::is_directory(base, ec)) base = fs::temp_directory_path(ec).string();
  return base;
}

bool MakeRunFiles(TRunFiles& files) {
  // mkdtemp overwrites the six X in place, so the string has to end in them and be writable;
  // afterwards pattern holds the real name.
  std::string pattern = TemporaryFolder() + "/vure_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return false;  // made with mode 0700
  // Set only once the folder exists: from here on the destructor removes it, also when a later
  // step of the run fails.
  files.folder = pattern;
  files.resultFile = files.folder + "/" + FileNameText(kResultFileName, "VUREVYS");
  files.resultName = LayerFileName(files.resultFile);  // the file name with message 308's extension
  files.parameterFile = files.folder + "/" + FileNameText(kParameterFileName, "VURE.PAR");
  files.workFile = files.folder + "/" + FileNameText(kWorkFileName, "VUREPRAC.VX6");
  return true;
}

bool WriteParameterFile(const std::string& name, const std::string& text) {
  // The x makes the call fail when the file already exists, so nothing is overwritten. Binary mode
  // leaves the line ends of FormatSolidParameters as they are.
  std::FILE* f = std::fopen(name.c_str(), "wbx");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that the file is closed after a short write too. Its result counts
  // because buffered data may fail to reach the disk only at this point.
  return std::fclose(f) == 0 && written;
}

// An Esc typed while the modeller runs, taken out of the input: the next key of the key buffer, or
// any key event queued by the break poll.
bool TakeTypedEscape() {
  if (KeyWaiting()) {
    const std::int16_t key = TakeKey();
    if (key == kKeyEscape) return true;
    // Any other key goes back into the buffer, so that the command still gets it after the run.
    UngetKey(key);
  }
  TEventQueue* queue = SharedEventQueue();
  if (!queue) return false;
  bool found = false;
  std::vector<TEventRecord> kept;
  TEventRecord r;
  // The queue is emptied into kept and filled again afterwards in the same order. Putting events
  // back inside this loop would keep it from ending. Only the first Esc is taken out; a second one
  // stays in the queue as ordinary input.
  while (DequeueEvent(*queue, r)) {
    if (!found && r.eventClass == kEventClassKey && r.data.key.key == kKeyEscape) {
      found = true;
      continue;
    }
    kept.push_back(r);
  }
  for (const TEventRecord& k : kept) EnqueueEvent(*queue, k);
  return found;
}

// The modeller's standard output on the text console, line by line from the top, scrolled up at
// the bottom; shown while the modeller runs and left as it was after, hidden again when it was.
class TConsoleEcho {
 public:
  // No echo for the console option 1.
  bool Start() {
    int fds[2];
    // O_CLOEXEC keeps a started program from inheriting the two descriptors by accident. The write
    // end is passed to StartOutputProgram explicitly instead.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd_ = fds[0];
    writeEnd_ = fds[1];
    // With a blocking read Pump would hang whenever the modeller is silent, and WaitForModeller
    // could serve neither the window nor Esc.
    fcntl(readEnd_, F_SETFL, fcntl(readEnd_, F_GETFL) | O_NONBLOCK);
    wasVisible_ = CrtWindowState().visible;
    ShowCrtWindow(false);
    ClearCrtScreen();
    return true;
  }
  int WriteEnd() const { return writeEnd_; }
  // Ours closed once the program holds its own, so that its end ends the pipe.
  void Started() { CloseFd(writeEnd_); }
  void Pump() {
    if (readEnd_ < 0) return;
    char buffer[4096];
    ssize_t n = 0;
    // read gives 0 at the end of the pipe and -1 when nothing is waiting, and both end the loop. A
    // line cut off by the buffer's end stays in pending_ and goes on at the next call.
    while ((n = read(readEnd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == '\n') {
          Line();
        } else if (buffer[i] != '\r' && pending_.size() < kCrtColumns) {
          const auto c = static_cast<unsigned char>(buffer[i]);
          // Bytes outside printable ASCII are shown as a question mark, one for each byte, so a
          // two-byte UTF-8 letter gives two. Characters beyond the console's width are dropped
          // until the next line feed.
          pending_.push_back(c < 32 || c > 126 ? '?' : static_cast<char>(c));
        }
      }
    }
  }
  ~TConsoleEcho() {
    // A negative descriptor means that Start never took the console over, so its contents and
    // visibility are left alone.
    if (readEnd_ < 0) return;
    // Brings out what the program wrote between the last poll and its end; a last line without a
    // line feed is then shown as well.
    Pump();
    if (!pending_.empty()) Line();
    CloseFd(readEnd_);
    CloseFd(writeEnd_);
    if (!wasVisible_) HideCrtWindow();
  }

 private:
  static constexpr int kLastRow = kCrtRows - 1;  // the bottom row is the status line's
  static void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    // Marks the descriptor as closed. Started and the destructor both close the write end, and
    // without this the second call could close a number that has meanwhile been given to another
    // file.
    fd = -1;
  }
  void Line() {
    // Rows count from 1. If the console had 25 rows, kLastRow would be 24: the 24th line sets row_
    // to 25, so the next one moves rows 2 to 24 up by one, clears row 24 and is written there.
    if (row_ > kLastRow) {
      MoveCrtRect(1, 2, kCrtColumns, kLastRow, 0, -1);
      FillCrtRect(1, kLastRow, kCrtColumns, kLastRow, ' ');
      row_ = kLastRow;
    }
    for (std::size_t i = 0; i < pending_.size(); ++i)
      WriteCrtChar(static_cast<int>(i) + 1, row_, static_cast<std::uint8_t>(pending_[i]));
    pending_.clear();
    ++row_;
  }

  int readEnd_ = -1, writeEnd_ = -1;
  bool wasVisible_ = true;
  int row_ = 1;
  std::string pending_;
};

// Waits for the modeller's end, the input kept alive; false when Esc stopped it.
bool WaitForModeller(pid_t pid, int& code, TConsoleEcho& echo) {
  for (;;) {
    // The pipe has to be drained on each turn. A program whose output pipe is full waits in its
    // write, and would then not come to its end.
    echo.Pump();
    if (platform::PollProgramEnd(pid, code)) return true;
    // The window's messages go on; keys typed meanwhile wait in the queue for the command.
    if (TEventLayer* layer = EventLayer(); layer && layer->gate) {
      layer->gate->Poll(kGateWindow | kGateKeys, 0);
    } else {
      BreakPort().CheckBreak();
    }
    if (TakeTypedEscape()) {
      // Done before returning, because the caller's return destroys TRunFiles and with it the
      // folder the modeller works in.
      platform::StopWaitedProgram(pid);
      return false;
    }
    usleep(kWaitSliceMicros);
  }
}

void ShowExitCode(int code) {
  // The number is added because several codes share one text: 9, 10 and 11 all give message 2484,
  // followed by [9], [10] or [11].
  std::string line = Text(ModellerExitMessage(code));
  line += " [" + std::to_string(code) + "]";
  ShowInputLine(line);
}

// Writes the parameter file, lets the modeller work on the flushed drawing, and waits for it.
// True when it ended with 0 or 14 and left its result file.
bool RunModeller(std::int16_t operation, const TEntityRecord& a, const TEntityRecord& b, TRunFiles& files) {
  if (!MakeRunFiles(files)) {
    ShowInfoMessage(kParameterFileFailed);
    return false;
  }
  // The program holds its work file for itself alone, so the modeller reads a copy of the flushed
  // store beside its other files; the entities keep their addresses in it.
  SavePenTablesToAttributes();
  WriteDrawingHeader();
  // Comes after the pen tables and the header have been written, so that the file copied below
  // holds them too. Flushing earlier could leave the modeller with old values.
  FlushRecordStores();
  const std::string storeFile = GetStoreFileNameText(DrawingStore());
  // Only the last part of the store's path is used, so the copy lies inside the run's folder and
  // is removed with it.
  const std::string drawingCopy = files.folder + "/" + fs::path(storeFile).filename().string();
  std::error_code copied;
  if (!fs::copy_file(storeFile, drawingCopy, copied)) {
    ShowInfoMessage(kDrawingNotCopied);
    return false;
  }
  TSolidParameters p;
  p.drawingFile = drawingCopy;
  p.solidA = a.addr;
  p.solidB = b.addr;
  p.operation = operation;
  p.resultName = files.resultName;
  p.precision = Sys().solidPrecision;
  p.length = Sys().solidLength;
  p.workFile = files.workFile;
  p.consoleOption = Sys().solidConsole;
  p.epsilon = Sys().solidEpsilon;
  SolidBoxSizes(a, b, p.smallestBox, p.largestBox);
  if (!WriteParameterFile(files.parameterFile, FormatSolidParameters(p))) {
    ShowInfoMessage(kParameterFileFailed);
    return false;
  }

  ShowPromptMessage(kRunningPrompt);
  const std::string program =
      modellerProgram.empty() ? platform::ModuleFolder() + "/" + FileNameText(kModellerName, "vure") : modellerProgram;
  pid_t pid = 0;
  // Any option but 1 shows what the modeller tells as it works on the text console.
  TConsoleEcho echo;
  // When the pipe cannot be made, the run goes on without an echo instead of failing. The echo
  // object lives until the function returns, and its destructor then puts the console's visibility
  // back.
  const bool echoed = Sys().solidConsole != 1 && echo.Start();
  const int started = echoed ? platform::StartOutputProgram(program, {files.parameterFile}, {}, echo.WriteEnd(), pid)
                             : platform::StartWaitedProgram(program, {files.parameterFile}, {}, pid);
  // Has no effect when no echo was started, since the write end is then -1. After a start it must
  // come before the wait, as the pipe does not end while this side is open for writing.
  echo.Started();
  if (started != platform::kLaunchOk) {
    ShowInfoMessage(kNotStarted);
    return false;
  }
  int code = 0;
  if (!WaitForModeller(pid, code, echo)) {
    ShowInfoMessage(kStoppedByUser);
    return false;
  }
  if (code != 0) ShowExitCode(code);
  std::error_code ec;
  // Code 14 has its message shown and still counts as a success, unlike the other codes above 0.
  // The file is checked as well, because an exit code alone does not prove that there is something
  // to load.
  return (code == 0 || code == 14) && fs::is_regular_file(files.resultName, ec);
}

// A new layer record outside the list, holding what the result file brings.
bool LoadResult(const TRunFiles& files, TLayerRecord& temporary) {
  if (!CreateLayerRecord(temporary)) {
    ShowInfoMessage(kNoTemporaryLayer);
    return false;
  }
  // The layer is read again after the file, because the callers follow its first entity and its
  // attribute chain, which the record from CreateLayerRecord does not have yet. On failure the
  // record is freed here; after success that is the caller's task.
  if (ReadLayerFile(temporary.addr, files.resultName, false, false) != kLayerFileDone ||
      !ReadLayer(temporary.addr, temporary)) {
    ShowInfoMessage(kResultUnreadable);
    FreeLayerRecord(temporary);
    return false;
  }
  return true;
}

void DeleteLayerEntities(TEntityAddress layerAddress) {
  TLayerRecord layer;
  if (!ReadLayer(layerAddress, layer)) return;
  // The addresses are gathered first and the entities deleted afterwards, so that the walk never
  // follows a link out of a record that is already gone. The limit ends the walk should the links
  // form a loop.
  std::vector<TEntityAddress> entities;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityRecord r;
  for (TEntityAddress at = layer.first; !IsNilAddress(at) && static_cast<std::int32_t>(entities.size()) < limit;
       at = r.next) {
    if (!ReadEntity(r, at)) break;
    entities.push_back(at);
  }
  for (const TEntityAddress at : entities)
    if (ReadEntity(r, at)) {
      // The journal entry comes first, while the record still exists to be saved.
      JournalEntityDeletion(r);
      DeleteEntity(r);
    }
}

// One input solid into the scratch layer; set 15 takes it.
bool MoveToScratch(TEntityRecord& solid) {
  if (solid.type == TEntityType::polygon) {
    // The copies are made before any original is touched. If that fails, the group is still in its
    // place and the caller only learns that this input was not kept.
    if (!CopyGroupToScratch(kSolidOperationSet, solid)) return false;
    std::vector<TEntityAddress> members;
    ForEachGroupMember(solid, [&members](TEntityRecord& m) {
      members.push_back(m.addr);
      return true;
    });
    for (const TEntityAddress at : members) {
      TEntityRecord m;
      // Read afresh, since deleting an earlier member may have changed the links stored in this
      // one.
      if (!ReadEntity(m, at)) continue;
      EditDisplayPort().DrawEntity(m, kDrawErase);
      JournalEntityDeletion(m);
      DeleteEntity(m);
    }
    return true;
  }
  TEntityRecord copy;
  if (!AddEntityWithChildren(solid, copy, false, true)) return false;
  // A solid on the current layer gets no attribute, so a copy without one came from the layer that
  // was current at the time. CopyGroupToScratch keeps the same rule for polygon groups.
  if (!SameAddress(solid.layer, DrawingSettings().CurrentLayer()) && !AddFormerLayerAttribute(copy, solid.layer))
    return false;
  if (!MoveEntityToLayer(copy, DrawingState().scratchLayer)) return false;
  JournalEntityCreated(copy);
  AddToSelectionSet(kSolidOperationSet, copy);
  TEntityRecord now;
  // The original is read again before it is deleted, because adding the copy may have changed its
  // stored links.
  if (ReadEntity(now, solid.addr)) {
    EditDisplayPort().DrawEntity(now, kDrawErase);
    JournalEntityDeletion(now);
    DeleteEntity(now);
  }
  return true;
}

// The result group into A's layer with A's style and attributes; the inputs into the scratch
// layer. One undo step.
void MergeResult(TSolidOpState& s, const TRunFiles& files) {
  TEntityRecord a;
  TLayerRecord layerA;
  if (!ReadEntity(a, s.solidA.addr) || !ReadLayer(a.layer, layerA)) {
    ShowInfoMessage(kSolidUnreadable);
    return;
  }
  TEntityStyle styleA;
  SaveEntityStyle(styleA, a);
  TEntityAddress attrHead = NilAddress(), attrTail = NilAddress();
  // Taken before MoveToScratch deletes A. The chain belongs to this function: each result entity
  // gets a copy of its own further down, and this one is freed before the step ends.
  CopyAttributeChain(a.attrHead, attrHead, attrTail);

  BeginUndoStep();
  // Clears away the inputs of the previous operation, so that the scratch layer and the set hold
  // only this one's. It stands inside the undo step, so these deletions are journalled with the
  // rest.
  DeleteLayerEntities(DrawingState().scratchLayer);
  ClearSelectionSet(kSolidOperationSet);
  TEntityRecord b;
  const bool keptA = MoveToScratch(a);
  // B is read only now, since moving A to the scratch layer may have changed the links in B's
  // record.
  const bool keptB = ReadEntity(b, s.solidB.addr) && MoveToScratch(b);
  CloseLayerGroup(DrawingState().scratchLayer);
  // Makes Ask offer the undo key. One input that could not be moved is enough to withhold it.
  s.kept = keptA && keptB;

  TLayerRecord temporary;
  if (LoadResult(files, temporary)) {
    std::vector<TEntityAddress> group;
    TEntityRecord r;
    const std::int32_t limit = StoreWalkLimit(DrawingStore());
    // Collects the addresses before anything moves, because MoveEntityToLayer takes an entity out
    // of this very list. The walk ends at the first group's last member; whatever lies behind it
    // is deleted with the temporary layer.
    for (TEntityAddress at = temporary.first; !IsNilAddress(at) && static_cast<std::int32_t>(group.size()) < limit;
         at = r.next) {
      if (!ReadEntity(r, at)) break;
      group.push_back(at);
      if (r.last) break;
    }
    for (const TEntityAddress at : group) {
      if (!ReadEntity(r, at) || !MoveEntityToLayer(r, layerA.addr)) continue;
      ApplyEntityStyle(styleA, r);
      // A result is a polygon solid whatever a modeller wrote in the words.
      if (r.type == TEntityType::polygon) r.user0 = kSolidPolygonMark;
      CopyAttributeChain(attrHead, r.attrHead, r.attrTail);
      UpdateEntity(r);
      JournalEntityCreated(r);
      AddToSelectionSet(kSolidOperationSet, r);
      EditDisplayPort().DrawEntity(r, kDrawDraw);
    }
    CloseLayerGroup(layerA.addr);
    DeleteLayerEntities(temporary.addr);
    // Emptying the layer changed its stored record, so it is read once more before it is freed.
    ReadLayer(temporary.addr, temporary);
    FreeLayerRecord(temporary);
  }
  FreeAttributeChain(DrawingStore(), attrHead, attrTail);
  EndUndoStep(kOperationStepLabel);
  // Has to follow EndUndoStep, so that it tells where the journal stands behind this step.
  // UndoLastOperation compares it with the position found later.
  s.undoAt = JournalPosition();
}

void RunOperation(TSolidOpState& s) {
  TEntityRecord a, b;
  if (!ReadEntity(a, s.solidA.addr) || !ReadEntity(b, s.solidB.addr)) {
    ShowInfoMessage(kSolidUnreadable);
    // Both solids were erased from the screen when they were picked, so a run that brings nothing
    // draws them again.
    DrawSolid(s.solidA, kDrawDraw);
    DrawSolid(s.solidB, kDrawDraw);
    return;
  }
  TRunFiles files;
  // Returning from here also removes the run's folder, as files is local; MergeResult therefore
  // has to load the result before this function ends.
  if (!RunModeller(Sys().solidOperation, a, b, files)) {
    DrawSolid(a, kDrawDraw);
    DrawSolid(b, kDrawDraw);
    return;
  }
  MergeResult(s, files);
}

void RunMeasures(TSolidOpState& s, const TEntityRecord& solid) {
  // Cleared before the run, so that a failed one does not leave the values of an earlier solid on
  // offer; Ask then shows no text or centre keys.
  s.volumeText = TShortString();
  s.areaText = TShortString();
  s.chosenText = TShortString();
  s.centreKnown = 0;
  TRunFiles files;
  TLayerRecord temporary;
  if (!RunModeller(kMeasuresOperation, solid, solid, files) || !LoadResult(files, temporary)) {
    // StepValues highlighted the group before the call. A failed run takes that back, a good one
    // leaves it on.
    HighlightGroup(false, solid, true, true);
    return;
  }
  TAttributeRecord values, centre;
  if (FindAttributeIn(DrawingStore(), temporary.attrHead, "vure_volflae", values)) {
    TShortString number;
    // One attribute carries both values in its point: x is formatted as the volume and y as the
    // area.
    FormatAreaOrVolume(number, kVolumeKind, values.Pnt.x);
    s.volumeText = TShortString(Text(kVolumePrefix) + std::string(number.View()));
    FormatAreaOrVolume(number, kAreaKind, values.Pnt.y);
    s.areaText = TShortString(Text(kAreaPrefix) + std::string(number.View()));
  }
  if (FindAttributeIn(DrawingStore(), temporary.attrHead, "vure_schwpkt", centre)) {
    s.centre = centre.Pnt;
    s.centreKnown = 1;
  }
  FreeLayerRecord(temporary);
  ShowInputLine(std::string(s.areaText.View()) + " " + std::string(s.volumeText.View()));
}

// ---- The states ----------------------------------------------------------------------------------

std::int16_t AskPoint(TSolidOpState& s, std::int16_t prompt) {
  if (prompt) ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  // Started afresh, so that no key or point of the previous request is left for Step to read.
  s.point = TPointRequest{};
  s.point.globalCommands = 1;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// Builds the menu anew for the current step and then starts the matching request. Since Step ends
// here after each answer, a changed setting shows in the toggle labels at once.
std::int16_t Ask(TSolidOpState& s) {
  ClearKeyMenu();
  switch (s.step) {
    case kPickA:
      SetMenuNumber(kMainMenu);
      // Key i + 1 is shown as chosen when solidOperation equals its number. StepPickA stores that
      // same number, and RunModeller passes it on as the operation.
      for (int i = 0; i < 3; ++i) SetToggleKeyLabel(i + 1, kOperationLabels[i], Sys().solidOperation == i + 1, true);
      if (s.kept) SetKeyLabel(7, kUndoLabel, true);
      SetKeyLabel(8, kMarkLabel, true);
      SetKeyLabel(9, kValuesLabel, true);
      SetKeyLabel(19, kSettingsLabel, true);
      ShowExitKey();
      return AskPoint(s, kPickAPrompt);
    case kPickB:
      SetMenuNumber(kMainMenu);
      ShowExitKey();
      return AskPoint(s, kPickBPrompt);
    case kMark: {
      SetMenuNumber(kMarkMenu);
      SetToggleKeyLabel(10, kUnmarkLabel, s.unmark != 0, true);
      if (SelectionSetCount(kSolidMarkSet) > 0) SetKeyLabel(7, kUndoLabel, true);
      ShowExitKey();
      // Kept in the state because StepMark uses the same filter again when it runs through the
      // finished selection.
      InitEntityFilter(s.filter);
      FilterAllowType(s.filter, static_cast<int>(TEntityType::polygon));
      s.selection = TSelectionMessageRequest{};
      std::int16_t result = kModeLeave;
      RequestSelection(s.unmark ? kUnmarkPrompt : kMarkPrompt, &s.filter, &s.polygon, s.selection, result);
      return result;
    }
    case kValues:
      SetMenuNumber(kValuesMenu);
      // Offers just what the last measuring found. StepValues repeats these tests, as a key can
      // also be pressed while it has no label.
      if (!s.volumeText.Empty() || !s.areaText.Empty()) {
        SetKeyLabel(1, kVolumeLabel, true);
        SetKeyLabel(2, kAreaLabel, true);
        SetKeyLabel(3, kBothLabel, true);
        if (!s.chosenText.Empty()) SetKeyLabel(4, kPlaceTextLabel, true);
        if (s.centreKnown) SetKeyLabel(6, kCentreLabel, true);
      }
      ShowExitKey();
      return AskPoint(s, kValuesPrompt);
    case kPlaceText:
      SetMenuNumber(kPlacementMenuNumber);
      ShowTextParameterKeys();
      ShowExitKey();
      return AskPoint(s, kPlaceTextPrompt);
    case kSettings: {
      SetMenuNumber(kMainMenu);
      SetKeyLabel(1, kLengthLabel, true);
      SetKeyLabel(2, kPrecisionLabel, true);
      SetKeyLabelText(3, "Epsilon ");
      ShowExitKey();
      return AskPoint(s, kSettingsPrompt);
    }
    case kLength: {
      SetMenuNumber(kMainMenu);
      std::int16_t result = kModeLeave;
      s.length = TLengthRequest{};
      // The request gets the address of the setting itself, so Step has nothing to store for
      // kLength and simply goes back to the settings menu.
      RequestGetLength(&Sys().solidLength, kLengthPrompt, 1, s.length, result);
      return result;
    }
    case kPrecision:
      SetMenuNumber(kMainMenu);
      for (int i = 0; i < 4; ++i) SetToggleKeyLabel(i + 1, kPrecisionLabels[i], Sys().solidPrecision == i + 1, true);
      ShowExitKey();
      return AskPoint(s, kPrecisionPrompt);
    case kEpsilon: {
      SetMenuNumber(kMainMenu);
      SetToggleKeyLabel(1, kEpsilonFiveLabel, Sys().solidEpsilon == 5, true);
      // Key 1 stands for the value 5 and keys 2 to 5 for 1 to 4. For e = 2 the label is three
      // blanks, the digit 2 and four blanks, and it goes on key 3.
      for (int e = 1; e <= 4; ++e) {
        std::string label(8, ' ');
        label[3] = static_cast<char>('0' + e);
        SetToggleKeyLabelText(e + 1, label, Sys().solidEpsilon == e);
      }
      ShowExitKey();
      return AskPoint(s, 0);
    }
    case kTextParameter:
    case kTextParameter + 1:
    case kTextParameter + 2:
    case kTextParameter + 3:
    case kLastTextParameter: return AskTextParameter(s.step - kTextParameter + 1, s.parameter);
    case kCentre:
      SetMenuNumber(kValuesMenu);
      SetKeyLabel(1, kCentreMarkerLabel, true);
      SetKeyLabel(2, kCentrePointLabel, true);
      ShowExitKey();
      return AskPoint(s, kCentrePrompt);
    default: return kModeLeave;
  }
}

TVec3 PointOf(const TPointRequest& r) { return MakeVec(r.point[0], r.point[1], r.point[2]); }

void UndoLastOperation(TSolidOpState& s) {
  // Undo takes back whatever step is newest. If the journal has moved since the operation, that
  // would be some other step, so the request is refused.
  if (!SamePosition(s.undoAt, JournalPosition())) {
    ShowInfoMessage(kUndoNotNewest);
    return;
  }
  TSelectionCursor cursor;
  for (TEntityAddress at = FirstSelectionMember(kSolidOperationSet, cursor); !IsNilAddress(at);
       at = NextSelectionMember(cursor)) {
    TEntityRecord r;
    // Only the result entities are wiped from the screen. The set also holds the copies of the
    // inputs, which are told apart by lying on the scratch layer.
    if (ReadEntity(r, at) && !SameAddress(r.layer, DrawingState().scratchLayer))
      EditDisplayPort().DrawEntity(r, kDrawErase);
  }
  // Emptied before the undo, because the set holds addresses of entities which that undo takes
  // away.
  ClearSelectionSet(kSolidOperationSet);
  Undo();
  s.kept = 0;
  // An invalid position matches nothing, so the same operation cannot be undone a second time from
  // here.
  s.undoAt = TJournalPosition{};
}

void StepPickA(TSolidOpState& s) {
  if (s.point.kind == kPointKeyEnded) {
    switch (s.point.functionKey) {
      case 1:
      case 2:
      case 3: Sys().solidOperation = s.point.functionKey; break;
      case 7:
        // Tested again, since the key may be pressed while there is no operation to undo.
        if (s.kept) UndoLastOperation(s);
        break;
      case 8:
        RedrawSelectionHighlight(true, true);
        s.unmark = 0;
        s.step = kMark;
        break;
      case 9:
        s.chosenText = TShortString();
        s.step = kValues;
        break;
      case 19: s.step = kSettings; break;
      case kFrameBackKey: s.step = kLeave; break;
      default: break;
    }
    return;
  }
  TEntityRecord r;
  if (!PickSolid(PointOf(s.point), r)) return;
  if (const std::int16_t refusal = SolidRefusal(r)) {
    ShowInfoMessage(refusal);
    return;
  }
  s.solidA = r;
  // Stays off the screen while B is being picked. The back key in StepPickB draws it again, and so
  // does a run that fails.
  DrawSolid(r, kDrawErase);
  s.step = kPickB;
}

void StepPickB(TSolidOpState& s) {
  if (s.point.kind == kPointKeyEnded) {
    if (s.point.functionKey == kFrameBackKey) {
      DrawSolid(s.solidA, kDrawDraw);
      s.step = kPickA;
    }
    return;
  }
  TEntityRecord r;
  const bool picked = PickSolid(PointOf(s.point), r);
  if (!picked) return;
  // Another polygon of A's own group is A again.
  bool isA = SameAddress(r.addr, s.solidA.addr);
  if (!isA && r.type == TEntityType::polygon && s.solidA.type == TEntityType::polygon)
    ForEachGroupMember(s.solidA, [&](TEntityRecord& m) {
      // Answering false ends the walk at the first match, as the remaining members cannot change
      // the outcome.
      isA = isA || SameAddress(m.addr, r.addr);
      return !isA;
    });
  if (isA) return;
  if (const std::int16_t refusal = SolidRefusal(r)) {
    ShowInfoMessage(refusal);
    return;
  }
  s.solidB = r;
  DrawSolid(r, kDrawErase);
  RunOperation(s);
  // Set whether or not the run succeeded, so the next operation starts with a new first solid.
  s.step = kPickA;
}

void StepMark(TSolidOpState& s) {
  if (s.selection.resultKind == kSelectionMade) {
    TSelectionRun run(TSelectionRunOptions{});
    run.Run(s.filter, [](TEntityRecord& r) {
      // An entity that the set does not take is passed over and not highlighted, so the highlight
      // follows what was really added.
      if (r.type != TEntityType::polygon || !AddToSelectionSet(kSolidMarkSet, r)) return TRunStep::kPassed;
      DrawEntityHighlight(true, r, true, false);
      return TRunStep::kDone;
    });
    ShowSelectedCountMessage(SelectionSetCount(kSolidMarkSet));
    return;
  }
  switch (FunctionKeyIndex(s.selection.resultKey)) {
    case 10: {
      bool unmark = s.unmark != 0;
      ToggleWithMessage(unmark, kUnmarkOn, kUnmarkOff);
      s.unmark = unmark ? 1 : 0;
      break;
    }
    case 7:
      RedrawSelectionHighlight(false, false);
      ShowSelectedCountMessage(SelectionSetCount(kSolidMarkSet));
      break;
    // With an empty set this key leaves marking. Otherwise it applies the change, empties the set
    // and stays in this step: after three polygons were chosen, the first press marks them and the
    // second returns to picking.
    case kFrameBackKey: {
      const std::int32_t n = SelectionSetCount(kSolidMarkSet);
      if (n == 0) {
        s.step = kPickA;
        break;
      }
      BeginUndoStep();
      TSelectionCursor cursor;
      // The members are listed first, so that the records are not updated while the cursor is
      // still walking the set.
      std::vector<TEntityAddress> members;
      for (TEntityAddress at = FirstSelectionMember(kSolidMarkSet, cursor); !IsNilAddress(at);
           at = NextSelectionMember(cursor))
        members.push_back(at);
      for (const TEntityAddress at : members) {
        TEntityRecord r;
        if (!ReadEntity(r, at) || r.type != TEntityType::polygon) continue;
        // Must come before user0 is set, because the journal needs the record as it was.
        JournalEntityBeforeChange(r);
        // SolidRefusal looks for this mark on the polygons of a group. A single one set to 0 makes
        // the whole group refused.
        r.user0 = s.unmark ? 0 : kSolidPolygonMark;
        UpdateEntity(r);
      }
      EndUndoStep(kMarkLabel);
      ShowInputLine(std::to_string(n) + Text(s.unmark ? kUnmarkedCount : kMarkedCount));
      RedrawSelectionHighlight(true, true);
      ClearSelectionSet(kSolidMarkSet);
      break;
    }
    default: break;
  }
}

void StepValues(TSolidOpState& s) {
  if (s.point.kind == kPointKeyEnded) {
    // The same test as in Ask: until a solid has been measured, keys 1 to 3 do nothing.
    const bool texts = !s.volumeText.Empty() || !s.areaText.Empty();
    switch (s.point.functionKey) {
      case 1:
      case 2:
      case 3:
        if (!texts) break;
        s.chosenText = s.point.functionKey == 1   ? s.volumeText
                       : s.point.functionKey == 2 ? s.areaText
                                                  : TShortString(std::string(s.areaText.View()) + " " +
                                                                 std::string(s.volumeText.View()));
        ShowInputLine(s.chosenText.View());
        break;
      case 4:
        if (s.chosenText.Empty()) break;
        // Remembered on entering the placing step only. Coming back from a text parameter does not
        // pass here, so the kind to be restored by the back key is not overwritten.
        s.savedViewKind = ViewState().ViewKind();
        s.step = kPlaceText;
        break;
      case 6:
        if (s.centreKnown) s.step = kCentre;
        break;
      case kFrameBackKey:
        RedrawSelectionHighlight(true, true);
        s.step = kPickA;
        break;
      default: break;
    }
    return;
  }
  TEntityRecord r;
  // Measuring takes polygon solids alone; a pick of another type is passed over without a message,
  // although PickSolid would allow it.
  if (!PickSolid(PointOf(s.point), r) || r.type != TEntityType::polygon) return;
  if (const std::int16_t refusal = SolidRefusal(r)) {
    ShowInfoMessage(refusal);
    return;
  }
  RedrawSelectionHighlight(true, true);
  HighlightGroup(true, r, true, false);
  RunMeasures(s, r);
}

// The chosen text at each point given, with the drawing's text settings on the working base.
void StepPlaceText(TSolidOpState& s) {
  if (s.point.kind == kPointGiven) {
    TVec3 at = PointOf(s.point);
    at.z = DrawingSettings().DefaultBase();
    if (!PlaceResultText(s.chosenText, at)) ReportEntityNotStored();
    return;
  }
  if (s.point.kind != kPointKeyEnded) return;
  if (s.point.functionKey >= 1 && s.point.functionKey <= 5) {
    s.step = kTextParameter + s.point.functionKey - 1;
  } else if (s.point.functionKey == kFrameBackKey) {
    ViewState().SetViewKind(s.savedViewKind);
    s.step = kValues;
  }
}

void StepTextParameter(TSolidOpState& s) {
  // A width factor of 0 would make the texts unmeasurable: it is not taken here.
  if (!(s.parameter.key == 5 && s.parameter.value == 0)) TextParameterAnswered(s.parameter);
  s.step = kPlaceText;
}

void StepCentre(TSolidOpState& s) {
  if (s.point.kind != kPointKeyEnded) return;
  TEntityRecord marker;
  InitEntityRecord(marker, TEntityType::pt);
  marker.mrkpnt = s.centre;
  switch (s.point.functionKey) {
    // Draws the marker on the screen without storing anything. Key 2 adds it to the current layer
    // as a point, in an undo step of its own.
    case 1: EditDisplayPort().DrawEntity(marker, kDrawDraw); break;
    case 2:
      BeginUndoStep();
      if (AddEntity(marker, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) {
        JournalEntityCreated(marker);
        EditDisplayPort().DrawEntity(marker, kDrawDraw);
      } else {
        ReportEntityNotStored();
      }
      EndUndoStep(kCentrePointLabel);
      break;
    case kFrameBackKey: s.step = kValues; break;
    default: break;
  }
}

// Reads the answer to the request that Ask made for this same step, and then asks for the step
// that follows from it. The step must not be changed between the two, or the wrong request would
// be read.
std::int16_t Step(TSolidOpState& s) {
  switch (s.step) {
    case kPickA: StepPickA(s); break;
    case kPickB: StepPickB(s); break;
    case kMark: StepMark(s); break;
    case kValues: StepValues(s); break;
    case kSettings:
      if (s.point.kind == kPointKeyEnded) {
        if (s.point.functionKey == 1) s.step = kLength;
        if (s.point.functionKey == 2) s.step = kPrecision;
        if (s.point.functionKey == 3) s.step = kEpsilon;
        if (s.point.functionKey == kFrameBackKey) s.step = kPickA;
      }
      break;
    case kLength: s.step = kSettings; break;
    case kPrecision:
      if (s.point.kind == kPointKeyEnded) {
        if (s.point.functionKey >= 1 && s.point.functionKey <= 4) Sys().solidPrecision = s.point.functionKey;
        if (s.point.functionKey == kFrameBackKey) s.step = kSettings;
      }
      break;
    case kEpsilon:
      if (s.point.kind == kPointKeyEnded) {
        // The reverse of the labels set in Ask: key 1 stores 5, and key 4 stores 4 - 1 = 3.
        if (s.point.functionKey == 1) Sys().solidEpsilon = 5;
        if (s.point.functionKey >= 2 && s.point.functionKey <= 5)
          Sys().solidEpsilon = static_cast<std::int16_t>(s.point.functionKey - 1);
        if (s.point.functionKey == kFrameBackKey) s.step = kSettings;
      }
      break;
    case kPlaceText: StepPlaceText(s); break;
    case kTextParameter:
    case kTextParameter + 1:
    case kTextParameter + 2:
    case kTextParameter + 3:
    case kLastTextParameter: StepTextParameter(s); break;
    case kCentre: StepCentre(s); break;
    default: s.step = kLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TSolidOpState& s) {
  s = TSolidOpState{};
  s.step = kPickA;
  return Ask(s);
}

void Cancel(TSolidOpState& s) { s.step = kLeave; }

}  // namespace solid_ops
}  // namespace

// Answers 0 for a solid that the modeller may be given, otherwise the number of the message that
// tells why not. Polygon groups are judged by the mark on their members, the other types by being
// closed or by their angles.
std::int16_t SolidRefusal(const TEntityRecord& e) {
  constexpr double kTurnTolerance = 1e-5;
  const double twoPi = 2 * 3.14159265358979323846;
  // Either direction counts. A float end of 6.2831855 with a start of 0 is about 2e-7 away from a
  // full turn and passes, while equal angles differ by nothing and fail.
  auto fullTurn = [&](double from, double to) { return std::fabs(std::fabs(to - from) - twoPi) <= kTurnTolerance; };
  switch (e.type) {
    case TEntityType::polygon: {
      bool all = true;
      ForEachGroupMember(e, [&all](TEntityRecord& m) {
        all = m.type == TEntityType::polygon && m.user0 == kSolidPolygonMark;
        return all;
      });
      return all ? 0 : Msg(2490);
    }
    case TEntityType::cylin3d: return e.clos ? 0 : Msg(2467);
    case TEntityType::cone3d: return e.clos ? 0 : Msg(2466);
    case TEntityType::torus3d: return fullTurn(e.bang1, e.eang1) && fullTurn(e.bang2, e.eang2) ? 0 : Msg(2470);
    case TEntityType::dome3d:
      // The first pair of angles must span a full turn and the second half of one: -pi/2 to pi/2
      // passes, 0 to pi/2 does not.
      return fullTurn(e.bang1, e.eang1) && std::fabs(std::fabs(double{e.bang2} - e.eang2) - twoPi / 2) <= kTurnTolerance
                 ? 0
                 : Msg(2469);
    case TEntityType::skewbox:
    case TEntityType::slab3d: return 0;
    case TEntityType::trunc3d: return e.clos ? 0 : Msg(2468);
    default: return Msg(2490);
  }
}

std::string FormatSolidParameters(const TSolidParameters& p) {
  using solid_ops::ShortReal;
  // The first line of an address is its block and the second its offset. Both are written as
  // unsigned 16-bit numbers, so a part holding -1 would come out as 65535.
  auto low = [](TEntityAddress a) { return std::to_string(static_cast<std::uint16_t>(a.block)); };
  auto high = [](TEntityAddress a) { return std::to_string(static_cast<std::uint16_t>(a.offset)); };
  // The values carry no names, so their order alone tells them apart and must not change. The
  // length is scaled on the way: 50 becomes 50 * 0.79375 / 1000 = 0.0396875.
  const std::string lines[] = {p.drawingFile,
                               low(p.solidA),
                               high(p.solidA),
                               low(p.solidB),
                               high(p.solidB),
                               std::to_string(p.operation),
                               p.resultName,
                               std::to_string(p.precision),
                               ShortReal(double{p.length} * 0.79375 / 1000),
                               p.workFile,
                               std::to_string(p.consoleOption),
                               std::to_string(p.epsilon),
                               ShortReal(p.smallestBox),
                               ShortReal(p.largestBox)};
  std::string text;
  // The last line gets its line end too.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Takes the longest side of each entity's box and returns the least and the greatest of them.
// Boxes of 2 by 5 by 1 and 3 by 1 by 1 give 3 and 5. In a polygon group each member counts by
// itself, not the solid as a whole.
void SolidBoxSizes(const TEntityRecord& a, const TEntityRecord& b, double& smallest, double& largest) {
  smallest = 0;
  largest = 0;
  bool any = false;
  auto take = [&](const TEntityRecord& r) {
    // New corners for each entity, so that its box is measured alone and does not grow out of the
    // previous one.
    TVec3 lo{}, hi{};
    ExtendExtents(r, lo, hi, true);
    const double size = std::max({double{hi.x} - lo.x, double{hi.y} - lo.y, double{hi.z} - lo.z});
    // The first size is taken as it is. Compared with the starting 0, the minimum would remain 0
    // for good.
    smallest = any ? std::min(smallest, size) : size;
    largest = any ? std::max(largest, size) : size;
    any = true;
  };
  for (const TEntityRecord* solid : {&a, &b}) {
    if (solid->type == TEntityType::polygon) {
      ForEachGroupMember(*solid, [&take](TEntityRecord& m) {
        take(m);
        return true;
      });
    } else {
      take(*solid);
    }
  }
}

// Codes without a case of their own, negative ones included, get the same text as code 1. For 0
// there is no message, and RunModeller does not ask for one then.
std::int16_t ModellerExitMessage(int code) {
  switch (code) {
    case 0: return 0;
    case 1: return Msg(2478);
    case 2:
    case 3:
    case 4: return Msg(2479);
    case 5: return Msg(2480);
    case 6: return Msg(2481);
    case 7: return Msg(2482);
    case 8: return Msg(2483);
    case 9:
    case 10:
    case 11: return Msg(2484);
    case 12: return Msg(2491);
    case 13: return Msg(2492);
    case 14: return Msg(2493);
    case 15: return Msg(2494);
    default: return Msg(2478);
  }
}

// Takes effect at the next run. An empty name makes RunModeller look in the module's folder again.
void SetSolidModellerProgram(std::string_view program) { solid_ops::modellerProgram = std::string(program); }

void RegisterSolidOperationsMode() {
  using namespace solid_ops;
  RegisterMode(kSolidOperationsMode, DefineMode<TSolidOpState, void>(Enter, Step, Cancel));
}

}  // namespace kv
