#pragma once
// The pen table dialog (TFPenTable) as a model: what its fifteen rows, the colour assignment list
// and its buttons show and what each click, key and edit does to the pens (PenDefinitions), the
// assignment list, PlotInColour and the files; the Qt form draws it and forwards its input. The
// plot command shows it; one instance lives for the run and keeps its list and rows between uses.
//
// Row r (1..15) shows pen window + r and stores every change into that pen; the scroll handler
// moves the window as the scroll bar's events come (moving up reloads only at row 1, so rows may
// show pens above the offset and keep storing into the pens of their last reload). A load or a
// reset returns the rows to the top first, so a row's label, its values and the pen its changes go
// to always agree.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "display/pipeline/palette.h"
#include "symbols/pens/pen_files.h"

namespace kv {

inline constexpr int kPenRows = 15;
inline constexpr int kAssignmentLines = kPenCount;
inline constexpr double kLeastPenWidth = 0.009;
inline constexpr double kMostPenWidth = 99.0;

// What the dialog asks of the user beyond its own controls; the Qt form answers, tests script it.
class TPenTableView {
 public:
  virtual ~TPenTableView() = default;
  // The colour dialog, opened full at the colour given; false when cancelled.
  virtual bool ChooseColour(TRgb& colour) = 0;
  // A message box with an OK button.
  virtual void ShowMessage(std::string_view title, std::string_view text) = 0;
  // The load dialog ("*.pen" first, "*.rgb" second) in the folder; false when cancelled. rgb: the
  // second filter was chosen.
  virtual bool AskLoadFile(std::string_view folder, std::int16_t title, std::string& name, bool& rgb) = 0;
  virtual bool AskSaveFile(std::string_view folder, std::int16_t title, std::string& name) = 0;
  // The file-exists question (TFrmFileEx) over the name, which it may change to a new one.
  enum TFileExistsAnswer { kAbandon = 0, kOverwrite = 1, kNewName = 2 };
  virtual TFileExistsAnswer AskFileExists(std::string& name) = 0;
  // The model changed as a whole: show it again.
  virtual void Refresh() {}
};

struct TPenRow {
  std::string width;
  std::string density;
  bool checked = false;
  std::string colour;  // the colour text while checked
  bool operator==(const TPenRow&) const = default;
};

enum class TPenScroll { kLineUp, kLineDown, kPageUp, kPageDown, kPosition, kTrack, kTop, kBottom, kEndScroll };

// The key filter of the width and density fields: false when the key is dropped, else the key as
// it goes into the field ("," becomes "."). Enter passes (the caller runs the width check).
bool FilterPenFieldKey(std::string_view fieldText, char key, char& out);
// A width between 0.009 and 99.0 mm ("," read as "." too; a text that is no number counts as 0).
bool PenWidthAcceptable(std::string_view text);

class TPenTableDialog {
 public:
  TPenTableDialog();

  // ---- What the form shows ----
  std::string caption;
  std::array<TPenRow, kPenRows + 1> rows{};        // 1..15
  std::array<std::string, kPenRows + 1> labels{};  // "  1:" ..
  std::vector<std::string> list;                   // the 255 assignment lines
  int selectedLine = 0;                            // 0..254
  std::string editPen;                             // the selected colour's pen
  std::string labelColour;                         // the selected colour's name
  TRgb panelColour;
  int scrollPosition = 1;                          // 1..255
  int focusRow = 0;                                // the width field focused, 0 none (EditPen)
  bool allBlack = false;
  bool coloursEnabled = true;

  // ---- Form state ----
  int offset = 0, window = 0, cursor = 1;
  bool scrollGuard = false, loadingGuard = false;
  std::string savedName;
  std::uint8_t savedColourMode = 1;
  std::array<TPenRow, kPenRows + 1> savedRows{};

  // ---- Handlers ----
  void Show(TPenTableView& view);
  void FillPenTableForm();
  void ApplyColourMode();
  void ResetScrollValues();
  // The width field r was edited (its text, as typed).
  void PenWidthOnChange(int r, std::string_view text);
  // Leaving the width field r, or Enter in it: false (and the message shown, the focus back in
  // the field) for a width out of range; the text stays in the pen.
  bool WidthCheck(TPenTableView& view, int r);
  // The colour box r was clicked to the state given.
  void CheckBoxClick(TPenTableView& view, int r, bool checked);
  void UserOnScroll(TPenScroll code, int position);
  void ListBoxPensClick(int line);
  // Page Up, Page Down, End, Home, Up, Down in EditPen move the list; false for other keys.
  enum class TListKey { kPageUp, kPageDown, kEnd, kHome, kUp, kDown };
  void EditPenKeyDown(TListKey key);
  void EditPenChange(std::string_view text);
  void AllBlackClick(bool checked);
  // OK writes the pen file (the current one, or the default name without one), TEMP.PEN, the
  // colour-pen table and PenOfColour; false when a file could not be written (the dialog stays).
  bool Ok(TPenTableView& view);
  void Cancel();
  void Reset();
  void Load(TPenTableView& view);
  void Save(TPenTableView& view);
  // An .RGB palette as a pen file beside it (or under the name the question gives); the pen
  // file's name, or empty when the question was abandoned or the conversion failed.
  std::string DoTheRGBConvertion(TPenTableView& view, std::string_view source);

  // The texts the dialog shows in its boxes.
  static constexpr std::string_view kWidthTitle = "Neplatná tloušťka pera";
  static constexpr std::string_view kWidthText = "Přípustné zadání je mezi 0.01 a 99.0";
  static constexpr std::string_view kConvertedTitle = "Konverze dokončena.";
  static std::string ConvertedText(std::string_view source, std::string_view target);

 private:
  // The pen row r shows.
  TPenDefinition& RowPen(int r);
  void LoadRow(int r);
  void ReloadRows();
  void ReturnRowsToTop();
  void LoadPenFile(std::string_view name);
  void RestoreOpeningState();
  void ShowSelectedColour();
  void SetCaption();
  std::string FolderName(std::string_view name) const;
};

// The one dialog of the run.
TPenTableDialog& PenTableDialog();

// The form that shows the dialog modally; the program installs the Qt form's. Without one
// ShowPenTableForm shows nothing and answers false.
using TPenTableFormRunner = std::function<void(TPenTableDialog&)>;
TPenTableFormRunner InstallPenTableForm(TPenTableFormRunner runner);
bool ShowPenTableForm();

}  // namespace kv
