/*
 * Keeps two stacks of variable-length records, one for undo and one for redo, each as one page in
 * memory with its full older pages in a spill file. An edit appends a mark, its records and a
 * label; Undo reads them from the top down to the mark while what the replay journals goes to the
 * other stack, so Redo is the same routine with the sides exchanged. One direction byte decides
 * which journal is appended to and which is read, and routines that turn it put it back.
 * InitUndoJournals comes first, then ClearUndoJournals, which makes the files.
 */
#include "database/undo/undo_journal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/undo/entity_journal.h"
#include "foundation/core/context.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// Texts of the journals.
constexpr std::int16_t kUndoFileStem = Msg(6347);
constexpr std::int16_t kRedoFileStem = Msg(6379);
constexpr std::int16_t kUndoWord = Msg(6348);
constexpr std::int16_t kUndoLabelOpen = Msg(6349);
constexpr std::int16_t kUndoLabelClose = Msg(6350);
constexpr std::int16_t kUndoRunning = Msg(6351);
constexpr std::int16_t kUndoDone = Msg(6352);
constexpr std::int16_t kUndoNothing = Msg(6359);
constexpr std::int16_t kUndoHintEnd = Msg(6373);
constexpr std::int16_t kRedoWord = Msg(6365);
constexpr std::int16_t kRedoLabelOpen = Msg(6366);
constexpr std::int16_t kRedoLabelClose = Msg(6367);
constexpr std::int16_t kRedoRunning = Msg(6368);
constexpr std::int16_t kRedoDone = Msg(6369);
constexpr std::int16_t kRedoNothing = Msg(6370);
constexpr std::int16_t kRedoHintEnd = Msg(6374);
constexpr std::int16_t kSpillWriteFailed = Msg(6522);
constexpr std::int16_t kSpillDiskFull = Msg(6523);
constexpr std::int16_t kSpillFileIs = Msg(6524);
constexpr std::int16_t kSpillTextEnd = Msg(6525);
constexpr std::int16_t kSpillReadFailed = Msg(6357);
constexpr std::int16_t kJournalTooLong = Msg(6363);
constexpr std::int16_t kReplaySkipped = Msg(6364);

// DOS reported a short write as 255; the platform reports a full disk as 112.
constexpr std::int32_t kDosWriteShort = 255;
constexpr std::int32_t kErrorHandleEof = 38;

struct TUndoJournalState {
  TUndoJournal undo, redo;
  // 1 appends to undo and reads redo, as editing and Redo need it; 0, used by Undo, is the
  // reverse.
  std::uint8_t direction = 1;
  // A spill that failed while a step was replayed: both journals are emptied once the replay has
  // run to its mark, so that the step is not cut off half-way, and its text is shown then.
  bool replaying = false;
  bool clearPending = false;
  TShortString pendingText;
  // Groups the latest Undo or Redo could not replay, kept for LastReplaySkippedGroups.
  int lastSkipped = 0;

  TUndoJournalState() = default;
  // A copy would close the same file handles a second time.
  TUndoJournalState(const TUndoJournalState&) = delete;
  TUndoJournalState& operator=(const TUndoJournalState&) = delete;
  ~TUndoJournalState() {
    for (TUndoJournal* j : {&undo, &redo}) {
      if (j->handle != platform::kInvalidHandle) platform::CloseFile(j->handle);
    }
  }
};

TUndoJournalState& UndoJournalState() { return Ctx().State<TUndoJournalState>(); }

// A page is addressed in 16-bit words: word 0 is its number, word 1 the top, word 2 the kind of
// its newest record. The top counts words from the start of the record area, so a page without
// records has top 0.
std::uint16_t Word(const std::vector<std::uint8_t>& page, int w) { return LoadUInt16(&page[2 * w]); }
void SetWord(std::vector<std::uint8_t>& page, int w, std::uint16_t v) { StoreUInt16(&page[2 * w], v); }
std::uint16_t PageNumber(const TUndoJournal& j) { return Word(j.page, 0); }
std::uint16_t Top(const TUndoJournal& j) { return Word(j.page, 1); }
std::uint16_t StateWord(const TUndoJournal& j) { return Word(j.page, 2); }

// With direction 1, append gives undo and read gives redo; with direction 0, append gives redo and
// read gives undo.
TJournalWhich WhichOfSide(TJournalSide side) {
  const bool undoIsAppend = UndoJournalState().direction == 1;
  const bool wantAppend = side == TJournalSide::append;
  return undoIsAppend == wantAppend ? TJournalWhich::undo : TJournalWhich::redo;
}

// A record ending at top: its trailer words lie at top .. top + 2 (absolute), and its previous
// top plus its padded payload plus the trailer give the top.
bool RecordFits(const std::vector<std::uint8_t>& page, int top) {
  if (top < 3 || top > kJournalTopLimit - 1) return false;
  // The page header and a trailer are both three words long, which is why the top, counted from
  // the record area, is also the absolute place of the trailer. A first record of 5 bytes takes 3
  // words and brings the top to 6, and the test reads 0 + 3 + 3 == 6.
  const int length = Word(page, top);
  const int before = Word(page, top + 1);
  const int state = Word(page, top + 2);
  return before + (length + 1) / 2 + 3 == top && state <= kMaxJournalKind;
}

// A page read back from a spill file: its number is the one expected, its top within the record
// area, and the chain of trailers runs from the top down to exactly 0.
bool PageSound(const std::vector<std::uint8_t>& page, std::uint16_t number) {
  if (Word(page, 0) != number || Word(page, 2) > kMaxJournalKind) return false;
  int top = Word(page, 1);
  // A record that fits has its previous top at least 3 below its own, so the walk only goes down,
  // and the guard is a second bound. A chain that arrives at 1 or 2 is refused by RecordFits.
  for (int guard = 0; top > 0 && guard < kJournalTopLimit; ++guard) {
    if (!RecordFits(page, top)) return false;
    top = Word(page, top + 1);
  }
  return top == 0;
}

void AppendFileText(TShortString& text, const TUndoJournal& j) {
  AppendMessageText(text, kShortStringMax, kSpillFileIs);
  AppendText(text, kShortStringMax, j.fileName.View());
  AppendMessageText(text, kShortStringMax, kSpillTextEnd);
}

void ShowSpillWriteError(const TUndoJournal& j, std::int32_t code) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, kSpillWriteFailed);
  if (code == kDosWriteShort || code == platform::kErrorDiskFull) {
    AppendMessageText(text, kShortStringMax, kSpillDiskFull);
  } else {
    AppendInteger(text, kShortStringMax, code);
  }
  AppendFileText(text, j);
  TUndoJournalState& state = UndoJournalState();
  // During a replay the text is kept as well, because the messages at its end would replace it;
  // UndoRedoStep shows it again after emptying the journals.
  if (state.replaying) state.pendingText = text;
  ShowInfoText(text.View());
}

void ShowHistoryLost(const TUndoJournal& j) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, kSpillReadFailed);
  AppendText(text, kShortStringMax, j.fileName.View());
  ShowInfoText(text.View());
}

void ShowFileError(const TUndoJournal& j, std::int32_t code) {
  EditDisplayPort().FormatFileErrorText(code, j.fileName.View());
}

// Writes the page whole at its number's place in the spill file. The page number goes up and the
// page is emptied whether or not that worked; a failure empties both journals (after the replay
// when one runs) and is shown.
bool SpillJournalPage(TUndoJournal& j) {
  const std::uint16_t number = PageNumber(j);
  if (number == kMaxJournalPage) {
    // One more page would wrap the page number and make the older pages unreachable: journalling
    // stops here, what is journalled stays undoable.
    ShowInfoMessage(kJournalTooLong);
    return false;
  }
  // Page n lies at n times kJournalPageBytes, so a page that was reloaded, changed and spilled
  // again overwrites its old place. Reads and writes share one handle, hence the seek before each
  // of them.
  const std::int64_t offset = static_cast<std::int64_t>(number) * kJournalPageBytes;
  std::int32_t code = 0;
  if (!j.fileOpen) {
    code = platform::kErrorInvalidHandle;
  } else if (platform::SeekFile(j.handle, offset, SEEK_SET) != offset) {
    code = platform::LastFileError();
  } else if (platform::WriteFile(j.handle, j.page.data(), kJournalPageBytes) != kJournalPageBytes) {
    code = platform::LastFileError();
    // A short write that left no error code is reported like a full disk.
    if (code == 0) code = kDosWriteShort;
  }
  // The state word is left as it is: it still names the newest record, which now lies in the file,
  // and the next append stores it in its trailer.
  SetWord(j.page, 0, static_cast<std::uint16_t>(number + 1));
  SetWord(j.page, 1, 0);
  if (code == 0) return true;
  TUndoJournalState& state = UndoJournalState();
  if (state.replaying) {
    state.clearPending = true;
  } else {
    ClearUndoJournals();
  }
  // Shown after the emptying, which can report file errors of its own, so that this text comes
  // last.
  ShowSpillWriteError(j, code);
  return false;
}

// Brings the page below back from the spill file. False when there is none, or when it cannot be
// read back whole and sound (the file error and the loss of the history are shown): the caller
// then empties the journal, so a page is never used half-read.
bool ReloadJournalPage(TUndoJournal& j) {
  const std::uint16_t number = PageNumber(j);
  if (number == 0) return false;
  const std::uint16_t below = static_cast<std::uint16_t>(number - 1);
  const std::int64_t offset = static_cast<std::int64_t>(below) * kJournalPageBytes;
  if (!j.fileOpen) {
    ShowFileError(j, platform::kErrorInvalidHandle);
    return false;
  }
  if (platform::SeekFile(j.handle, offset, SEEK_SET) != offset) {
    ShowFileError(j, platform::LastFileError());
    return false;
  }
  // The read goes into a page of its own, and the one in memory is replaced only after PageSound
  // has accepted it.
  std::vector<std::uint8_t> page(kJournalPageBytes, 0);
  const std::int64_t read = platform::ReadFile(j.handle, page.data(), kJournalPageBytes);
  if (read != kJournalPageBytes) {
    ShowFileError(j, read < 0 ? platform::LastFileError() : kErrorHandleEof);
    ShowHistoryLost(j);
    return false;
  }
  if (!PageSound(page, below)) {
    ShowHistoryLost(j);
    return false;
  }
  j.page.swap(page);
  return true;
}

// The read side's last record cannot be what was written: the journal is emptied.
void DropDamagedJournal(TJournalWhich which) {
  ShowHistoryLost(UndoJournal(which));
  ResetUndoJournal(which);
}

// The label has a fixed width: a shorter text is filled up with blanks and a longer one cut. A
// message number of 0 or below gives a blank label.
void BuildLabel(std::int16_t message, char (&label)[kJournalLabelLength]) {
  std::memset(label, ' ', kJournalLabelLength);
  if (message <= 0) return;
  TShortString text;
  AssignMessageText(text, kShortStringMax, message);
  std::memcpy(label, text.ch, std::min<std::size_t>(text.len, kJournalLabelLength));
}

// "Zpět" or "Znovu", with the label in its brackets when there is one.
void AppendStepName(TShortString& text, bool redo, bool withLabel, const char (&label)[kJournalLabelLength]) {
  AppendMessageText(text, kShortStringMax, redo ? kRedoWord : kUndoWord);
  if (!withLabel) return;
  AppendMessageText(text, kShortStringMax, redo ? kRedoLabelOpen : kUndoLabelOpen);
  AppendFixedText(text, kShortStringMax, label, kJournalLabelLength);
  AppendMessageText(text, kShortStringMax, redo ? kRedoLabelClose : kUndoLabelClose);
}

// Whether the read side holds a step, and its label when the last record is one.
bool ReadSideStep(char (&label)[kJournalLabelLength], bool& withLabel) {
  const std::int16_t kind = LastJournalKind(TJournalSide::read);
  withLabel = kind == kJournalLabel;
  if (withLabel) {
    std::uint8_t bytes[kJournalLabelLength] = {};
    ReadLastJournalRecord(bytes, kJournalLabelLength);
    std::memcpy(label, bytes, kJournalLabelLength);
  }
  return kind != kJournalEmpty;
}

// Replays the newest step of the read side and builds the opposite step on the append side at the
// same time: a mark, whatever the replay journals, then the same label, so the opposite command
// shows the same name. While replaying is set, a failed spill does not empty the journals under
// the loop and UndoStepOpen answers false.
void UndoRedoStep(std::uint8_t direction) {
  TUndoJournalState& state = UndoJournalState();
  const bool redo = direction == 1;
  state.direction = direction;
  state.replaying = true;
  EditDisplayPort().BeginDeviceDraw();
  ClearSelectionSet(14);
  if (!IsNilAddress(DrawingState().scratchLayer)) DeleteAllLayerEntities(DrawingState().scratchLayer);
  // Emptied before and after the replay, so that nothing looked up for one step is used in
  // another.
  ResetReplayLookup();

  char label[kJournalLabelLength];
  std::memset(label, ' ', kJournalLabelLength);
  bool withLabel = false;
  // Takes off the label that closes the step. A mark directly below means the step holds no
  // records, so the mark goes too and the loop tries the step before it. The name shown is that of
  // the last label taken off.
  while (LastJournalKind(TJournalSide::read) == kJournalLabel) {
    std::uint8_t bytes[kJournalLabelLength] = {};
    ReadLastJournalRecord(bytes, kJournalLabelLength);
    std::memcpy(label, bytes, kJournalLabelLength);
    withLabel = true;
    DropLastJournalRecord();
    if (LastJournalKind(TJournalSide::read) == kJournalMark) DropLastJournalRecord();
  }

  TReplayOutcome outcome;
  if (LastJournalKind(TJournalSide::read) == kJournalEmpty) {
    ShowInfoMessage(redo ? kRedoNothing : kUndoNothing);
  } else {
    TShortString text;
    AppendStepName(text, redo, withLabel, label);
    AppendMessageText(text, kShortStringMax, redo ? kRedoRunning : kUndoRunning);
    ShowInputLine(text.View());
    // Separates the step being built from the one already on top of that journal; without it the
    // opposite command would run on into the older step.
    AppendStepMark();
    SetGaugeHighlight(true);
    // Every iteration takes at least one record off the read side, so the loop ends at the mark.
    // A key pressed meanwhile does not end it: a step is replayed whole or not at all.
    for (;;) {
      const std::int16_t kind = LastJournalKind(TJournalSide::read);
      if (kind == kJournalEmpty || kind == kJournalMark) break;
      switch (kind) {
        case kJournalCreated:
        case kJournalMoved:
        case kJournalDeleted:
        case kJournalChanged:
        case kJournalHeaderChanged:
        case kJournalLayerAttributes:
        case kJournalLayerChanged:
        case kJournalGroupEnd:
        case kJournalLayerCreated:
        case kJournalLayerRemoved: ReplayJournalGroup(kind, outcome); break;
        // A kind outside the list is taken off singly, so the loop moves on.
        default: DropLastJournalRecord(); break;
      }
      BreakPort().CheckBreak();
    }
    // With the opening mark gone, the step before this one is on top for the next call.
    if (LastJournalKind(TJournalSide::read) == kJournalMark) DropLastJournalRecord();
    SetGaugeHighlight(false);
    // A step without a label is closed by a mark instead, which AppendStepMark leaves out when the
    // replay journalled nothing and the opening mark is still the newest record.
    if (withLabel) {
      AppendStepLabel(label);
    } else {
      AppendStepMark();
    }
    TShortString done;
    // Skipped groups take the place of the done text. With none skipped, Redo always reports done,
    // Undo only when lastDeletedOk is set.
    if (outcome.skipped > 0) {
      AppendStepName(done, redo, withLabel, label);
      AppendMessageText(done, kShortStringMax, kReplaySkipped);
      AppendInteger(done, kShortStringMax, outcome.skipped);
      ShowInfoText(done.View());
    } else if (redo || outcome.lastDeletedOk) {
      AppendStepName(done, redo, withLabel, label);
      AppendMessageText(done, kShortStringMax, redo ? kRedoDone : kUndoDone);
      ShowInfoText(done.View());
    }
  }
  state.lastSkipped = outcome.skipped;
  state.replaying = false;
  ResetReplayLookup();
  // Emptying waits for this point because the loop above needs both journals, one to read and one
  // to append to.
  if (state.clearPending) {
    state.clearPending = false;
    ClearUndoJournals();
    ShowInfoText(state.pendingText.View());
  }
  UpdateUndoState();
  EditDisplayPort().EndDeviceDraw();
  // Left at 0, the next edit would be journalled for redo.
  state.direction = 1;
}

}  // namespace

std::uint8_t& JournalDirection() { return UndoJournalState().direction; }

TUndoJournal& UndoJournal(TJournalWhich which) {
  TUndoJournalState& state = UndoJournalState();
  return which == TJournalWhich::undo ? state.undo : state.redo;
}

TUndoJournal& JournalOfSide(TJournalSide side) { return UndoJournal(WhichOfSide(side)); }

// ---- The journal engine ------------------------------------------------------------------------

bool InitUndoJournals() {
  // Prepares only the pages and file names; ResetUndoJournal makes the files, so until it has run
  // a page cannot be spilled. When memory for either page is lacking, both are emptied, and an
  // empty page is the sign by which appending, reading, dropping and resetting do nothing.
  TUndoJournalState& state = UndoJournalState();
  try {
    state.undo.page.assign(kJournalPageBytes, 0);
    state.redo.page.assign(kJournalPageBytes, 0);
  } catch (const std::exception&) {
    state.undo.page.clear();
    state.redo.page.clear();
    return false;
  }
  state.direction = 1;
  const std::string folder = GetPath(kPathSlotTemp);
  // The instance number goes into the names, so that programs with different numbers use different
  // files.
  const std::string instance = std::to_string(UndoShellPort().GetSwapInstanceNumber());
  for (TJournalWhich which : {TJournalWhich::undo, TJournalWhich::redo}) {
    TUndoJournal& j = UndoJournal(which);
    if (j.handle != platform::kInvalidHandle) platform::CloseFile(j.handle);
    j.handle = platform::kInvalidHandle;
    j.fileOpen = false;
    TShortString stem;
    AssignMessageText(stem, kShortStringMax, which == TJournalWhich::undo ? kUndoFileStem : kRedoFileStem);
    const std::string name = folder + stem.Str() + instance + ".tmp";
    // A name is never cut: one too long for its string leaves the journal without a file, which
    // every reset then reports.
    j.fileName = name.size() <= static_cast<std::size_t>(kShortStringMax) ? TShortString(name) : TShortString();
  }
  DiscardPendingDimUpdates();
  return true;
}

void ClearUndoJournals() {
  ResetUndoJournal(TJournalWhich::undo);
  ResetUndoJournal(TJournalWhich::redo);
  UpdateUndoState();
}

void CloseUndoJournals() {
  for (TJournalWhich which : {TJournalWhich::undo, TJournalWhich::redo}) {
    TUndoJournal& j = UndoJournal(which);
    // A file that cannot be closed is not deleted and keeps its handle and flag, so the destructor
    // of the state tries the handle again.
    if (!j.fileOpen) continue;
    if (platform::CloseFile(j.handle)) {
      j.handle = platform::kInvalidHandle;
      j.fileOpen = false;
      platform::DeleteFile(OemNameToSystem(j.fileName.View()));
    }
  }
}

// Empties one journal by deleting its file, making a new one and zeroing the page. Page number and
// top are then 0, which LastJournalKind reads as empty. The page is zeroed even when no file can
// be made: steps that fit into one page can still be undone then, and the first spill fails.
void ResetUndoJournal(TJournalWhich which) {
  TUndoJournal& j = UndoJournal(which);
  if (j.page.empty()) return;
  if (j.handle != platform::kInvalidHandle) platform::CloseFile(j.handle);
  j.handle = platform::kInvalidHandle;
  j.fileOpen = false;
  if (j.fileName.Empty()) {
    ShowFileError(j, platform::kErrorFilenameTooLong);
  } else {
    const std::string path = OemNameToSystem(j.fileName.View());
    if (platform::FileExists(path) && !platform::DeleteFile(path)) {
      ShowFileError(j, platform::LastFileError());
    } else {
      // Made anew and held with every access denied to others, so that two programs never write
      // one spill file.
      j.handle = platform::OpenFile(path, platform::kAccessRead | platform::kAccessWrite, 0,
                                    platform::TDisposition::kCreateNew);
      if (j.handle == platform::kInvalidHandle) {
        ShowFileError(j, platform::LastFileError());
      } else {
        j.fileOpen = true;
      }
    }
  }
  std::fill(j.page.begin(), j.page.end(), std::uint8_t{0});
}

// Writes the payload at the top and behind it a trailer with its length, the old top and the old
// kind, from which dropping the record restores both. When an edit record cannot be stored the
// journal is suspended and refuses the rest of the step, since a step with a gap could not be
// replayed rightly. The next mark or label ends the suspension.
bool JournalAppend(std::int16_t kind, std::uint16_t length, const void* payload) {
  TUndoJournal& j = JournalOfSide(TJournalSide::append);
  if (j.page.empty()) return false;
  bool appended = false;
  if (LastJournalKind(TJournalSide::append) != kJournalSuspended) {
    // An odd length is rounded up, so 5 bytes take 3 words and the spare byte is zeroed below.
    // With the three trailer words the new top must stay under kJournalTopLimit, the bound
    // RecordFits checks too; otherwise the page is spilled and the end worked out anew from the
    // emptied page.
    const int words = (length + 1) / 2;
    int end = Top(j) + words;
    bool room = true;
    if (end + 3 >= kJournalTopLimit) {
      room = SpillJournalPage(j);
      end = Top(j) + words;
    }
    // Tested again, because a record can be too long even for an empty page.
    if (room && end + 3 < kJournalTopLimit) {
      const int top = Top(j);
      std::uint8_t* area = &j.page[2 * (kJournalAreaStart + top)];
      if (length > 0) std::memcpy(area, payload, length);
      if (length % 2 != 0) area[length] = 0;
      SetWord(j.page, kJournalAreaStart + end, length);
      SetWord(j.page, kJournalAreaStart + end + 1, static_cast<std::uint16_t>(top));
      SetWord(j.page, kJournalAreaStart + end + 2, StateWord(j));
      SetWord(j.page, 1, static_cast<std::uint16_t>(end + 3));
      SetWord(j.page, 2, static_cast<std::uint16_t>(kind));
      appended = true;
    }
  }
  if (appended) return true;
  if (kind == kJournalLabel || kind == kJournalMark) {
    // The mark or label itself is not stored here; the state word alone says mark, or empty when
    // the journal holds no record, and that lets later records in again.
    const bool holdsRecords = Top(j) != 0 || PageNumber(j) != 0;
    SetWord(j.page, 2, holdsRecords ? kJournalMark : kJournalEmpty);
  } else {
    SetWord(j.page, 2, kJournalSuspended);
  }
  return false;
}

std::int16_t LastJournalKind(TJournalSide side) {
  const TUndoJournal& j = JournalOfSide(side);
  if (j.page.empty()) return kJournalEmpty;
  const std::uint16_t state = StateWord(j);
  // Asked before emptiness, because a failed spill empties the journal and then suspends it. Top
  // and page number are both 0 in that case, and an answer of empty would let the rest of the step
  // be journalled without its beginning.
  if (state == kJournalSuspended) return kJournalSuspended;
  // The top alone does not tell: right after a spill it is 0 while the file holds older records.
  if (Top(j) == 0 && PageNumber(j) == 0) return kJournalEmpty;
  return static_cast<std::int16_t>(state);
}

// Leaves the record in place; DropLastJournalRecord takes it off. At most capacity bytes are
// copied, but the full length is returned, so a caller can tell that the copy was cut. 0 also
// stands for a journal without records and for a damaged one, which is emptied on the way.
std::uint16_t ReadLastJournalRecord(std::uint8_t* buffer, std::uint16_t capacity) {
  const TJournalWhich which = WhichOfSide(TJournalSide::read);
  TUndoJournal& j = UndoJournal(which);
  if (j.page.empty()) return 0;
  const int top = Top(j);
  if (top == 0) return 0;
  if (!RecordFits(j.page, top)) {
    DropDamagedJournal(which);
    return 0;
  }
  const std::uint16_t length = Word(j.page, top);
  const int start = kJournalAreaStart + Word(j.page, top + 1);
  std::memcpy(buffer, &j.page[2 * start], std::min(length, capacity));
  return length;
}

void DropLastJournalRecord() {
  const TJournalWhich which = WhichOfSide(TJournalSide::read);
  TUndoJournal& j = UndoJournal(which);
  if (j.page.empty()) return;
  const int top = Top(j);
  if (top > 2) {
    if (!RecordFits(j.page, top)) {
      DropDamagedJournal(which);
      return;
    }
    const std::uint16_t before = Word(j.page, top + 1);
    const std::uint16_t state = Word(j.page, top + 2);
    // Two records of 5 bytes have tops 6 and 12. Dropping the second sets the top back to 6 and
    // the kind to that of the first. Dropping the first finds 0, so the page below is brought back
    // with its own top and kind, or, when there is none or it cannot be read, the journal is
    // reset.
    if (before > 2) {
      SetWord(j.page, 1, before);
      SetWord(j.page, 2, state);
      return;
    }
    if (ReloadJournalPage(j)) return;
  }
  ResetUndoJournal(which);
}

// ---- Steps -------------------------------------------------------------------------------------

void BeginUndoStep() {
  // Dimension updates left over from earlier work are thrown away, or they would be applied at the
  // end of this step. The mark is the floor to which a replay runs.
  DiscardPendingDimUpdates();
  AppendStepMark();
}

void EndUndoStep(std::int16_t labelMessage) {
  // Has to run first: it can journal changes of its own, which belong below the label and decide
  // whether the step is empty.
  ApplyPendingDimUpdates();
  if (LastJournalKind(TJournalSide::append) == kJournalMark) {
    // Nothing was journalled since the mark: the step leaves no trace.
    std::uint8_t& direction = JournalDirection();
    // Records are dropped from the read side, which is redo while edits append to undo. Turning
    // the direction makes undo the read side for this one call, and the second turn restores it.
    direction = static_cast<std::uint8_t>(direction ^ 1);
    DropLastJournalRecord();
    direction = static_cast<std::uint8_t>(direction ^ 1);
  } else {
    char label[kJournalLabelLength];
    BuildLabel(labelMessage, label);
    AppendStepLabel(label);
  }
  // The redo records describe the drawing as it was before this step, so they cannot be replayed
  // after it. They go even when the step left no trace.
  ResetUndoJournal(TJournalWhich::redo);
  UpdateUndoState();
}

std::int16_t AppendStepMark() {
  // Two marks never follow each other, so calling this twice opens one step.
  if (LastJournalKind(TJournalSide::append) != kJournalMark) JournalAppend(kJournalMark, 0, nullptr);
  return LastJournalKind(TJournalSide::append);
}

void AppendStepLabel(const char (&label)[kJournalLabelLength]) {
  // A step that was cut off gets no label. The mark is appended instead, because it ends the
  // suspension and the next step can be journalled.
  if (LastJournalKind(TJournalSide::append) == kJournalSuspended) {
    AppendStepMark();
    return;
  }
  JournalAppend(kJournalLabel, kJournalLabelLength, label);
}

bool UndoStepOpen() {
  if (UndoJournalState().replaying) return false;
  const std::int16_t kind = LastJournalKind(TJournalSide::append);
  // A mark or an edit record on top means a step is open; a label means the last one was closed.
  return kind != kJournalEmpty && kind != kJournalLabel && kind != kJournalSuspended;
}

void UpdateUndoState() {
  std::uint8_t& direction = JournalDirection();
  const std::uint8_t kept = direction;
  char label[kJournalLabelLength];
  bool withLabel = false;

  // Each journal is looked at by making it the read side, undo with 0 and redo with 1. The label
  // is blanked before each look because ReadSideStep fills it only when a label is on top.
  direction = 0;
  std::memset(label, ' ', kJournalLabelLength);
  const bool undoAvailable = ReadSideStep(label, withLabel);
  TShortString undoHint;
  AppendStepName(undoHint, false, withLabel, label);
  AppendMessageText(undoHint, kShortStringMax, kUndoHintEnd);

  direction = 1;
  std::memset(label, ' ', kJournalLabelLength);
  const bool redoAvailable = ReadSideStep(label, withLabel);
  TShortString redoHint;
  AppendStepName(redoHint, true, withLabel, label);
  AppendMessageText(redoHint, kShortStringMax, kRedoHintEnd);

  // Called from inside a replay too (a journal emptied after a failure): the replay's direction
  // stays.
  direction = kept;
  TUndoShellPort& shell = UndoShellPort();
  if (!shell.HasUndoState()) return;
  shell.SetUndoAvailable(undoAvailable);
  shell.SetRedoAvailable(redoAvailable);
  // A side without a step gets an empty hint, although its text was already built.
  shell.SetUndoHint(undoAvailable ? undoHint.View() : std::string_view());
  shell.SetRedoHint(redoAvailable ? redoHint.View() : std::string_view());
}

void BeginUndoStepClearScratch() {
  // The scratch layer and set 14 are cleared ahead of the mark, as UndoRedoStep does before it
  // replays.
  ClearSelectionSet(14);
  if (!IsNilAddress(DrawingState().scratchLayer)) DeleteAllLayerEntities(DrawingState().scratchLayer);
  BeginUndoStep();
}

// ---- Undo and Redo -----------------------------------------------------------------------------

void Undo() { UndoRedoStep(0); }
// Runs with the direction of editing: the redo journal is read and what the replay changes becomes
// an undo step again.
void Redo() { UndoRedoStep(1); }
int LastReplaySkippedGroups() { return UndoJournalState().lastSkipped; }

}  // namespace kv
