/*
 * Holds the state and rules of the pen table form, while a view passed in asks the questions and
 * shows the result. A small block of rows looks onto the 255 pens through window, and row edits go
 * into PenDefinitions through RowPen, subject to the two guards. The colour assignments live as
 * text lines in list. Show fills the form and notes the opening state, which Cancel and Reset use
 * to go back. Ok saves the pen file, then TEMP.PEN, and only then updates the colour tables. An
 * installed runner puts the form on the screen.
 */
#include "symbols/pens/pen_table_dialog.h"

#include <algorithm>
#include <cstdio>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "symbols/pens/colour_text.h"
#include "symbols/pens/pen_text_file.h"
#include "symbols/ports/output.h"

namespace kv {
namespace {
namespace pen_table_dialog {

constexpr std::int16_t kDefaultPenFileText = Msg(6800);
constexpr std::int16_t kSaveTitle = Msg(6821);
constexpr std::int16_t kLoadTitle = Msg(6822);
constexpr std::string_view kCaptionHead = "Tabulka per";
constexpr int kScrollLast = 255;
constexpr int kLastOffset = 241;
constexpr int kPageLines = 15;
constexpr int kPageWrap = 239;
constexpr std::size_t kNameColumns = 9;
// Counted from 0, so this is character 18, where the three-character pen number of an assignment
// line begins.
constexpr std::size_t kPenColumn = 17;
constexpr std::size_t kLineLength = 21;

// Changes only a to z. Other bytes, such as those of accented letters, stay as they are, whatever
// the locale.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Accepts both kinds of slash. A name without one comes back whole, and a name ending in one gives
// an empty text.
std::string FileNamePart(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string RowLabel(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d:", n);
  return text;
}

// A density as it is kept: normalised (the hidden field shows it so).
TPenRow RowOf(const TPenDefinition& pen) {
  // A pen without the flag shows an empty colour in its row, although the pen itself may still
  // hold a colour text.
  return {pen.Width, NormalizeDensity(pen.Density), pen.HasColour, pen.HasColour ? pen.Colour : std::string()};
}

// The pen a typed text names: a whole number limited to 1..255, 1 for a text that is no number.
int PenOfText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return 1;
  if (negative) return 1;
  // Leading zeros do not count as digits: "0007" is 7. For "000" nothing is left, the value stays
  // 0 and the limit below makes it 1.
  const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
  // More than three digits are surely above 255, and returning here keeps a long input from
  // overflowing the int.
  if (text.size() - first > 3) return 255;
  int value = 0;
  for (char c : text.substr(first)) value = value * 10 + (c - '0');
  return std::clamp(value, 1, 255);
}

// Gives the runner a type of its own, because the context's state is asked for by type.
struct TFormRunner {
  TPenTableFormRunner runner;
};

}  // namespace pen_table_dialog
}  // namespace

// Says whether a typed key may enter the field and puts the key to use in out, with a comma turned
// into a point. Digits and the listed control keys pass. A point passes only while the field has
// none, so in "0.2" both a second point and a comma are refused.
bool FilterPenFieldKey(std::string_view fieldText, char key, char& out) {
  constexpr char kCopy = 3, kBackspace = 8, kPaste = 22, kCut = 24, kEscape = 27, kEnter = 13;
  out = key == ',' ? '.' : key;
  if (out == kCopy || out == kBackspace || out == kPaste || out == kCut || out == kEscape || out == kEnter) return true;
  if (out >= '0' && out <= '9') return true;
  return out == '.' && fieldText.find('.') == std::string_view::npos;
}

bool PenWidthAcceptable(std::string_view text) {
  double value = 0;
  if (ParseDouble(text, value)) {
    std::string comma(text);
    const std::size_t at = comma.find(',');
    if (at != std::string::npos) comma[at] = '.';
    if (at == std::string::npos || ParseDouble(comma, value)) value = 0;
  }
  return value >= kLeastPenWidth && value <= kMostPenWidth;
}

// Starts with each colour on the pen of its own number. The rows get their labels here but no pen
// values; those come when the form is filled.
TPenTableDialog::TPenTableDialog() {
  list.reserve(kAssignmentLines);
  for (int c = 1; c <= kAssignmentLines; ++c) list.push_back(AssignmentLine(c, c));
  ResetScrollValues();
  caption = std::string(pen_table_dialog::kCaptionHead) + " - [STANDARD.PEN]";
}

std::string TPenTableDialog::ConvertedText(std::string_view source, std::string_view target) {
  return "RGB soubor \r\n" + std::string(source) + "\r\núspěšně \r\n" + std::string(target) +
         "\r\nkonvertován.\r\nKonvertovaný soubor bude uložen.";
}

// Joins the two parts without adding a separator, so the folder path has to end in one.
std::string TPenTableDialog::FolderName(std::string_view name) const { return GetPath(kPenFilesPathSlot) + std::string(name); }

// Counts from window, not from offset: a line scroll can move offset on while the rows still show
// the earlier pens, and an edit must reach the pen that is shown. The limit keeps the index within
// 1..255.
TPenDefinition& TPenTableDialog::RowPen(int r) { return PenDefinitions()[std::clamp(window + r, 1, kPenCount)]; }

void TPenTableDialog::LoadRow(int r) {
  labels[r] = pen_table_dialog::RowLabel(window + r);
  rows[r] = pen_table_dialog::RowOf(RowPen(r));
}

// window has to take over offset first, since LoadRow finds both its label and its pen through
// window.
void TPenTableDialog::ReloadRows() {
  window = offset;
  for (int r = 1; r <= kPenRows; ++r) LoadRow(r);
}

// Only positions and labels go back to the top. The row values are not read here, so a caller that
// goes on showing the rows must load them itself.
void TPenTableDialog::ResetScrollValues() {
  scrollGuard = false;
  offset = window = 0;
  cursor = 1;
  scrollPosition = 1;
  for (int r = 1; r <= kPenRows; ++r) labels[r] = pen_table_dialog::RowLabel(r);
}

void TPenTableDialog::ReturnRowsToTop() { ResetScrollValues(); }

void TPenTableDialog::SetCaption() {
  caption = std::string(pen_table_dialog::kCaptionHead) + " - [" + pen_table_dialog::Upper(CurrentPenFileName()) + "]";
}

void TPenTableDialog::LoadPenFile(std::string_view name) {
  ReturnRowsToTop();
  if (!kv::LoadPenFile(name, list)) return;
  // CheckBoxClick ignores clicks while this is set, so filling the rows cannot open the colour
  // choice or change a pen.
  loadingGuard = true;
  for (int r = 1; r <= kPenRows; ++r) LoadRow(r);
  loadingGuard = false;
  SetCaption();
  ShowSelectedColour();
}

void TPenTableDialog::ShowSelectedColour() {
  selectedLine = std::clamp(selectedLine, 0, kAssignmentLines - 1);
  const std::string& line = list[selectedLine];
  panelColour = GetPaletteRGB(std::clamp(selectedLine + 1, 1, kPenCount));
  editPen = std::to_string(AssignmentPen(line));
  labelColour = line.substr(0, std::min(line.size(), pen_table_dialog::kNameColumns));
  focusRow = 0;
}

// Tries the current pen file first, then the default one, and falls back to plain pens when
// neither exists. The folder is cut off the current name because FolderName puts the pen folder in
// front again.
void TPenTableDialog::FillPenTableForm() {
  list.clear();
  for (int c = 1; c <= kAssignmentLines; ++c) list.push_back(AssignmentLine(c, c));
  ReturnRowsToTop();
  std::string name = pen_table_dialog::FileNamePart(GetCurrentPenFileName());
  if (name.empty()) name = MessageText(pen_table_dialog::kDefaultPenFileText);
  const std::string standard = MessageText(pen_table_dialog::kDefaultPenFileText);
  if (PenFileExists(FolderName(name))) {
    LoadPenFile(FolderName(name));
  } else if (PenFileExists(FolderName(standard))) {
    LoadPenFile(FolderName(standard));
  } else {
    // No pen file: the pens take the default too, so that what the rows show is what OK writes.
    for (int n = 1; n <= kPenCount; ++n) PenDefinitions()[n] = TPenDefinition{"0.25", "100", false, ""};
    for (int r = 1; r <= kPenRows; ++r) LoadRow(r);
    ResetColourAssignments(list);
  }
  selectedLine = 0;
  const std::string& first = list[0];
  panelColour = GetPaletteRGB(AssignmentPen(first));
  editPen = std::to_string(AssignmentPen(first));
  labelColour = first.substr(0, std::min(first.size(), pen_table_dialog::kNameColumns));
  // The rows stand at pens 1 and up here, so this is the opening state that RestoreOpeningState
  // lays back over the same pens.
  for (int r = 1; r <= kPenRows; ++r) savedRows[r] = rows[r];
  loadingGuard = false;
}

// Both controls follow from the one PlotInColour value, so they are always opposite to each other.
void TPenTableDialog::ApplyColourMode() {
  coloursEnabled = PlotInColour() != 0;
  allBlack = !coloursEnabled;
}

void TPenTableDialog::Show(TPenTableView& view) {
  FillPenTableForm();
  focusRow = 0;
  ApplyColourMode();
  // Read after the form is filled, because loading may change the current name: if the default
  // file was opened in place of a missing one, its name is the one to go back to.
  savedName = CurrentPenFileName();
  savedColourMode = PlotInColour();
  view.Refresh();
}

void TPenTableDialog::PenWidthOnChange(int r, std::string_view text) {
  if (r < 1 || r > kPenRows) return;
  rows[r].width = text;
  // The row takes the text in any case; the pen behind it takes it only while scrollGuard is off.
  if (!scrollGuard) RowPen(r).Width = text;
}

// A row number outside the table passes. On a refused width the message comes first, then the
// focus returns to the row, and false tells the caller not to move on.
bool TPenTableDialog::WidthCheck(TPenTableView& view, int r) {
  if (r < 1 || r > kPenRows || PenWidthAcceptable(rows[r].width)) return true;
  view.ShowMessage(kWidthTitle, kWidthText);
  focusRow = r;
  return false;
}

void TPenTableDialog::CheckBoxClick(TPenTableView& view, int r, bool checked) {
  if (loadingGuard || r < 1 || r > kPenRows) return;
  if (checked && !scrollGuard) {
    TRgb colour;
    // The choice opens with the colour the pen held before, or with the empty colour value when
    // its text cannot be read.
    if (!TextToColour(RowPen(r).Colour, colour)) colour = {};
    if (view.ChooseColour(colour)) {
      rows[r].checked = true;
      rows[r].colour = ColourToText(colour);
      RowPen(r).HasColour = true;
      RowPen(r).Colour = rows[r].colour;
      return;
    }
  }
  if (checked && scrollGuard) {
    rows[r].checked = true;
    return;
  }
  // Reached by unticking and also when the colour choice was cancelled, so a tick without a colour
  // does not stay. The pen loses its flag but keeps its colour text, which the next tick offers
  // again.
  rows[r].checked = false;
  rows[r].colour.clear();
  if (!scrollGuard) RowPen(r).HasColour = false;
}

void TPenTableDialog::UserOnScroll(TPenScroll code, int position) {
  scrollGuard = false;
  int p = std::clamp(position, 1, pen_table_dialog::kScrollLast);
  if (code == TPenScroll::kPosition) {
    scrollGuard = true;
    scrollPosition = p;
    // Puts the chosen pen into the last row: with 15 rows, position 100 gives offset 85 and shows
    // pens 86 to 100. Up to position 15 the table stands at the top.
    offset = p > kPenRows ? p - kPenRows : 0;
    cursor = 1;
    ReloadRows();
    focusRow = 1;
    return;
  }
  if (code != TPenScroll::kLineUp && code != TPenScroll::kLineDown && code != TPenScroll::kPageUp &&
      code != TPenScroll::kPageDown)
    return;
  scrollGuard = true;
  offset = p > kPenRows ? p - kPenRows : 0;
  const int old = scrollPosition;
  if (p < old) {
    if (cursor > 1) --cursor;
    // At the top the bar stays one step down, so that the next step up still comes as an event.
    if (offset == 0) p = 2;
    if (cursor == 1) ReloadRows();
  } else if (p > old) {
    // A step down moves the cursor through the visible rows first. The rows are read again only
    // once it stands in the last one; until then window stays behind offset.
    cursor = std::min(cursor + 1, kPenRows);
    if (cursor == kPenRows && p > kPenRows && offset < pen_table_dialog::kLastOffset) ReloadRows();
  } else {
    scrollPosition = p;
    focusRow = 1;
    return;
  }
  scrollPosition = p;
  focusRow = cursor;
}

void TPenTableDialog::ListBoxPensClick(int line) {
  selectedLine = std::clamp(line, 0, kAssignmentLines - 1);
  ShowSelectedColour();
}

void TPenTableDialog::EditPenKeyDown(TListKey key) {
  int line = selectedLine;
  const int last = kAssignmentLines - 1;
  switch (key) {
    case TListKey::kPageUp:
      line = line - pen_table_dialog::kPageLines < 0 ? line + pen_table_dialog::kPageWrap
                                                     : line - pen_table_dialog::kPageLines;
      break;
    case TListKey::kPageDown:
      line = line + pen_table_dialog::kPageLines > last ? line - pen_table_dialog::kPageWrap
                                                        : line + pen_table_dialog::kPageLines;
      break;
    case TListKey::kEnd: line = last; break;
    case TListKey::kHome: line = 0; break;
    case TListKey::kUp: line = line == 0 ? last : line - 1; break;
    case TListKey::kDown: line = line == last ? 0 : line + 1; break;
  }
  ListBoxPensClick(line);
}

void TPenTableDialog::EditPenChange(std::string_view text) {
  const int value = pen_table_dialog::PenOfText(text);
  // The field shows the limited number, not the typed text: "300" becomes 255 and an empty field
  // becomes 1.
  editPen = std::to_string(value);
  std::string& line = list[selectedLine];
  if (line.size() < pen_table_dialog::kLineLength) line = AssignmentLine(selectedLine + 1, value);
  // The line is put back whole, so the list shows it again at its place, still selected.
  char number[8];
  // A value from 1 to 255 fills exactly three characters, so the replacement keeps the line's
  // length and its colour name.
  std::snprintf(number, sizeof number, "%3d", value);
  line.replace(pen_table_dialog::kPenColumn, 3, number);
}

void TPenTableDialog::AllBlackClick(bool checked) {
  // Takes effect on the shared setting at once, not only with OK, which is why Show keeps the
  // opening value.
  PlotInColour() = checked ? 0 : 1;
  ApplyColourMode();
}

bool TPenTableDialog::Ok(TPenTableView&) {
  std::string name = CurrentPenFileName();
  // Without a pen file of its own the table goes under the default name the plot reads too.
  if (name.empty()) name = MessageText(pen_table_dialog::kDefaultPenFileText);
  const std::string full = FolderName(name);
  SetCurrentPenFileName(full);
  // The colour tables below change only after both files are written. If either write fails, they
  // keep their earlier values and the rows keep their scroll position.
  if (!SavePenFile(full, list)) return false;
  std::vector<std::string> temp;
  temp.reserve(kPenCount);
  for (int i = 1; i <= kPenCount; ++i) temp.push_back(TempPenLine(i));
  if (!SaveTextLinesReplacing(TempPenFileName(), temp)) return false;
  for (int i = 1; i <= kPenCount; ++i) {
    // Colour i is at list[i - 1]. Its pen goes into both tables in the same pass so that they
    // agree; the RGB is that of the pen, not of the drawing colour.
    const std::int16_t p = AssignmentPen(list[i - 1]);
    const TRgb rgb = PlotColourOfPen(p);
    ColourPenRgbTable()[i] = {p, rgb.red, rgb.green, rgb.blue};
    SetPenOfColour(i, p);
  }
  ResetScrollValues();
  return true;
}

void TPenTableDialog::RestoreOpeningState() {
  if (!PenFileExists(FolderName(savedName))) return;
  // Reading the file again drops unsaved edits to all pens, not only the visible ones. It also
  // returns the rows to the top, which the loop below relies on to reach the right pens.
  LoadPenFile(FolderName(savedName));
  loadingGuard = true;
  // The rows stand at the top: the saved rows go back into pens 1..15 with them.
  for (int r = 1; r <= kPenRows; ++r) {
    rows[r] = savedRows[r];
    TPenDefinition& pen = RowPen(r);
    pen.Width = rows[r].width;
    pen.Density = rows[r].density;
    pen.HasColour = rows[r].checked;
    // A row without a tick has an empty colour, so the pen keeps the colour text just loaded
    // instead of losing it.
    if (rows[r].checked) pen.Colour = rows[r].colour;
  }
  PlotInColour() = savedColourMode;
  ApplyColourMode();
}

// loadingGuard can still be set afterwards; the next Show clears it when it fills the form.
void TPenTableDialog::Cancel() {
  RestoreOpeningState();
  ResetScrollValues();
}

void TPenTableDialog::Reset() {
  RestoreOpeningState();
  // The form stays in use after a reset, so the guard must go, or CheckBoxClick would ignore all
  // further clicks.
  loadingGuard = false;
}

void TPenTableDialog::Load(TPenTableView& view) {
  std::string chosen;
  bool rgb = false;
  if (!view.AskLoadFile(GetPath(kPenFilesPathSlot), pen_table_dialog::kLoadTitle, chosen, rgb)) return;
  if (!PenFileExists(chosen)) return;
  if (rgb) {
    // A palette is first turned into a pen file, and that file is loaded. An empty name means the
    // user declined or the conversion failed, and the table stays as it is.
    const std::string target = DoTheRGBConvertion(view, chosen);
    if (!target.empty()) LoadPenFile(target);
  } else {
    LoadPenFile(chosen);
  }
  view.Refresh();
}

void TPenTableDialog::Save(TPenTableView& view) {
  std::string chosen;
  if (!view.AskSaveFile(GetPath(kPenFilesPathSlot), pen_table_dialog::kSaveTitle, chosen) || chosen.empty()) return;
  if (!SavePenFile(chosen, list)) return;
  // Comes after the save because the caption shows the current pen file name, which a save
  // changes.
  SetCaption();
  view.Refresh();
}

std::string TPenTableDialog::DoTheRGBConvertion(TPenTableView& view, std::string_view source) {
  std::string target(source);
  const std::size_t slash = target.find_last_of("/\\");
  const std::size_t dot = target.find_last_of('.');
  // Cuts an extension only when the dot lies behind the last slash: "a/PAL.RGB" becomes
  // "a/PAL.pen", while "a.b/PAL" keeps its folder and becomes "a.b/PAL.pen".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) target.erase(dot);
  target += ".pen";
  if (PenFileExists(target)) {
    // The view gets a copy it may change, and only the answer kNewName makes that the target. Any
    // answer other than this or overwriting ends without a conversion.
    std::string name = target;
    switch (view.AskFileExists(name)) {
      case TPenTableView::kOverwrite: break;
      case TPenTableView::kNewName:
        if (name.empty()) return {};
        target = name;
        break;
      default: return {};
    }
  }
  if (!ConvertRgbToPenFile(source, target)) return {};
  view.ShowMessage(kConvertedTitle, ConvertedText(source, target));
  return target;
}

TPenTableDialog& PenTableDialog() { return Ctx().State<TPenTableDialog>(); }

TPenTableFormRunner InstallPenTableForm(TPenTableFormRunner runner) {
  TPenTableFormRunner& installed = Ctx().State<pen_table_dialog::TFormRunner>().runner;
  // After the swap the parameter holds the earlier runner, which is returned so that the caller
  // can put it back later.
  std::swap(installed, runner);
  return runner;
}

// The result tells whether a form was installed to run, not how the user left it.
bool ShowPenTableForm() {
  const TPenTableFormRunner& runner = Ctx().State<pen_table_dialog::TFormRunner>().runner;
  if (!runner) return false;
  runner(PenTableDialog());
  return true;
}

}  // namespace kv
