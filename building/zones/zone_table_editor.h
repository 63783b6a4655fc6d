#pragma once
// The zone table editor "Editor zón" (TFZoneEdit): one row per zone of the drawing (name, base,
// top, zone height, ceiling) sorted from the highest zone down, and the total row. Heights are
// edited in place, the neighbouring zone following when "Upravit sousední zóny" is on; zones are
// created through the new zone dialog, deleted after a question, and the table printed as text.
// The model holds the grid's texts (UTF-8) and what every click, edit and key does; the Qt form
// (zone_table_editor_qt.h) draws it and forwards its input. Nothing reaches the drawing before the
// change command reads the rows back after OK.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The grid's columns.
inline constexpr int kZoneColName = 0;
inline constexpr int kZoneColBase = 1;
inline constexpr int kZoneColTop = 2;
inline constexpr int kZoneColHeight = 3;
inline constexpr int kZoneColCeiling = 4;
inline constexpr int kZoneColCount = 5;

namespace zone_editor_texts {
inline constexpr std::string_view kCaption = "Editor zón";
inline constexpr std::array<std::string_view, 5> kHeaders = {"Zóna", "Z-báze", "Z-výška", "Výška zóny", "Strop"};
inline constexpr std::string_view kNoCeiling = "žádný";
inline constexpr std::string_view kTotal = "Celkem:";
inline constexpr std::string_view kDataItems = " datových položek";
inline constexpr std::string_view kNeighbours = "Upravit sousední zóny";
inline constexpr std::string_view kPrintHint = "Tisk|Tisk definice zón.";
inline constexpr std::string_view kDeleteHint = "Vymazat|Vymazat stávající zónu.";
inline constexpr std::string_view kInsertHint = "Vytvořit|Vytvořit novou zónu.";
inline constexpr std::string_view kTopBelowBase = "Výška zóny nemůže ležet pod Z-bází.";
inline constexpr std::string_view kBelowPassesTop = "Nová Z báze leží POD stávající Z bází.";
inline constexpr std::string_view kAbovePassesBase = "Nová Z výška leží NAD stávající Z výškou.";
inline constexpr std::string_view kNegativeHeight = "Výška prostoru nemůže být záporná.";
inline constexpr std::string_view kZoneExists = "Zóna již existuje.";
inline constexpr std::string_view kDefaultName = "EG";
inline constexpr std::string_view kDefaultBase = "0.00";
inline constexpr std::string_view kDefaultTop = "2.50";
}  // namespace zone_editor_texts

// The keys the grid hands to the model, after the keypad's decimal key has become ".".
enum class TZoneGridKey { tab, enter, escape, other };

class TFZoneEdit {
 public:
  using TRow = std::array<std::string, kZoneColCount>;
  static constexpr int kRuleWidth = 36;

  // FormCreate: the header row and one empty row, counters 0, the neighbour option on.
  TFZoneEdit();

  // ---- What the change command's zone list does, in order -----------------------------------
  // Writes the last row (the name in UTF-8) and appends an empty one.
  void FillZoneRow(std::string_view name, float ceiling, float top, float base);
  void RemoveLastRow();
  // Sorts the zone rows and appends the total row.
  void SortAndAddTotal();
  // Before the form shows: delete enabled from 3 rows on.
  void PrepareShow();
  // Rows without the header: the zones and the total row.
  int ZoneRowCount() const { return RowCount() - 1; }
  // Row 1..ZoneRowCount: false out of range or when the base or the top does not parse.
  bool GetZoneRow(int row, std::string& name, float& top, float& base) const;

  // ---- The grid -------------------------------------------------------------------------------
  int RowCount() const { return static_cast<int>(rows_.size()); }
  const std::string& Cell(int col, int row) const { return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
  const TRow& RowTexts(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  int Col() const { return col_; }
  int Row() const { return row_; }
  // The zone rows are 1 .. TotalRow() - 1 once the total row is there.
  int TotalRow() const { return hasTotal_ ? RowCount() - 1 : -1; }
  bool IsZoneRow(int row) const { return row >= 1 && row < (hasTotal_ ? RowCount() - 1 : RowCount()); }

  // A move of the selection to the cell: the total row and the ceiling column are refused (false),
  // a move into the ceiling column goes on (to column 3 from column 1, else to column 1 of the next
  // zone row). `to` is where the selection is then.
  bool SelectCell(int col, int row);
  // The cell editor's text changed (OnSetEditText).
  void SetEditText(int col, int row, std::string_view text);
  // A key in the grid: false when the grid must not handle it further. Enter and, while the grid
  // holds no zone, every key count as Tab; Tab with a pending edit commits it.
  TZoneGridKey KeyDown(TZoneGridKey key);
  // Tab pressed: the pending edit committed (or refused with its message and the row restored).
  void CommitPendingEdit();
  // Esc on the edited row: its remembered texts back.
  void RestoreEditedRow();
  bool EditPending() const { return pendingBase_ || pendingTop_ || pendingHeight_; }
  // The cell after the current one as Tab moves, wrapping into the next row.
  void TabToNextCell();

  // ---- The tool bar and the panel -----------------------------------------------------------------
  void Insert();   // ZEditEinfuegen
  void Delete();   // ZEditLoeschen
  bool DeleteEnabled() const { return deleteEnabled_; }
  bool AdjustNeighbours() const { return adjustNeighbours_; }
  void SetAdjustNeighbours(bool on) { adjustNeighbours_ = on; }
  // The lines of the printout: header, "-" rule, zones, "=" rule, total.
  std::vector<std::string> PrintLines() const;
  // ResortAndTotal: sorts the zone rows and rewrites the total.
  void ResortAndTotal();

  const std::string& StatusText(int panel) const { return status_[static_cast<std::size_t>(panel)]; }
  std::int32_t DeletedCount() const { return deleted_; }
  std::int32_t CreatedCount() const { return created_; }

  // The height texts as the grid shows them: the drawing's unit system, "-" before a negative one.
  static std::string FormatHeight(double x);

 private:
  void SortZoneRows();
  double TotalHeight() const;
  void WriteTotal();
  void UpdateStatus();
  void Remember(int row);
  // The message, then the edited row restored and the edit cleared.
  void Refuse(std::string_view message);
  void CommitBase();
  void CommitTop();
  void CommitHeight();
  // The zone above the edited row follows a change of its top; false when it refused.
  bool AboveFollows(int row, double change);
  void ClearPending();

  std::vector<TRow> rows_;
  bool hasTotal_ = false;
  int col_ = 1, row_ = 1;
  int editedRow_ = -1;
  double change_ = 0;
  int editCol_ = -1, editRow_ = -1;
  bool pendingBase_ = false, pendingTop_ = false, pendingHeight_ = false;
  bool adjustNeighbours_ = true;
  bool deleteEnabled_ = false;
  std::int32_t deleted_ = 0, created_ = 0;
  std::array<std::string, 4> remembered_;
  std::array<std::string, 4> oldTexts_, newTexts_;
  std::string editedName_;
  std::array<std::string, 2> status_;
};

// Shows the editor modally; true for OK. The program installs the Qt form's runner; the building
// parts' door installs one that reads the program's keys (unattended runs, tests through the
// engine).
using TZoneEditorRunner = std::function<bool(TFZoneEdit&)>;
// Gives back the runner it replaced.
TZoneEditorRunner InstallZoneEditorRunner(TZoneEditorRunner runner);
const TZoneEditorRunner& ZoneEditorRunner();

// The editor without a window: it reads program keys (the input port) until OK or Storno. Arrow
// keys move, text replaces the current cell's, Tab and Enter commit and move on, Esc restores the
// edited row and, with no edit pending, is Storno; F2 switches "Upravit sousední zóny", F3
// inserts, F4 deletes, F10 is OK; no key left is Storno.
bool RunZoneEditorByKeys(TFZoneEdit& editor);

// The change command's TZoneTableEditorPort over the model and the installed runner.
void InstallZoneTableEditor();

}  // namespace kv
