#pragma once
// What is found of a drawing before it is opened by name, and what an unclean end left of it.
//
// A clean drawing is its at-rest file, perhaps with a backup. Anything else is a run that did not
// close the drawing, or a run that still has it open. A file another process holds (the in-use
// file of a live owner, or a work file of a live run of a drawing of the same name) is never taken
// for a leftover: it is neither offered, nor deleted, nor moved. A leftover goes unseen only when
// it holds nothing but what the drawing file holds (leftover_content.h); any other is offered,
// whatever the times of the files say, as a drawing file copied or touched outside the program
// may carry any time. Since a crash during a flush leaves a work file torn (its pages are written
// in place), every candidate is checked as a drawing store first and its finding shown beside it.
//
// Names are OEM, as the core keeps them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/recovery_dialog.h"

namespace kv {

// The five names a drawing's files may have, in the order the kinds are listed.
struct TSiblingNames {
  std::string atRest;
  std::string inUse;
  std::string backup;
  std::string autosave;  // where the save writes it: the autosave folder, else beside the drawing
  std::string work;
  // The autosave lies in the autosave folder, which drawings of the same name share.
  bool autosaveShared = false;

  const std::string& Of(TDrawingFileKind kind) const;
};

// The names of the drawing named (with or without its extension; the extension of the last
// component is dropped).
TSiblingNames DrawingSiblingNames(std::string_view name);

// One file found.
struct TSiblingFile {
  TDrawingFileKind kind = 0;
  std::string name;
  std::int64_t modified = 0;  // last write, nanoseconds since the epoch
  bool heldByOther = false;   // another open file denies us reading or writing it
  // A leftover (in-use file, autosave, work file) holding only what the drawing file holds: the
  // at-rest file, or without one the in-use file. Set by MarkLeftoverContent.
  bool onlyTheDrawing = false;
};

// What exists of one drawing, in the order of the kinds.
struct TSiblingSet {
  std::vector<TSiblingFile> files;
  bool autosaveShared = false;

  TDrawingFileKind Kinds() const;
  const TSiblingFile* Find(TDrawingFileKind kind) const;
};

// Looks at the disk.
TSiblingSet FindSiblingFiles(const TSiblingNames& names);

// Compares each leftover with the drawing file (the at-rest file, else the in-use file) and notes
// which hold nothing else. Files another process holds are not read.
void MarkLeftoverContent(TSiblingSet& set);

// Every existing sibling's name appended to list, in the order of the kinds; the kinds found.
// For the dialogs that only show what exists (held files included).
TDrawingFileKind FindDrawingSiblings(std::string_view name, std::vector<std::string>& list);
// For each kind set (in the order 1, 2, 4, 8, 16), the first entry of that kind's extension
// (without regard to case) leaves the list.
void DropSiblingKinds(TDrawingFileKind kinds, std::vector<std::string>& list);

// What to do with a drawing named for opening.
enum class TOpenDecision {
  kOpen,           // the at-rest file opens; openName is it; the stale leftovers go first
  kOpenElsewhere,  // a live owner holds the in-use file: the open path offers a read-only copy
  kAskReadOnly,    // only a stale in-use file: ask, then take it over read-only
  kRecover,        // the recovery dialog with the candidates
  kNothing,        // nothing of the drawing exists
};

struct TOpenPlan {
  TOpenDecision decision = TOpenDecision::kNothing;
  std::string openName;               // kOpen, kOpenElsewhere: the at-rest name; kAskReadOnly: the in-use file
  std::vector<std::string> deletions; // kOpen: at once; kAskReadOnly: once taken over
  std::vector<TSiblingFile> candidates;  // kRecover
};

// The decision over what was found (contents as MarkLeftoverContent noted them); pure.
TOpenPlan PlanDrawingOpen(const TSiblingNames& names, const TSiblingSet& found);

// The question of the read-only opening (string-table text 65074, Yes and No): true for Yes.
bool AskOpenReadOnly();

// Renames the stale in-use file to its at-rest name, holding it against every other opener
// meanwhile. False when another process holds it, when the at-rest name exists (it is never
// replaced) or the rename fails; true with name the at-rest name. The caller marks the drawing
// read-only.
bool TakeOverInUseFile(std::string& name);

// Deletes every listed file, clearing a read-only attribute first; failures are ignored and a
// file another process holds stays. The list ends empty.
void DeleteSiblingFiles(std::vector<std::string>& list);

// A candidate checked as a drawing store, as the open path would open it: its size, its header
// version, then the integrity check on a private copy (the candidate itself is never written).
// The drawing store must be free: with a drawing open the candidate is not checked.
TStoreFinding CheckCandidateStore(const std::string& name);

// What PrepareDrawingForOpen needs of the user and the store; the defaults ask through the
// message box, check with CheckCandidateStore and show the installed recovery form.
struct TRecoveryServices {
  std::function<bool()> askOpenReadOnly;
  std::function<TStoreFinding(const std::string&)> checkStore;
  TCorrDialogViewMaker makeView;
};
TRecoveryServices DefaultRecoveryServices();

struct TOpenPreparation {
  TOpenDecision decision = TOpenDecision::kNothing;
  bool openNow = false;   // name (perhaps changed) can be opened now
  bool readOnly = false;  // the drawing opens read-only: its stale in-use file was taken over
};

// Before a drawing is opened by name: clears the drawing's read-only flag, and sets it again when
// the stale in-use file was taken over. openNow false: the name is not to be opened as given; when
// the recovery dialog made a new drawing file, name holds it and the caller offers it again.
TOpenPreparation PrepareDrawingForOpen(std::string& name, const TRecoveryServices& services);
TOpenPreparation PrepareDrawingForOpen(std::string& name);

}  // namespace kv
