#pragma once
// The undo and redo journals. Every editing command makes its changes undoable by writing, before
// or after each change, records that describe how to bring the drawing back; a command brackets
// them into one step:
//
//   BeginUndoStep();
//   JournalEntityChanged(r);          // before r is changed (entity_journal.h)
//   ... change r, StoreEntity / UpdateEntity ...
//   JournalEntityCreated(n);          // after n was added
//   JournalEntityDeleted(d);          // before d is deleted
//   EndUndoStep(Msg(label));          // the step's label: the first 8 characters of the message
//
// What is not journalled cannot be undone. Undo() replays the last step of the undo journal
// backwards and Redo() the last step of the redo journal; a replayed record writes its inverse
// into the other journal, so that Undo, Redo, Undo ... go back and forth. Every completed step
// empties the redo journal. Steps may nest: an inner BeginUndoStep splits the outer step where
// something was journalled since its mark, and each EndUndoStep appends its own label.
//
// Each journal keeps one 16,008-byte page in memory and spills full pages to a file of its own in
// the temporary folder (path slot 11): the text of message 6347 (undo) or 6379 (redo), the swap
// instance number (TUndoShellPort) and ".tmp". A page is 8,004 little-endian 16-bit words:
// word 0 the page number (pages of this journal in the spill file below it), word 1 the top
// (words used in the record area, 0 = empty), word 2 the state word (0 empty, 1..23 the kind of
// the last record, 3 suspended), words 3.. the record area. A record is its payload padded to
// whole words, then three trailer words: the payload's length in bytes, the top and the state
// word before the record was written. So the last record is always found from the top alone.
//
// Everything read back from a spill file is checked before use: a page that cannot be read whole,
// or whose header or record trailers are not consistent, empties the journal with the
// history-lost message; it is never replayed in part. A replay runs to its step mark whatever key
// is pressed (it is bounded by the step), so a drawing is never left half undone.
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/text/short_string.h"
#include "platform/files/files.h"

namespace kv {

inline constexpr int kJournalPageBytes = 16008;
inline constexpr int kJournalPageWords = kJournalPageBytes / 2;
inline constexpr int kJournalAreaStart = 3;  // the first word of the record area
// A record must end (trailer included) below this top.
inline constexpr int kJournalTopLimit = 8000;
inline constexpr int kJournalLabelLength = 8;
// The last page number a journal can spill: page numbers are 16-bit.
inline constexpr std::uint16_t kMaxJournalPage = 0xFFFF;

// Record kinds (the state word after a record; 3 is the suspended state, never a record).
inline constexpr std::int16_t kJournalEmpty = 0;
inline constexpr std::int16_t kJournalLabel = 1;       // 8 characters
inline constexpr std::int16_t kJournalMark = 2;        // the start of a step, no payload
inline constexpr std::int16_t kJournalSuspended = 3;
inline constexpr std::int16_t kJournalLayerCreated = 4;  // layer address and name, 12 bytes
inline constexpr std::int16_t kJournalCreated = 5;     // identity
inline constexpr std::int16_t kJournalMoved = 6;       // identity and the vector
inline constexpr std::int16_t kJournalHeader = 7;      // 44 bytes
inline constexpr std::int16_t kJournalBody = 8;
inline constexpr std::int16_t kJournalHole = 9;
inline constexpr std::int16_t kJournalWallItem = 10;
inline constexpr std::int16_t kJournalSubContour = 11;
inline constexpr std::int16_t kJournalVertex = 12;     // 24 bytes
inline constexpr std::int16_t kJournalLayerRemoved = 13;  // the layer's settings, 112 bytes
inline constexpr std::int16_t kJournalDeleted = 14;    // identity
inline constexpr std::int16_t kJournalChanged = 15;    // identity
inline constexpr std::int16_t kJournalAttribute = 16;  // 170 bytes
inline constexpr std::int16_t kJournalHeaderChanged = 17;  // identity
inline constexpr std::int16_t kJournalWallDimSub1 = 18;    // 152 bytes
inline constexpr std::int16_t kJournalWallDimSub2 = 19;    // 152 bytes
inline constexpr std::int16_t kJournalLayerAttributes = 21;  // layer address and name, 12 bytes
inline constexpr std::int16_t kJournalLayerChanged = 22;  // the name after the change, the settings before, 120 bytes
inline constexpr std::int16_t kJournalGroupEnd = 23;      // a group end set, 42 bytes (entity_journal.h)
inline constexpr std::int16_t kMaxJournalKind = 23;

enum class TJournalWhich { undo, redo };
// The append side is written by the journalling operations, the read side is what Undo or Redo
// replays (JournalDirection below).
enum class TJournalSide { append, read };

struct TUndoJournal {
  std::vector<std::uint8_t> page;  // kJournalPageBytes, empty until InitUndoJournals
  platform::THandle handle = platform::kInvalidHandle;
  bool fileOpen = false;
  TShortString fileName;  // OEM
};

// 1: appends go to the undo journal and reads come from the redo journal (normal editing, Redo,
// and after every Undo or Redo); 0: the other way round (only while Undo runs).
std::uint8_t& JournalDirection();
TUndoJournal& UndoJournal(TJournalWhich which);
TUndoJournal& JournalOfSide(TJournalSide side);

// ---- The journal engine ------------------------------------------------------------------------

// Start-up step: both pages allocated and zeroed, direction 1, no spill file open, both names
// built, the pending wall-dimension list empty. False when a page cannot be had.
bool InitUndoJournals();
// Both journals emptied and their spill files made anew; then UpdateUndoState. For a new or an
// opened drawing, and after a spill failure.
void ClearUndoJournals();
// At shutdown: each open spill file closed and, when that worked, deleted.
void CloseUndoJournals();
// Closes the spill file, deletes it and creates it anew (a failure is shown with the file error
// and leaves the file not open); the page becomes empty.
void ResetUndoJournal(TJournalWhich which);

// Appends a record to the append side; a full page is spilled first. False when the journal is
// suspended, the page cannot be spilled or the payload can never fit. A failed mark or label
// leaves the state 2 (0 in an empty journal); any other failure suspends the journal (state 3)
// until the next step boundary.
bool JournalAppend(std::int16_t kind, std::uint16_t length, const void* payload);
// 3 when suspended; 0 when the page is empty and none lies below it; otherwise the kind of the
// last record.
std::int16_t LastJournalKind(TJournalSide side);
// Copies the payload of the read side's last record (at most capacity bytes) into the buffer;
// its length, 0 when the page is empty.
std::uint16_t ReadLastJournalRecord(std::uint8_t* buffer, std::uint16_t capacity);
// Removes the read side's last record; the first record of a page brings the page below back
// from the spill file, the first record of the journal leaves it empty (its file made anew).
void DropLastJournalRecord();

// ---- Steps -------------------------------------------------------------------------------------

// Drops the pending wall-dimension updates and appends a step mark unless one is last.
void BeginUndoStep();
// Applies the pending wall-dimension updates (they belong to the step); removes the mark of a
// step that journalled nothing, else appends the label (the first 8 characters of the message
// text, blank-padded; blanks for an id of 0 or less); empties the redo journal; updates the
// buttons.
void EndUndoStep(std::int16_t labelMessage);
// A mark unless the append side's last kind is a mark already; the append side's kind after.
std::int16_t AppendStepMark();
// A label; on a suspended journal only a mark (which ends the suspension).
void AppendStepLabel(const char (&label)[kJournalLabelLength]);
// True while a step is being written: the append side's last record is no label (and the journal
// neither empty nor suspended), and no Undo or Redo is replaying.
bool UndoStepOpen();
// Whether Undo and Redo are possible, and their hints with the labels, to the buttons.
void UpdateUndoState();
// Empties selection set 14 and the scratch layer, then BeginUndoStep.
void BeginUndoStepClearScratch();

// ---- Undo and Redo -----------------------------------------------------------------------------

// Replays the last step of the undo (redo) journal, writing its inverse into the redo (undo)
// journal. An empty journal shows message 6359 (6370) and changes nothing. Entity or layer groups
// that cannot be found are skipped, counted and reported at the end.
void Undo();
void Redo();
// The groups skipped by the last Undo or Redo.
int LastReplaySkippedGroups();

}  // namespace kv
