/*
 * Holds the zone editor's table as rows of text: the header in row 0, the zones by falling base,
 * then the total. The change command fills and reads it through a port, and an exchangeable
 * runner, by default a loop over keys, lets the user work on it. SetEditText notes a changed
 * height, and CommitPendingEdit either carries it into the row, its neighbour and the total, or
 * restores the remembered texts. SelectCell leaves those remembered texts alone while an edit is
 * pending.
 */
#include "building/zones/zone_table_editor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "building/zones/new_zone_dialog.h"
#include "commands2d/ports/building.h"
#include "database/drawing/drawing_lengths.h"
#include "engine/input/key_conversion.h"
#include "engine/ports/seams.h"
#include "foundation/core/context.h"
#include "foundation/modes/function_keys.h"
#include "foundation/text/length_parse.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {
namespace zone_table_editor {
using namespace zone_editor_texts;

constexpr int kDeleteQuestion = 3002;  // Má být datová položka "%s" skutečně vymazána?
constexpr int kQuestionCaption = 1000;

struct TZoneEditorState {
  TZoneEditorRunner runner;
};
// The runner belongs to the current context rather than to a global variable.
TZoneEditorState& ZoneEditorState() { return Ctx().State<TZoneEditorState>(); }

double Height(std::string_view text) { return ZoneHeightOfText(text); }

// Upper case by the OEM rules, used by Insert to find names that differ only in case.
std::string Upper(std::string_view utf8) {
  TShortString s(platform::Utf8ToOem(utf8));
  UpperCaseOem(s);
  return std::string(s.View());
}

// Counts characters, not bytes, because columns are aligned by what is seen: "č" is two bytes but
// one character. DecodeUtf8 moves pos forward.
std::size_t Chars(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++n) platform::DecodeUtf8(utf8, pos);
  return n;
}
// Blanks in front up to the width in characters; a text that does not fit keeps its length.
std::string RightAligned(std::string_view text, std::size_t width) {
  const std::size_t n = Chars(text);
  return std::string(n < width ? width - n : 0, ' ') + std::string(text);
}

}  // namespace zone_table_editor
}  // namespace

// Starts with the header and one blank row; FillZoneRow relies on the last row being blank.
TFZoneEdit::TFZoneEdit() {
  using namespace zone_editor_texts;
  TRow header;
  for (std::size_t c = 0; c < header.size(); ++c) header[c] = std::string(kHeaders[c]);
  rows_.push_back(header);
  rows_.push_back(TRow{});
}

std::string TFZoneEdit::FormatHeight(double x) {
  TShortString text;
  FormatSignedLength(text, static_cast<float>(x));
  return platform::OemToUtf8(text.View());
}

// Fills the blank last row and appends a new one, so after the last zone a spare row is left for
// RemoveLastRow. The height is taken as a distance, whichever of top and base is greater. A
// ceiling of 0 or less shows the "none" text.
void TFZoneEdit::FillZoneRow(std::string_view name, float ceiling, float top, float base) {
  TRow& row = rows_.back();
  row[kZoneColName] = std::string(name);
  row[kZoneColBase] = FormatHeight(base);
  row[kZoneColTop] = FormatHeight(top);
  row[kZoneColHeight] = FormatHeight(std::fabs(top - base));
  row[kZoneColCeiling] = ceiling > 0 ? FormatHeight(ceiling) : std::string(zone_editor_texts::kNoCeiling);
  rows_.push_back(TRow{});
}

void TFZoneEdit::RemoveLastRow() {
  // The header stays, however often this is called.
  if (rows_.size() > 1) rows_.pop_back();
}

// Puts the highest base in row 1. AboveFollows and CommitBase depend on this order when they take
// row - 1 as the zone above and row + 1 as the one below.
void TFZoneEdit::SortZoneRows() {
  // Neighbours swapped until a pass swaps none: zones of one base keep their order.
  const int last = hasTotal_ ? RowCount() - 2 : RowCount() - 1;
  for (bool swapped = true; swapped;) {
    swapped = false;
    // Compares r with r + 1, so the loop stops one short of the last zone and the total row never
    // moves.
    for (int r = 1; r < last; ++r) {
      auto& upper = rows_[static_cast<std::size_t>(r)];
      auto& lower = rows_[static_cast<std::size_t>(r + 1)];
      if (zone_table_editor::Height(upper[kZoneColBase]) < zone_table_editor::Height(lower[kZoneColBase])) {
        std::swap(upper, lower);
        swapped = true;
      }
    }
  }
}

// The span from the lowest base to the highest top, plus the ceiling of row 1 if it has one. Zones
// 0.00 to 2.50 and 2.50 to 5.20 with a ceiling of 0.30 give 5.20 - 0.00 + 0.30 = 5.50.
double TFZoneEdit::TotalHeight() const {
  bool any = false;
  double highest = 0, lowest = 0;
  for (int r = 1; IsZoneRow(r); ++r) {
    const double base = zone_table_editor::Height(Cell(kZoneColBase, r)), top = zone_table_editor::Height(Cell(kZoneColTop, r));
    // The first zone sets both limits. Starting from 0 would be wrong for a lone basement from
    // -2.50 to -0.20, whose highest top would come out as 0.
    highest = any ? std::max(highest, top) : top;
    lowest = any ? std::min(lowest, base) : base;
    any = true;
  }
  if (!any) return 0;
  double total = highest - lowest;
  if (Cell(kZoneColCeiling, 1) != zone_editor_texts::kNoCeiling) total += zone_table_editor::Height(Cell(kZoneColCeiling, 1));
  return total;
}

void TFZoneEdit::WriteTotal() {
  // Before the total row exists the last row is a zone or blank and must not be overwritten.
  if (!hasTotal_) return;
  TRow& total = rows_.back();
  total = TRow{};
  total[kZoneColName] = std::string(zone_editor_texts::kTotal);
  total[kZoneColHeight] = FormatHeight(TotalHeight());
}

void TFZoneEdit::UpdateStatus() {
  const int zones = hasTotal_ ? RowCount() - 2 : RowCount() - 1;
  status_[1] = std::to_string(zones) + std::string(zone_editor_texts::kDataItems);
  status_[0] = IsZoneRow(row_) ? std::string(zone_editor_texts::kHeaders[0]) + ": " + Cell(kZoneColName, row_)
                               : std::string();
}

// Keeps name, base, top and height as the texts to go back to. The ceiling is left out, as it is
// not edited.
void TFZoneEdit::Remember(int row) {
  if (!IsZoneRow(row)) return;
  for (int c = 0; c < 4; ++c) remembered_[static_cast<std::size_t>(c)] = Cell(c, row);
}

// Ends the filling. The spare row of FillZoneRow must be dropped before, or it would be sorted in
// as a zone. Sorting comes before the total row is appended, since hasTotal_ decides where the
// zones end.
void TFZoneEdit::SortAndAddTotal() {
  SortZoneRows();
  rows_.push_back(TRow{});
  hasTotal_ = true;
  WriteTotal();
  row_ = 1;
  col_ = 1;
  Remember(1);
  UpdateStatus();
}

void TFZoneEdit::ResortAndTotal() {
  SortZoneRows();
  WriteTotal();
  Remember(row_);
  UpdateStatus();
}

void TFZoneEdit::PrepareShow() {
  deleteEnabled_ = ZoneRowCount() >= 3;
  if (!IsZoneRow(row_)) row_ = IsZoneRow(1) ? 1 : row_;
  Remember(row_);
  UpdateStatus();
}

// The name is set as soon as the row exists, but top and base are written only if both texts
// parse, so a failure leaves the caller's heights untouched.
bool TFZoneEdit::GetZoneRow(int row, std::string& name, float& top, float& base) const {
  if (row < 1 || row >= RowCount()) return false;
  name = Cell(kZoneColName, row);
  double b = 0, t = 0;
  if (!ParseLengthInput(NumberTextOnly(Cell(kZoneColBase, row)), CurrentLengthUnitSystem(), b) ||
      !ParseLengthInput(NumberTextOnly(Cell(kZoneColTop, row)), CurrentLengthUnitSystem(), t))
    return false;
  base = static_cast<float>(b);
  top = static_cast<float>(t);
  return true;
}

// Refuses the header, the total and anything outside the table, so callers can pass a neighbouring
// cell without checking the limits themselves.
bool TFZoneEdit::SelectCell(int col, int row) {
  if (row < 1 || row >= RowCount() || col < 0 || col >= kZoneColCount) return false;
  if (row == TotalRow()) return false;
  // The ceiling is never the current cell. Coming from the base of the same row the cursor goes to
  // the height; otherwise it goes to the base of the next zone, and from the last zone to row 1.
  if (col == kZoneColCeiling) {
    if (pendingHeight_) return false;
    if (col_ == kZoneColBase && row == row_) {
      col = kZoneColHeight;
    } else {
      col = kZoneColBase;
      row = IsZoneRow(row + 1) ? row + 1 : 1;
    }
  }
  col_ = col;
  row_ = row;
  // While an edit is pending the remembered texts belong to the edited row. Replacing them here
  // would make RestoreEditedRow write another row's texts into it.
  if (!EditPending()) Remember(row);
  UpdateStatus();
  return true;
}

// Writes the text at once without judging it; the check waits for CommitPendingEdit.
void TFZoneEdit::SetEditText(int col, int row, std::string_view text) {
  if (!IsZoneRow(row) || col < 0 || col >= kZoneColCount) return;
  rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = std::string(text);
  editCol_ = col;
  editRow_ = row;
  // The commits work out the change from these texts, since the cell itself already holds the new
  // one.
  oldTexts_ = remembered_;
  // A name needs no recalculation, so it leaves no pending edit.
  if (col < kZoneColBase || col > kZoneColHeight) return;
  // The three assignments leave exactly one flag set, which picks the commit to run.
  pendingBase_ = col == kZoneColBase;
  pendingTop_ = col == kZoneColTop;
  pendingHeight_ = col == kZoneColHeight;
  editedRow_ = row;
  editedName_ = Cell(kZoneColName, row);
  for (int c = 1; c < 4; ++c) newTexts_[static_cast<std::size_t>(c)] = Cell(c, row);
}

void TFZoneEdit::ClearPending() {
  pendingBase_ = pendingTop_ = pendingHeight_ = false;
  editedRow_ = -1;
}

// Puts back the four remembered cells. That also undoes a height which a commit wrote before it
// found the neighbour in the way.
void TFZoneEdit::RestoreEditedRow() {
  const int row = editedRow_ >= 0 ? editedRow_ : row_;
  if (IsZoneRow(row))
    for (int c = 0; c < 4; ++c) rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = remembered_[static_cast<std::size_t>(c)];
  ClearPending();
  WriteTotal();
}

void TFZoneEdit::Refuse(std::string_view message) {
  ShowZoneError(message);
  RestoreEditedRow();
}

// Moves the base of the zone above by the same change, keeping its top. If this top rises from
// 5.00 to 5.20, a zone above from 5.00 to 8.00 becomes 5.20 to 8.00 with height 2.80. On false the
// edit is already refused and restored, so the caller just returns.
bool TFZoneEdit::AboveFollows(int row, double change) {
  // Three rows are header, one zone and total, so there is no neighbour; row 1 has no zone above
  // it.
  if (!adjustNeighbours_ || RowCount() <= 3 || row <= 1) return true;
  TRow& above = rows_[static_cast<std::size_t>(row - 1)];
  const double base = zone_table_editor::Height(above[kZoneColBase]) + change, top = zone_table_editor::Height(above[kZoneColTop]);
  if (base > top) {
    Refuse(zone_editor_texts::kAbovePassesBase);
    return false;
  }
  above[kZoneColBase] = FormatHeight(base);
  above[kZoneColHeight] = FormatHeight(top - base);
  return true;
}

// Keeps the top and recalculates the height, then lets the top of the zone below follow. With the
// base going from 2.50 to 2.70, change_ is 0.20 and a zone below from 0.00 to 2.50 gets the top
// 2.70.
void TFZoneEdit::CommitBase() {
  const int row = editedRow_;
  TRow& r = rows_[static_cast<std::size_t>(row)];
  const double base = zone_table_editor::Height(r[kZoneColBase]), top = zone_table_editor::Height(r[kZoneColTop]);
  change_ = base - zone_table_editor::Height(oldTexts_[kZoneColBase]);
  if (top < base) return Refuse(zone_editor_texts::kTopBelowBase);
  r[kZoneColHeight] = FormatHeight(top - base);
  if (adjustNeighbours_ && RowCount() > 3 && IsZoneRow(row + 1)) {
    TRow& below = rows_[static_cast<std::size_t>(row + 1)];
    const double belowBase = zone_table_editor::Height(below[kZoneColBase]);
    // The change is added rather than the new base copied, so a gap between the zones stays: a top
    // of 2.40 becomes 2.60, not 2.70.
    const double belowTop = zone_table_editor::Height(below[kZoneColTop]) + change_;
    // Tested before anything is written to the row below, because restoring covers the edited row
    // alone.
    if (belowBase > belowTop) return Refuse(zone_editor_texts::kBelowPassesTop);
    below[kZoneColTop] = FormatHeight(belowTop);
    below[kZoneColHeight] = FormatHeight(belowTop - belowBase);
  }
  ClearPending();
  WriteTotal();
}

// Keeps the base and recalculates the height; the zone above follows through AboveFollows.
void TFZoneEdit::CommitTop() {
  const int row = editedRow_;
  TRow& r = rows_[static_cast<std::size_t>(row)];
  const double base = zone_table_editor::Height(r[kZoneColBase]), top = zone_table_editor::Height(r[kZoneColTop]);
  change_ = top - zone_table_editor::Height(oldTexts_[kZoneColTop]);
  if (top < base) return Refuse(zone_editor_texts::kTopBelowBase);
  r[kZoneColHeight] = FormatHeight(top - base);
  if (!AboveFollows(row, change_)) return;
  ClearPending();
  WriteTotal();
}

// Keeps the base and moves the top: base 2.50 with height 3.00 gives the top 5.50. A height of 0
// is allowed, a negative one is refused before the top is touched.
void TFZoneEdit::CommitHeight() {
  const int row = editedRow_;
  TRow& r = rows_[static_cast<std::size_t>(row)];
  const double height = zone_table_editor::Height(r[kZoneColHeight]);
  change_ = height - zone_table_editor::Height(oldTexts_[kZoneColHeight]);
  if (height < 0) return Refuse(zone_editor_texts::kNegativeHeight);
  r[kZoneColTop] = FormatHeight(zone_table_editor::Height(r[kZoneColBase]) + height);
  if (!AboveFollows(row, change_)) return;
  ClearPending();
  WriteTotal();
}

void TFZoneEdit::CommitPendingEdit() {
  if (!EditPending() || !IsZoneRow(editedRow_)) return ClearPending();
  // As the new zone dialog reads a height: "," is the decimal point, any other character that is
  // no number character refuses the text.
  std::string& text = rows_[static_cast<std::size_t>(editedRow_)][static_cast<std::size_t>(editCol_)];
  // Changes the cell itself, so an accepted "2,7" stays in the table as "2.7".
  std::replace(text.begin(), text.end(), ',', '.');
  if (!IsValidNumberText(text)) return Refuse(new_zone_texts::kInvalidInput);
  if (pendingBase_) return CommitBase();
  if (pendingTop_) return CommitTop();
  CommitHeight();
}

// Moves one column on. Stepping from the height onto the ceiling is turned by SelectCell into the
// base of the next zone.
void TFZoneEdit::TabToNextCell() {
  int col = col_ + 1, row = row_;
  if (col >= kZoneColCount) {
    col = kZoneColBase;
    row = IsZoneRow(row + 1) ? row + 1 : 1;
  }
  SelectCell(col, row);
}

// Enter works as Tab, and so does any key while the table has no zones. Returns the key that was
// applied, not the one passed in.
TZoneGridKey TFZoneEdit::KeyDown(TZoneGridKey key) {
  if (!IsZoneRow(1) || key == TZoneGridKey::enter) key = TZoneGridKey::tab;
  if (key == TZoneGridKey::tab) {
    // The commit must come before the move: once nothing is pending, SelectCell remembers the
    // texts of the new cell's row.
    if (EditPending()) CommitPendingEdit();
    if (IsZoneRow(1)) TabToNextCell();
  } else if (key == TZoneGridKey::escape && editedRow_ >= 0) {
    RestoreEditedRow();
  }
  return key;
}

// Asks for a zone in the new zone dialog and sorts it in, leaving the other zones' heights alone.
void TFZoneEdit::Insert() {
  if (NewZoneDialogOpen()) return;
  std::string name(zone_editor_texts::kDefaultName), base(zone_editor_texts::kDefaultBase),
      top(zone_editor_texts::kDefaultTop);
  bool isNew = true;
  // The current zone serves as the template, and isNew false makes the dialog refuse its name
  // unchanged. Otherwise the default texts are offered.
  if (IsZoneRow(row_) && deleteEnabled_) {
    name = Cell(kZoneColName, row_);
    base = Cell(kZoneColBase, row_);
    top = Cell(kZoneColTop, row_);
    isNew = false;
  }
  if (!RunNewZoneDialog(name, base, top, isNew)) return;
  ++created_;
  for (int r = 1; IsZoneRow(r); ++r) {
    if (zone_table_editor::Upper(Cell(kZoneColName, r)) == zone_table_editor::Upper(name)) {
      ShowZoneError(zone_editor_texts::kZoneExists);
      return;
    }
  }
  TRow zone;
  zone[kZoneColName] = name;
  zone[kZoneColBase] = base;
  zone[kZoneColTop] = top;
  zone[kZoneColHeight] = FormatHeight(std::fabs(zone_table_editor::Height(top) - zone_table_editor::Height(base)));
  zone[kZoneColCeiling] = std::string(zone_editor_texts::kNoCeiling);
  if (!hasTotal_) {
    rows_.push_back(TRow{});
    hasTotal_ = true;
  }
  // Inserted just before the total, which has to stay the last row; ResortAndTotal then moves the
  // zone to its place.
  rows_.insert(rows_.end() - 1, zone);
  if (!IsZoneRow(row_)) {
    row_ = 1;
    col_ = kZoneColBase;
  }
  deleteEnabled_ = ZoneRowCount() >= 3;
  ResortAndTotal();
}

void TFZoneEdit::Delete() {
  if (!IsZoneRow(row_)) return;
  std::string question(platform::ResourceString(zone_table_editor::kDeleteQuestion));
  const std::size_t at = question.find("%s");
  // The question is ANSI text, so the name is converted before it goes in. Without a "%s" the
  // question is shown as it is.
  if (at != std::string::npos) question.replace(at, 2, platform::Utf8ToAnsi(Cell(kZoneColName, row_)));
  if (MessageBoxPort().ShowMessageBox(question, platform::ResourceString(zone_table_editor::kQuestionCaption),
                                      platform::kMbYesNo | platform::kMbIconQuestion) != platform::kIdYes)
    return;
  ++deleted_;
  // The edited row is kept by number, which would point to another zone after the erase.
  ClearPending();
  rows_.erase(rows_.begin() + row_);
  deleteEnabled_ = ZoneRowCount() >= 3;
  // The row number now shows the next zone. If the last zone was deleted, the cursor goes to the
  // one before it, or to row 1 when there is none.
  if (!IsZoneRow(row_)) row_ = IsZoneRow(row_ - 1) ? row_ - 1 : 1;
  WriteTotal();
  Remember(row_);
  UpdateStatus();
}

// Lays the table out for a fixed-pitch font, with a rule of dashes under the header and one of
// equals signs above the total. Base, top and height end where their headers end.
std::vector<std::string> TFZoneEdit::PrintLines() const {
  using zone_table_editor::Chars;
  using zone_table_editor::RightAligned;
  // Where each header ends on the header line, every header followed by one blank.
  std::array<std::size_t, kZoneColCount> ends{};
  std::string header;
  for (int c = 0; c < kZoneColCount; ++c) {
    header += Cell(c, 0);
    ends[static_cast<std::size_t>(c)] = Chars(header);
    header += ' ';
  }
  std::vector<std::string> lines;
  for (int r = 0; r < RowCount(); ++r) {
    if (r == TotalRow()) lines.push_back(std::string(kRuleWidth, '='));
    std::string line;
    if (r == 0) {
      line = header;
    } else if (r == TotalRow()) {
      line = Cell(kZoneColName, r);
      // The inner min keeps the unsigned subtraction from wrapping when the name already runs past
      // the column; the width is then 0 and the text follows directly.
      line += RightAligned(Cell(kZoneColHeight, r), ends[kZoneColHeight] - std::min(ends[kZoneColHeight], Chars(line)));
    } else {
      line = Cell(kZoneColName, r);
      if (Chars(line) < 4) line.append(4 - Chars(line), ' ');
      // Each width is what is left from the line so far to the header's end: 6 characters written
      // and an end at 15 leave 9, so "2.50 m" gets 3 blanks in front.
      for (int c = kZoneColBase; c <= kZoneColHeight; ++c)
        line += RightAligned(Cell(c, r), ends[static_cast<std::size_t>(c)] - std::min(ends[static_cast<std::size_t>(c)], Chars(line)));
      line += ' ' + Cell(kZoneColCeiling, r);
    }
    lines.push_back(line);
    if (r == 0) lines.push_back(std::string(kRuleWidth, '-'));
  }
  return lines;
}

// Returns the runner that was installed before, so a caller can put it back later.
TZoneEditorRunner InstallZoneEditorRunner(TZoneEditorRunner runner) {
  std::swap(zone_table_editor::ZoneEditorState().runner, runner);
  return runner;
}

const TZoneEditorRunner& ZoneEditorRunner() { return zone_table_editor::ZoneEditorState().runner; }

// Runs the editor on key input alone. Returns true on F10, and false when the input gives 0 or on
// Esc with no edit pending.
bool RunZoneEditorByKeys(TFZoneEdit& editor) {
  std::string typed;
  bool typing = false;
  // Typed characters are collected here and reach the model as one text, replacing the cell's
  // content. This has to happen before a key is handled, since the key may move the cursor to
  // another cell.
  const auto flush = [&] {
    if (typing) editor.SetEditText(editor.Col(), editor.Row(), typed);
    typing = false;
    typed.clear();
  };
  while (true) {
    const std::int16_t key = InputEventPort().ReadKey();
    if (key == 0) return false;
    if (key >= 32 && key < 256) {
      // Key codes from 32 to 255 are taken as single OEM characters, while the model holds UTF-8.
      typed += platform::OemToUtf8(std::string(1, static_cast<char>(key)));
      typing = true;
      continue;
    }
    flush();
    switch (key) {
      case kKeyTab: editor.KeyDown(TZoneGridKey::tab); break;
      case kKeyEnter: editor.KeyDown(TZoneGridKey::enter); break;
      case kKeyEscape:
        // The text just typed was flushed above, so Esc first undoes a height in progress, and a
        // second Esc leaves the editor.
        if (!editor.EditPending()) return false;
        editor.KeyDown(TZoneGridKey::escape);
        break;
      case kKeyUp: editor.SelectCell(editor.Col(), editor.Row() - 1); break;
      case kKeyDown: editor.SelectCell(editor.Col(), editor.Row() + 1); break;
      case kKeyLeft: editor.SelectCell(editor.Col() - 1, editor.Row()); break;
      case kKeyRight: editor.SelectCell(editor.Col() + 1, editor.Row()); break;
      default:
        if (key == FunctionKeyCode(2)) {
          editor.SetAdjustNeighbours(!editor.AdjustNeighbours());
        } else if (key == FunctionKeyCode(3)) {
          editor.Insert();
        } else if (key == FunctionKeyCode(4)) {
          if (editor.DeleteEnabled()) editor.Delete();
        } else if (key == kKeyF10) {
          // A refused edit is restored by the commit, and the editor closes with OK all the same.
          if (editor.EditPending()) editor.CommitPendingEdit();
          return true;
        }
        break;
    }
  }
}

namespace {
namespace zone_table_editor {

// The change command's editor: the model lives from OpenZoneEditor to CloseZoneEditor.
class TZoneTableEditor final : public TZoneTableEditorPort {
 public:
  bool OpenZoneEditor() override {
    form_ = std::make_unique<TFZoneEdit>();
    return true;
  }
  // Names are OEM on the command's side and UTF-8 in the model; this and GetZoneRow are where they
  // are converted.
  void AddZoneRow(std::string_view name, float ceiling, float top, float base) override {
    if (form_) form_->FillZoneRow(platform::OemToUtf8(name), ceiling, top, base);
  }
  bool GetZoneRow(int row, TShortString& name, float& top, float& base) override {
    std::string utf8;
    if (!form_ || !form_->GetZoneRow(row, utf8, top, base)) {
      // The name is handed over even when the heights do not parse, provided the row exists.
      if (form_ && row >= 1 && row < form_->RowCount()) name = TShortString(platform::Utf8ToOem(form_->Cell(0, row)));
      return false;
    }
    name = TShortString(platform::Utf8ToOem(utf8));
    return true;
  }
  int ZoneRowCount() override { return form_ ? form_->ZoneRowCount() : 0; }
  void DropLastZoneRow() override {
    if (form_) form_->RemoveLastRow();
  }
  void SortZoneRows() override {
    if (form_) form_->SortAndAddTotal();
  }
  // Without an open editor or a runner the answer is the same as for a cancelled run, and the two
  // counts are left as they were.
  bool ShowZoneEditor(std::int32_t& deleted, std::int32_t& added) override {
    if (!form_) return false;
    form_->PrepareShow();
    const TZoneEditorRunner& runner = ZoneEditorRunner();
    if (!runner || !runner(*form_)) return false;
    deleted = form_->DeletedCount();
    added = form_->CreatedCount();
    return true;
  }
  void CloseZoneEditor() override { form_.reset(); }

 private:
  std::unique_ptr<TFZoneEdit> form_;
};

struct TZoneTableEditorState {
  TZoneTableEditor editor;
};

}  // namespace zone_table_editor
}  // namespace

void InstallZoneTableEditor() {
  // The port gets a pointer to an editor kept in the context's state, so it stays valid as long as
  // that state does.
  InstallZoneTableEditorPort(&Ctx().State<zone_table_editor::TZoneTableEditorState>().editor);
  // A runner installed earlier is kept; the key loop only fills the gap.
  if (!ZoneEditorRunner()) InstallZoneEditorRunner(RunZoneEditorByKeys);
}

}  // namespace kv
