#pragma once
// The recovery dialog TCorrDialog without widgets: one row per file an unclean end left (its
// name, time and size, what the store check found, and the name of the new drawing file it is to
// become), the checked count that enables OK, and OK itself, which turns each checked file into a
// new drawing file in the drawing's folder.
//
// OK changes nothing until every checked row has passed: a name given twice, an empty name, or a
// new name that exists already is refused first, so a refusal never leaves half the files moved.
// A file is moved only to a name that is free (never over another file), and only while no other
// process holds it. Once at least one file was converted, the unchecked leftovers go, but never a
// backup or the at-rest drawing file: those are the user's files, not leftovers.
//
// The form (recovery_form_qt) is made through a maker, so the core shows the dialog without knowing
// the toolkit; tests drive the model through a view of their own. Texts are OEM.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The form's texts in the string table.
inline constexpr int kCorrCaptionText = 2740;       // "Oprava dat"
inline constexpr int kCorrInfo1Text = 2741;         // "Váš projekt nebyl řádně ukončen."
inline constexpr int kCorrInfo2Text = 2742;         // "KAVREL nalezl následující soubory pro tento projekt:"
inline constexpr int kCorrFilesText = 2743;         // "Nalezené soubory"
inline constexpr int kCorrOkText = 2744;            // "Ok"
inline constexpr int kCorrCancelText = 2745;        // "Storno"
inline constexpr int kCorrTwiceText = 2746;         // the same name in two rows
inline constexpr int kCorrEmptyNameText = 2747;     // no usable name in a checked row
inline constexpr int kCorrUnreadableText = 2749;    // the store cannot be opened
inline constexpr int kCorrBadSizeText = 2750;       // not a whole number of blocks, or too many
inline constexpr int kCorrBadVersionText = 2751;    // a header version the program does not open
inline constexpr int kCorrNotCheckedText = 2752;    // the drawing store was busy
inline constexpr int kFileExistsText = 2012;        // "Soubor "%s" již existuje!"

// The bits of the files found for one drawing.
using TDrawingFileKind = unsigned;
inline constexpr TDrawingFileKind kFileAtRest = 1;
inline constexpr TDrawingFileKind kFileInUse = 2;
inline constexpr TDrawingFileKind kFileBackup = 4;
inline constexpr TDrawingFileKind kFileAutosave = 8;
inline constexpr TDrawingFileKind kFileWork = 16;
inline constexpr TDrawingFileKind kAllFileKinds = 31;

// A string-table text (ANSI) with its line breaks: the table writes them as "\r\n".
std::string RecoveryResourceText(int id);

// What the store check made of a candidate.
enum class TStoreFindingKind { kSound, kDamaged, kBadSize, kBadVersion, kUnreadable, kNotChecked };
struct TStoreFinding {
  TStoreFindingKind kind = TStoreFindingKind::kNotChecked;
  int code = 0;  // kDamaged: the damage code; kBadVersion: the version read
  bool Sound() const { return kind == TStoreFindingKind::kSound; }
};
// The finding as the row shows it (OEM).
std::string StoreFindingText(const TStoreFinding& finding);

// A file offered for recovery.
struct TRecoveryCandidate {
  std::string name;   // full name
  TDrawingFileKind kind = 0;  // one bit
  TStoreFinding finding;
};

// Holds the file against every other opener (it may read it, not write it) so that it can be
// renamed or moved: another process that holds it keeps it (32). A file we may not write (a
// read-only one) is held for reading instead, unless another process writes it. A Windows code;
// handle is the holding handle on 0.
std::int32_t HoldSiblingFile(std::string_view name, std::int32_t& handle);

struct TCorrRow {
  TRecoveryCandidate file;
  std::string caption;  // "name, dd.mm.yyyy, hh:mm:ss, size -->", or the full name
  std::string finding;
  bool checked = false;
  std::string newName;  // the edit: the new drawing file's name in the folder
};

class TCorrDialog;

// The form as the model drives it. RunCorrDialog shows the rows modally and hands the user's
// clicks and edits to the model (SetChecked, SetNewName) and OK to Accept, closing only when it
// answers true; true when the form closed with OK, false for Cancel.
class TCorrDialogView {
 public:
  virtual ~TCorrDialogView() = default;
  virtual bool RunCorrDialog(TCorrDialog& dialog) = 0;
  // The row's edit takes the focus (a refused name).
  virtual void FocusNewName(int row) = 0;
};
using TCorrDialogViewMaker = std::function<std::unique_ptr<TCorrDialogView>()>;

class TCorrDialog {
 public:
  // folder: the drawing's folder, with or without its separator. A row starts checked when its
  // file is sound and is not the at-rest drawing file, which is whole and rarely to be renamed.
  TCorrDialog(std::string_view folder, const std::vector<TRecoveryCandidate>& candidates);

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const TCorrRow& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
  const std::string& Folder() const { return folder_; }
  void SetChecked(int row, bool checked);
  void SetNewName(int row, std::string_view name);
  int CheckedCount() const { return checked_; }
  bool OkEnabled() const { return checked_ > 0; }

  // OK: true when the dialog closes (at least one file converted); a refusal shows its box and
  // focuses the row's edit through view.
  bool Accept(TCorrDialogView& view);
  // The full name of the last file made, empty when none.
  const std::string& Result() const { return result_; }

  // The new drawing file a row's name stands for: the folder, the name, and the at-rest extension
  // unless the name holds ".VX+" or ".VX6" (any case).
  std::string TargetName(std::string_view newName) const;

 private:
  std::string folder_;
  std::vector<TCorrRow> rows_;
  int checked_ = 0;
  std::string result_;
};

// The next proposal for a file of that base name: base + "-" + the conversion counter, raised
// while the folder holds the name, with or without the at-rest extension. The counter lives for the
// run and keeps the next value.
std::string ProposeDrawingName(std::string_view folder, std::string_view baseName);
// A row's caption: the file's name, its last write time and its size, or the full name when the
// file cannot be read.
std::string CorrRowCaption(const std::string& fileName);
// The size part of a caption: "n Bytes" up to 1024 bytes, else kilobytes with one decimal, " KB".
std::string CorrSizeText(std::int64_t size);

// Shows the dialog over the candidates when there are any; true when it closed with OK, and
// then name holds the file made last.
bool ShowRecoveryDialog(std::string& name, const std::vector<TRecoveryCandidate>& candidates,
                        const TCorrDialogViewMaker& makeView);

// For a run nobody watches: the dialog's own proposal taken with OK (every sound leftover checked,
// each to its proposed name), and one line handed to `say` (UTF-8) that tells what became of which
// file, or that the dialog was cancelled when OK could not take the proposal (no sound file).
TCorrDialogViewMaker UnattendedRecoveryMaker(std::function<void(const std::string&)> say);

// The maker ShowRecoveryDialog takes by default (the program installs the Qt form's); answers the
// one it replaced. Without one the dialog is cancelled at once.
TCorrDialogViewMaker InstallRecoveryForm(TCorrDialogViewMaker maker);
const TCorrDialogViewMaker& RecoveryFormMaker();

}  // namespace kv
