/*
 * Decides how a drawing is opened when files of an earlier or still running session lie beside it,
 * and carries the decision out. PrepareDrawingForOpen derives the sibling names, looks up which
 * exist and who holds them, marks leftovers that add nothing to the drawing, and hands the set to
 * PlanDrawingOpen, which works on that set alone and touches no file. The marks have to be made
 * before the planning, because the plan reads them. Then the files are renamed, deleted or offered
 * for recovery as planned, with each file's holder asked again before a deletion.
 */
#include "files/recovery.h"

#include <array>
#include <sys/stat.h>

#include "database/drawing/drawing_header.h"
#include "database/objects/integrity_check.h"
#include "database/store/record_store.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "files/leftover_content.h"
#include "files/stale_temporaries.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {
namespace {

inline constexpr int kReadOnlyQuestionText = 65074;
inline constexpr int kRecoveryYesNoInformation = 0x04 | 0x40;
inline constexpr int kRecoveryYes = 6;

// This order is also the order of the files found, and so of the deletions and the recovery
// candidates.
constexpr std::array<TDrawingFileKind, 5> kRecoveryKinds = {kFileAtRest, kFileInUse, kFileBackup, kFileAutosave,
                                                           kFileWork};

std::string_view RecoveryKindExtension(TDrawingFileKind kind) {
  switch (kind) {
    case kFileAtRest: return kAtRestExtension;
    case kFileInUse: return kInUseExtension;
    case kFileBackup: return kBackupExtension;
    case kFileAutosave: return kAutosaveExtension;
    default: return kWorkFileExtension;
  }
}

// A regular file's last write in nanoseconds; false when there is none.
bool RecoveryStat(const std::string& oem, std::int64_t& modified) {
  std::string path;
  if (platform::ResolvePath(platform::OemToUtf8(oem), path) != 0) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

// Another open file denies us writing or reading it: a live run holds it.
bool RecoveryHeldByOther(const std::string& oem) {
  TWinHandle handle = kInvalidWinHandle;
  // Errors other than a sharing violation lead to the second try and, if they persist, count as
  // not held.
  std::int32_t code = OpenFileShared(oem, 3, 3, handle);
  if (code == 0) {
    CloseHandleChecked(handle);
    return false;
  }
  if (code == platform::kErrorSharingViolation) return true;
  // Not ours to write (a read-only file): only a reader's denial tells of a holder now.
  code = OpenFileShared(oem, 1, 3, handle);
  if (code == 0) CloseHandleChecked(handle);
  return code == platform::kErrorSharingViolation;
}

// The at-rest file and the backup are no leftovers: they never force a recovery beside an at-rest
// drawing and are not put on a deletion list.
bool RecoveryIsLeftover(TDrawingFileKind kind) {
  return kind == kFileInUse || kind == kFileAutosave || kind == kFileWork;
}

std::string RecoveryExtensionless(std::string_view name) {
  const std::string_view extension = ExtensionOf(name);
  return std::string(name.substr(0, name.size() - extension.size()));
}

}  // namespace

const std::string& TSiblingNames::Of(TDrawingFileKind kind) const {
  switch (kind) {
    case kFileAtRest: return atRest;
    case kFileInUse: return inUse;
    case kFileBackup: return backup;
    case kFileAutosave: return autosave;
    default: return work;
  }
}

// The extension of the given name does not matter, as it is cut off first. The work file's name is
// built from the swap folder and the bare drawing name, so drawings of the same name in different
// folders share it. With an autosave folder set, the autosave is marked as shared, which
// PlanDrawingOpen needs to judge whose it is.
TSiblingNames DrawingSiblingNames(std::string_view name) {
  const std::string path = RecoveryExtensionless(name);
  const std::string_view drawingName = BaseNameOf(path);
  const std::string autosaveFolder = AutosaveFolder();
  TSiblingNames names;
  names.atRest = DrawingFileNameFor(path, kAtRestExtension);
  names.inUse = DrawingFileNameFor(path, kInUseExtension);
  names.backup = BackupFileNameFor(path);
  names.autosave = AutosaveFileNameFor(autosaveFolder, path, drawingName, kAutosaveExtension);
  names.work = WorkFileNameFor(SwapFolder(), drawingName, kWorkFileExtension);
  names.autosaveShared = !autosaveFolder.empty();
  return names;
}

TDrawingFileKind TSiblingSet::Kinds() const {
  TDrawingFileKind kinds = 0;
  for (const TSiblingFile& file : files) kinds |= file.kind;
  return kinds;
}

// The pointer leads into the vector, so it holds only until files is changed; nullptr means that
// no file of the kind was found.
const TSiblingFile* TSiblingSet::Find(TDrawingFileKind kind) const {
  for (const TSiblingFile& file : files)
    if (file.kind == kind) return &file;
  return nullptr;
}

TSiblingSet FindSiblingFiles(const TSiblingNames& names) {
  TSiblingSet set;
  set.autosaveShared = names.autosaveShared;
  for (const TDrawingFileKind kind : kRecoveryKinds) {
    TSiblingFile file;
    file.kind = kind;
    file.name = names.Of(kind);
    if (!RecoveryStat(file.name, file.modified)) continue;
    file.heldByOther = RecoveryHeldByOther(file.name);
    set.files.push_back(file);
  }
  return set;
}

// Leftovers are compared with the at-rest file or, without one, with the in-use file. If neither
// exists, or the chosen one is held by another, the marks stay as they were. With the in-use file
// as the measure, it is skipped itself and just the autosave and the work file are compared.
void MarkLeftoverContent(TSiblingSet& set) {
  const TSiblingFile* drawing = set.Find(kFileAtRest);
  if (!drawing) drawing = set.Find(kFileInUse);
  if (!drawing || drawing->heldByOther) return;
  for (TSiblingFile& file : set.files) {
    if (file.kind == drawing->kind || !RecoveryIsLeftover(file.kind) || file.heldByOther) continue;
    file.onlyTheDrawing = LeftoverHoldsOnlyTheDrawing(file.kind, file.name, drawing->name);
  }
}

// The names are appended to whatever the list already holds, and the kinds found come back as one
// bit mask.
TDrawingFileKind FindDrawingSiblings(std::string_view name, std::vector<std::string>& list) {
  const TSiblingSet set = FindSiblingFiles(DrawingSiblingNames(name));
  for (const TSiblingFile& file : set.files) list.push_back(file.name);
  return set.Kinds();
}

// At most one name is removed for each kind in the mask, the first with its extension in any
// letter case. The break is needed, because erase makes the iterator invalid.
void DropSiblingKinds(TDrawingFileKind kinds, std::vector<std::string>& list) {
  for (const TDrawingFileKind kind : kRecoveryKinds) {
    if ((kinds & kind) == 0) continue;
    const std::string extension = platform::OemToUtf8(RecoveryKindExtension(kind));
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (platform::CompareCaseFree(platform::OemToUtf8(ExtensionOf(*it)), extension) == 0) {
        list.erase(it);
        break;
      }
    }
  }
}

// The cases are tried in a fixed order: an in-use file held elsewhere, then an at-rest file, then
// an in-use file of ours, then whatever is left. For example, an at-rest file with a backup and an
// autosave marked as holding only the drawing is opened; the autosave is listed for deletion and
// the backup stays. Were the autosave not marked, all three would become recovery candidates.
TOpenPlan PlanDrawingOpen(const TSiblingNames& names, const TSiblingSet& found) {
  TOpenPlan plan;
  if (const TSiblingFile* inUse = found.Find(kFileInUse); inUse && inUse->heldByOther) {
    plan.decision = TOpenDecision::kOpenElsewhere;
    plan.openName = names.atRest;
    return plan;
  }
  // A held work file is a live run of a drawing of this name; an autosave in the shared autosave
  // folder may be that run's too.
  const TSiblingFile* work = found.Find(kFileWork);
  const bool liveRun = work && work->heldByOther;
  TSiblingSet ours;
  for (const TSiblingFile& file : found.files) {
    // Files of a live run must become neither candidates nor deletions, so they are left out
    // before the cases below look at the set.
    if (file.heldByOther || (liveRun && file.kind == kFileAutosave && found.autosaveShared)) continue;
    ours.files.push_back(file);
  }

  if (const TSiblingFile* atRest = ours.Find(kFileAtRest)) {
    bool more = false;
    for (const TSiblingFile& file : ours.files)
      more = more || (RecoveryIsLeftover(file.kind) && !file.onlyTheDrawing);
    if (more) {
      plan.decision = TOpenDecision::kRecover;
      plan.candidates = ours.files;
      return plan;
    }
    plan.decision = TOpenDecision::kOpen;
    plan.openName = atRest->name;
    for (const TSiblingFile& file : ours.files)
      if (RecoveryIsLeftover(file.kind)) plan.deletions.push_back(file.name);
    return plan;
  }
  if (const TSiblingFile* inUse = ours.Find(kFileInUse)) {
    const TSiblingFile* autosave = ours.Find(kFileAutosave);
    // A work file leads to recovery here even when it is marked as holding only the drawing; for
    // the autosave the mark counts.
    if (ours.Find(kFileWork) || (autosave && !autosave->onlyTheDrawing)) {
      plan.decision = TOpenDecision::kRecover;
      plan.candidates = ours.files;
      return plan;
    }
    plan.decision = TOpenDecision::kAskReadOnly;
    plan.openName = inUse->name;
    if (autosave) plan.deletions.push_back(autosave->name);
    return plan;
  }
  // Neither an at-rest nor an in-use file is ours. A lone backup, autosave or work file is still
  // offered for recovery, and an empty set means there is nothing to do.
  plan.decision = ours.files.empty() ? TOpenDecision::kNothing : TOpenDecision::kRecover;
  plan.candidates = ours.files;
  return plan;
}

bool AskOpenReadOnly() {
  const std::string text = RecoveryResourceText(kReadOnlyQuestionText);
  return MessageBoxPort().ShowMessageBox(text, LoadResourceText(1000), kRecoveryYesNoInformation) == kRecoveryYes;
}

// The file is held during the rename, so no other run can take it between the check and the move,
// and the hold is released whether or not the move succeeds. The name is changed only on success;
// on false the caller still has the old one.
bool TakeOverInUseFile(std::string& name) {
  const std::string atRest = ReplaceExtension(name, LowerExtension(kAtRestExtension));
  TWinHandle hold = kInvalidWinHandle;
  if (HoldSiblingFile(name, hold) != 0) return false;
  // Never over another file: an at-rest file that appeared meanwhile is the user's.
  const std::int32_t code = MoveFileGetError(name, atRest);
  CloseHandleChecked(hold);
  if (code != 0) return false;
  name = atRest;
  return true;
}

// Holders are asked again here, because a file may have been taken since the plan was made.
// Results of the deletions are ignored and the list is emptied in any case, so a name left on disk
// is not reported.
void DeleteSiblingFiles(std::vector<std::string>& list) {
  for (const std::string& name : list) {
    if (RecoveryHeldByOther(name)) continue;
    ClearReadOnly(name);
    DeleteFileGetError(name);
  }
  list.clear();
}

TStoreFinding CheckCandidateStore(const std::string& name) {
  TStoreFinding finding;
  const std::int64_t size = GetFileSizeByName(name);
  // A store is a whole number of blocks: a file of one and a half blocks fails the second test, an
  // empty or unreadable size the first.
  if (size <= 0 || size % kBlockSize != 0 || size / kBlockSize > GetMaxBlockCount()) {
    finding.kind = TStoreFindingKind::kBadSize;
    return finding;
  }
  // The check needs the program's one drawing store. With no stores, or with a drawing open in it,
  // the finding is returned as it was made, without a verdict.
  if (!HasRecordStores() || DrawingStore().FileOpen) return finding;
  // The check mends some damage in place: it runs on a private copy, so the candidate stays as the
  // crash left it whatever the user chooses.
  std::string copy;
  if (MakeTempFileName(copy, {}, "KVR", true) != 0) return finding;
  if (CopyFileByHandles(name, copy, true) != 0) {
    DeleteFileGetError(copy);
    finding.kind = TStoreFindingKind::kUnreadable;
    return finding;
  }
  TRecordStore& store = DrawingStore();
  if (OpenRecordStore(copy, store) != kOpenStoreOk) {
    if (store.FileOpen) CloseRecordStore(store, true);
    else DeleteFileGetError(copy);
    finding.kind = TStoreFindingKind::kUnreadable;
    return finding;
  }
  std::int16_t version = -1;
  ReadDrawingHeader(version);
  if (!IsAcceptedDrawingVersion(version)) {
    finding.kind = TStoreFindingKind::kBadVersion;
    finding.code = version;
  } else if (const int code = CheckDrawingStore(); code == kCheckSound) {
    finding.kind = TStoreFindingKind::kSound;
  } else if (code != kCheckInterrupted) {
    finding.kind = TStoreFindingKind::kDamaged;
    finding.code = code;
  }
  CloseRecordStore(store, true);
  return finding;
}

TRecoveryServices DefaultRecoveryServices() {
  TRecoveryServices services;
  services.askOpenReadOnly = AskOpenReadOnly;
  services.checkStore = CheckCandidateStore;
  services.makeView = RecoveryFormMaker();
  return services;
}

// The read-only flag is cleared first, so one left from the drawing before cannot carry over; it
// is set again only after a successful takeover. In the two branches that open at once and in the
// takeover, name becomes the file to open and openNow is set. The other branches leave openNow
// alone.
TOpenPreparation PrepareDrawingForOpen(std::string& name, const TRecoveryServices& services) {
  DrawingFileState().readOnlyDrawing = false;
  // What a save killed before its commit left beside the drawing: nobody's, and never a drawing.
  RemoveStaleTemporariesIn(OemNameToSystem(FolderOf(name)));
  const TSiblingNames names = DrawingSiblingNames(name);
  TSiblingSet found = FindSiblingFiles(names);
  MarkLeftoverContent(found);
  TOpenPlan plan = PlanDrawingOpen(names, found);
  TOpenPreparation result;
  result.decision = plan.decision;
  switch (plan.decision) {
    case TOpenDecision::kOpen:
      name = plan.openName;
      DeleteSiblingFiles(plan.deletions);
      result.openNow = true;
      break;
    case TOpenDecision::kOpenElsewhere:
      name = plan.openName;
      result.openNow = true;
      break;
    case TOpenDecision::kAskReadOnly: {
      // A missing question counts as No. Renaming comes before deleting, so a refused question or
      // a failed takeover leaves the autosave in place.
      if (!services.askOpenReadOnly || !services.askOpenReadOnly()) break;
      std::string taken = plan.openName;
      if (!TakeOverInUseFile(taken)) break;
      name = taken;
      DeleteSiblingFiles(plan.deletions);
      result.openNow = true;
      result.readOnly = true;
      DrawingFileState().readOnlyDrawing = true;
      break;
    }
    case TOpenDecision::kRecover: {
      std::vector<TRecoveryCandidate> candidates;
      for (const TSiblingFile& file : plan.candidates) {
        // Without a check service the candidate is still offered, with its finding left empty.
        TRecoveryCandidate candidate{file.name, file.kind, {}};
        if (services.checkStore) candidate.finding = services.checkStore(file.name);
        candidates.push_back(candidate);
      }
      ShowRecoveryDialog(name, candidates, services.makeView);
      break;
    }
    case TOpenDecision::kNothing: break;
  }
  return result;
}

TOpenPreparation PrepareDrawingForOpen(std::string& name) {
  return PrepareDrawingForOpen(name, DefaultRecoveryServices());
}

}  // namespace kv
