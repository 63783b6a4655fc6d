/*
 * Turns the files an unclean end left into dialog rows and, on OK, into new drawing files.
 * ShowRecoveryDialog builds a TCorrDialog over the candidates and hands it to a view, which
 * changes checks and names and calls Accept. Accept passes over the checked rows three times to
 * validate them before it moves the first file, and deletes unchecked leftovers last. The context
 * state keeps the number for proposed names and the installed form maker, so both outlast a single
 * dialog. File names are OEM, message texts ANSI and platform lookups UTF-8, hence the many
 * conversions.
 */
#include "files/recovery_dialog.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "database/objects/integrity_check.h"
#include "files/drawing_file_names.h"
#include "foundation/core/context.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/file_info.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {
namespace {

std::string RecoveryResourceOem(int id) { return platform::AnsiToOem(RecoveryResourceText(id)); }

void RecoveryErrorBox(const std::string& ansi) {
  MessageBoxPort().ShowMessageBox(ansi, LoadResourceText(1000), kMbOk | kMbIconError);
}

// Names here are kept with "/", as the drawing's own names are.
std::string RecoveryFolderPrefix(std::string_view folder) {
  // An empty folder gives an empty prefix, so the name stays relative.
  std::string prefix(folder);
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
  return prefix;
}

// A folder of that name counts as taken too, not only a file.
bool RecoveryNameTaken(const std::string& oem) {
  const std::string utf8 = platform::OemToUtf8(oem);
  return platform::FileExists(utf8) || platform::FolderExists(utf8);
}

bool RecoverySameName(const std::string& a, const std::string& b) {
  return platform::CompareCaseFree(platform::OemToUtf8(a), platform::OemToUtf8(b)) == 0;
}

// Only text is raised, so part must be given in capitals. Letters outside a to z are compared as
// they are.
bool RecoveryContainsUpper(std::string_view text, std::string_view part) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper.find(part) != std::string::npos;
}

// A name that would leave the drawing's folder, or none at all, is no drawing name.
bool RecoveryUsableName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("\\/:") == std::string_view::npos;
}

struct TRecoveryDialogState {
  std::int16_t nextConversion = 0;
  TCorrDialogViewMaker maker;
};
TRecoveryDialogState& RecoveryDialogState() { return Ctx().State<TRecoveryDialogState>(); }

// Days since 1970-01-01 to the civil date (the proleptic Gregorian calendar).
void RecoveryCivilDate(long long days, int& year, int& month, int& day) {
  // Counts from 1 March of year 0, so that a leap day falls at the end of a counted year, in eras
  // of 400 years or 146097 days. For day 0 this gives 719468, era 4, year of era 369, day of year
  // 306 and mp 10, hence 1 January; January and February belong to the next civil year, so 369 +
  // 1600 + 1 = 1970.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// "dd.mm.yyyy, hh:mm:ss" of a local date-time (days since 30.12.1899).
std::string RecoveryTimeText(TDateTime when) {
  long long days = static_cast<long long>(std::floor(when));
  long long seconds = std::llround((when - static_cast<double>(days)) * 86400.0);
  // Rounding can reach a full day: a fraction of 0.999999 gives 86400 seconds, which would print
  // as 24:00:00 without the carry into the next date.
  if (seconds >= 86400) {
    ++days;
    seconds -= 86400;
  }
  int year = 0;
  int month = 0;
  int day = 0;
  // 25569 is the number of days from 30.12.1899 to 1.1.1970, where RecoveryCivilDate starts
  // counting.
  RecoveryCivilDate(days - 25569, year, month, day);
  char text[40];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d, %02lld:%02lld:%02lld", day, month, year, seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return text;
}

// Moves the file to a free name, from one file system to another by a copy; false when another
// process holds it or it cannot be moved.
bool RecoveryMoveFile(const std::string& source, const std::string& target) {
  TWinHandle hold = kInvalidWinHandle;
  // The hold comes before the rename and lasts until it is done, so no other process can start
  // writing the file in between.
  if (HoldSiblingFile(source, hold) != 0) return false;
  const std::int32_t code = MoveFileGetError(source, target);
  CloseHandleChecked(hold);
  if (code != platform::kErrorNotSameDevice) return code == 0;
  // A failed copy returns before the source is touched, so the leftover survives. The result of
  // the later deletion is not looked at: true means the target was made, not that the source is
  // gone.
  if (CopyFileByHandles(source, target, false) != 0) return false;
  ClearReadOnly(source);
  DeleteFileGetError(source);
  return true;
}

class TUnattendedRecoveryView final : public TCorrDialogView {
 public:
  explicit TUnattendedRecoveryView(std::function<void(const std::string&)> say) : say_(std::move(say)) {}

  bool RunCorrDialog(TCorrDialog& dialog) override {
    // A backup is the version before the last save: nobody is there to weigh it against a newer
    // file, so it is made a drawing only when no newer one (in-use, autosave, work file) is sound.
    bool newerSound = false;
    for (int i = 0; i < dialog.RowCount(); ++i) {
      const TCorrRow& row = dialog.Row(i);
      // Every row counts here, checked or not, but a sound at-rest file does not: it is not among
      // the kinds tested.
      newerSound = newerSound || (row.file.finding.Sound() && (row.file.kind & (kFileInUse | kFileAutosave | kFileWork)));
    }
    for (int i = 0; i < dialog.RowCount() && newerSound; ++i)
      if (dialog.Row(i).file.kind == kFileBackup) dialog.SetChecked(i, false);
    std::vector<std::pair<std::string, std::string>> moves;
    for (int i = 0; i < dialog.RowCount(); ++i) {
      const TCorrRow& row = dialog.Row(i);
      if (row.checked) moves.emplace_back(row.file.name, dialog.TargetName(row.newName));
    }
    std::string line = "kavrel: recovery (" + platform::AnsiToUtf8(LoadResourceText(kCorrCaptionText)) + "): ";
    const bool accepted = dialog.OkEnabled() && dialog.Accept(*this);
    if (accepted) {
      line += "OK";
      const char* separator = ": ";
      for (const auto& [source, target] : moves) {
        // Accept answers true as soon as one file was moved, so each pair is tested again. Accept
        // found the targets free beforehand, so one that exists now was made by its move, and a
        // failed move is left out of the line.
        if (!RecoveryNameTaken(target)) continue;
        line += separator + platform::OemToUtf8(source) + " -> " + platform::OemToUtf8(target);
        separator = ", ";
      }
    } else {
      line += "cancelled, no file could be made a drawing of " + std::to_string(dialog.RowCount());
    }
    if (say_) say_(line);
    return accepted;
  }
  void FocusNewName(int) override {}

 private:
  std::function<void(const std::string&)> say_;
};

}  // namespace

std::string RecoveryResourceText(int id) {
  std::string text = LoadResourceText(id);
  // The table holds the four characters backslash, r, backslash, n; they become a real CR and LF.
  // The search goes on behind the two characters put in.
  for (std::size_t at = text.find("\\r\\n"); at != std::string::npos; at = text.find("\\r\\n", at + 2))
    text.replace(at, 4, "\r\n");
  return text;
}

std::int32_t HoldSiblingFile(std::string_view name, std::int32_t& handle) {
  handle = kInvalidWinHandle;
  const std::int32_t code = OpenFileShared(name, 3, 1, handle);
  // A sharing violation is final. The second attempt asks for reading only and could succeed
  // beside a process that merely reads the file, which would then pass for free.
  if (code == 0 || code == platform::kErrorSharingViolation) return code;
  return OpenFileShared(name, 1, 1, handle);
}

std::string StoreFindingText(const TStoreFinding& finding) {
  switch (finding.kind) {
    case TStoreFindingKind::kSound: return std::string(CheckErrorText(kCheckSound).View());
    case TStoreFindingKind::kDamaged: return std::string(CheckErrorText(finding.code).View());
    case TStoreFindingKind::kBadSize: return RecoveryResourceOem(kCorrBadSizeText);
    case TStoreFindingKind::kBadVersion:
      return RecoveryResourceOem(kCorrBadVersionText) + " " + std::to_string(finding.code);
    case TStoreFindingKind::kUnreadable: return RecoveryResourceOem(kCorrUnreadableText);
    case TStoreFindingKind::kNotChecked: break;
  }
  return RecoveryResourceOem(kCorrNotCheckedText);
}

std::string CorrSizeText(std::int64_t size) {
  if (size <= 1024) return std::to_string(size) + " Bytes";
  // Tenths of a kilobyte in whole numbers, rounded to the nearest: 1536 bytes give 15872 / 1024 =
  // 15, shown as "1.5 KB", and 1588 bytes give 16, shown as "1.6 KB".
  const std::int64_t tenths = (size * 10 + 512) / 1024;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " KB";
}

std::string CorrRowCaption(const std::string& fileName) {
  TFileInfo info;
  if (!info.ReadInfo(fileName)) return fileName;
  return std::string(BaseNameOf(fileName)) + ", " + RecoveryTimeText(info.lastWriteTime) + ", " +
         CorrSizeText(info.size) + " -->";
}

std::string ProposeDrawingName(std::string_view folder, std::string_view baseName) {
  const std::string prefix = RecoveryFolderPrefix(folder);
  const std::string extension = LowerExtension(kAtRestExtension);
  std::int16_t& counter = RecoveryDialogState().nextConversion;
  // The counter is shared by all base names and moves on with every attempt, so two rows of one
  // drawing get different proposals, such as "plan-0" and "plan-1". It wraps from 32767 to 0
  // before the 16 bits overflow, and 32768 tries visit each value once. The name returned after
  // that is not tested here; Accept refuses it if it is taken.
  for (int tries = 0; tries < 32768; ++tries) {
    const std::string proposal = std::string(baseName) + "-" + std::to_string(counter);
    counter = static_cast<std::int16_t>(counter == 32767 ? 0 : counter + 1);
    // The bare name is what the user reads; the file made is the name with its extension.
    if (!RecoveryNameTaken(prefix + proposal) && !RecoveryNameTaken(prefix + proposal + extension)) return proposal;
  }
  return std::string(baseName) + "-";
}

TCorrDialog::TCorrDialog(std::string_view folder, const std::vector<TRecoveryCandidate>& candidates)
    : folder_(folder) {
  for (const TRecoveryCandidate& candidate : candidates) {
    TCorrRow row;
    row.file = candidate;
    row.caption = CorrRowCaption(candidate.name);
    row.finding = StoreFindingText(candidate.finding);
    // Set directly rather than through SetChecked, so checked_ is raised by hand below.
    row.checked = candidate.finding.Sound() && candidate.kind != kFileAtRest;
    const std::string_view base = BaseNameOf(candidate.name);
    const std::size_t dot = base.rfind('.');
    row.newName = ProposeDrawingName(folder_, dot == std::string_view::npos ? base : base.substr(0, dot));
    if (row.checked) ++checked_;
    rows_.push_back(std::move(row));
  }
}

void TCorrDialog::SetChecked(int row, bool checked) {
  TCorrRow& r = rows_.at(static_cast<std::size_t>(row));
  // Without this test, setting the same state twice would count twice, and checked_ would no
  // longer match the rows OkEnabled speaks for.
  if (r.checked == checked) return;
  r.checked = checked;
  checked_ += checked ? 1 : -1;
}

void TCorrDialog::SetNewName(int row, std::string_view name) { rows_.at(static_cast<std::size_t>(row)).newName = name; }

std::string TCorrDialog::TargetName(std::string_view newName) const {
  std::string target = RecoveryFolderPrefix(folder_);
  target += newName;
  if (!RecoveryContainsUpper(newName, kAltDrawingExtension) && !RecoveryContainsUpper(newName, kAtRestExtension))
    target += LowerExtension(kAtRestExtension);
  return target;
}

bool TCorrDialog::Accept(TCorrDialogView& view) {
  // Parallel to rows_; the entry of an unchecked row stays empty and must not be compared or used.
  std::vector<std::string> targets(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].checked) continue;
    if (!RecoveryUsableName(rows_[i].newName)) {
      view.FocusNewName(static_cast<int>(i));
      RecoveryErrorBox(RecoveryResourceText(kCorrEmptyNameText));
      return false;
    }
    targets[i] = TargetName(rows_[i].newName);
  }
  // Two rows may differ in case or in the extension written out and still name one file.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    for (std::size_t j = 0; j < rows_.size(); ++j) {
      // Each pair is met in both orders, so the upper of the two rows gets the focus. Skipping
      // unchecked rows also keeps their empty targets from matching one another.
      if (i == j || !rows_[i].checked || !rows_[j].checked || !RecoverySameName(targets[i], targets[j])) continue;
      view.FocusNewName(static_cast<int>(i));
      RecoveryErrorBox(LoadResourceText(kCorrTwiceText));
      return false;
    }
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].checked || !RecoveryNameTaken(targets[i])) continue;
    view.FocusNewName(static_cast<int>(i));
    std::string text = LoadResourceText(kFileExistsText);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, platform::OemToAnsi(targets[i]));
    RecoveryErrorBox(text);
    return false;
  }

  int moved = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // From here on nothing is undone. A file that cannot be moved is passed over, and the others
    // still go.
    if (!rows_[i].checked || !RecoveryMoveFile(rows_[i].file.name, targets[i])) continue;
    result_ = targets[i];
    ++moved;
  }
  // With no file rescued nothing may be deleted, and the dialog stays open.
  if (moved == 0) return false;
  for (const TCorrRow& row : rows_) {
    // A checked row is spared even when its move failed, so that file stays where it was. Unsound
    // files start unchecked, so unless the user checks them they are deleted here once another
    // file was converted.
    if (row.checked || row.file.kind == kFileAtRest || row.file.kind == kFileBackup) continue;
    ClearReadOnly(row.file.name);
    DeleteFileGetError(row.file.name);
  }
  return true;
}

bool ShowRecoveryDialog(std::string& name, const std::vector<TRecoveryCandidate>& candidates,
                        const TCorrDialogViewMaker& makeView) {
  if (candidates.empty() || !makeView) return false;
  // The folder is taken from name before name is replaced; on a cancel name stays as it was.
  TCorrDialog dialog(FolderOf(name), candidates);
  const std::unique_ptr<TCorrDialogView> view = makeView();
  if (!view || !view->RunCorrDialog(dialog)) return false;
  if (!dialog.Result().empty()) name = dialog.Result();
  return true;
}

TCorrDialogViewMaker UnattendedRecoveryMaker(std::function<void(const std::string&)> say) {
  return [say = std::move(say)] { return std::make_unique<TUnattendedRecoveryView>(say); };
}

TCorrDialogViewMaker InstallRecoveryForm(TCorrDialogViewMaker maker) {
  // The maker replaced is handed back, so a caller can put it in again later. An empty maker is
  // allowed and makes ShowRecoveryDialog answer false.
  return std::exchange(RecoveryDialogState().maker, std::move(maker));
}

// The reference is to the stored maker itself, so it shows a later InstallRecoveryForm too.
const TCorrDialogViewMaker& RecoveryFormMaker() { return RecoveryDialogState().maker; }

}  // namespace kv
