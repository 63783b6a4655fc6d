/*
 * Holds the logic of a table browser form, apart from its drawing: a view reads the texts, rows
 * and colours kept here and learns of changes through onChanged. The data module owns the open
 * table and reports opening and opened; the browser answers by rebuilding rows_, the list of
 * record numbers in display order that positions, searches and sorting all work on. FillRows puts
 * that list back into file order, so a SortBy has to follow it. Editing copies a record into the
 * edit boxes, and PostRecord writes them back before the grid returns. In the pen and picture
 * kinds, moving to another record also refreshes the colour patches or the picture data.
 */
#include "catalogue/navigator/db_browser.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>

#include <sys/stat.h>

#include "catalogue/dm/data_module.h"
#include "display/devices/gdt_device.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "platform/dbase/dbf_table.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/files.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {
namespace db_browser {

constexpr int kCaptionText = 3000;
constexpr int kTableNameText = 1003;
constexpr int kRecordCountText = 3001;
constexpr int kDeleteQuestionText = 3002;
constexpr int kChooseTableText = 3003;
constexpr int kKeyNotFoundText = 3005;
constexpr int kSortedByText = 3008;
constexpr int kNotSortedText = 3009;
constexpr int kKeyExistsText = 3014;
constexpr int kReadyText = 1004;
constexpr int kBoxCaptionText = 1000;
constexpr int kPictureSlot = 28;
// Counted from 0, so this is the eleventh field of the table.
constexpr int kPictureNameColumn = 10;
constexpr int kColumnNameLength = 8;

// The unit's own texts (UTF-8 here, ANSI where shown).
constexpr const char* kCannotOpenText = "Tabulku \"%s\" nelze otevřít!";
constexpr const char* kConfirmCaption = "Potvrzení";
// SetState indexes this list with the state's number, so its order must be that of the
// TBrowserState values.
constexpr const char* kStateNames[] = {"Neaktivní", "Zobrazení", "Úpravy", "Vkládání", "Hledat", "Přepočítat"};

std::string Resource(int id) { return std::string(platform::ResourceString(id)); }

// A text with its first "%s" or "%d" replaced.
std::string WithArgument(std::string text, std::string_view argument) {
  // "%s" wins even when a "%d" stands before it: in "%d: %s" the argument replaces the "%s". A
  // text with neither comes back unchanged.
  std::size_t at = text.find("%s");
  if (at == std::string::npos) at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

std::string Ansi(const char* utf8) { return platform::Utf8ToAnsi(utf8); }

void Box(const std::string& ansiText, unsigned style) {
  MessageBoxPort().ShowMessageBox(ansiText, Resource(kBoxCaptionText), style);
}

// Works byte by byte through the C library's locale; in the "C" locale just a to z change, and
// accented OEM letters compare as they are.
std::string UpperOem(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsNumeric(char type) { return type == 'N' || type == 'F'; }

// Passes palette access on to the display device. It sits behind TBrowserPalette, so the browser
// can be given another palette.
class TDevicePalette final : public TBrowserPalette {
 public:
  TRgb Query(int index) override {
    std::int16_t r = 0, g = 0, b = 0;
    DeviceQueryPaletteRGB(static_cast<std::int16_t>(index), r, g, b);
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
  }
  void Set(int index, TRgb rgb) override {
    DeviceSetPaletteRGB(static_cast<std::int16_t>(index), rgb.red, rgb.green, rgb.blue);
    DeviceRealizePalette();
  }
};

// A colour field as 0..255: scheme 2 holds fractions 0..1. false when the field is empty.
bool ColourValue(const std::string& text, bool fractions, std::uint8_t& value) {
  double v = 0;
  // ParseDouble answers true when the text is not a number, the opposite of what its name
  // suggests.
  if (text.empty() || ParseDouble(text, v) || !std::isfinite(v)) return false;
  if (fractions) v *= 255.0;
  // Clamped before the cast, because converting a value outside the byte's range is undefined. The
  // fraction "0.5" becomes 127.5 and then 128, while a plain "300" becomes 255.
  value = static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
  return true;
}

}  // namespace db_browser
}  // namespace

// Made at the first call and kept until the program ends, so a browser may hold the reference for
// its whole life.
TBrowserPalette& DevicePalette() {
  static db_browser::TDevicePalette palette;
  return palette;
}

// Both handlers capture this object and replace whatever handlers the module had, so one module
// serves one browser at a time.
TFDBBrowser::TFDBBrowser(TDM& dm, TBrowserPalette& palette) : dm_(dm), palette_(palette) {
  dm_.OnTableOpening = [this](TDM&) { TableOpening(); };
  dm_.OnTableOpened = [this](TDM&) { TableOpened(); };
  caption_ = db_browser::Resource(db_browser::kCaptionText);
  // A table opened before the handlers were set has already been reported, so it is taken up here
  // by hand.
  if (TableOpen()) TableOpened();
}

// The handlers would otherwise call into a destroyed object. The module must outlive the browser.
TFDBBrowser::~TFDBBrowser() {
  dm_.OnTableOpening = nullptr;
  dm_.OnTableOpened = nullptr;
}

void TFDBBrowser::Changed() {
  if (onChanged) onChanged();
}

// Call it before the table is opened: TableOpened uses the kind and pen number to choose the first
// record. The pen number is limited at the top alone; a negative one means that no pen is given,
// and the second patch stays hidden.
void TFDBBrowser::SetMode(int kind, std::string_view pictureField, std::int16_t colourScheme, std::int16_t penNumber) {
  kind_ = kind;
  if (kind == kBrowserPictureKind) pictureField_ = std::string(pictureField);
  if (kind == kBrowserPenKind) {
    colourScheme_ = colourScheme;
    penNumber_ = std::min(penNumber, kBrowserMaxPen);
  }
  shape1_.visible = kind == kBrowserPenKind;
  shape2_.visible = kind == kBrowserPenKind && penNumber_ >= 0;
  Changed();
}

bool TFDBBrowser::TableOpen() const { return dm_.TblMain() != nullptr; }

bool TFDBBrowser::OpenTable(std::string_view name) {
  // Must be worked out before the call below, after which the module may already name the new
  // table.
  const bool same = TableOpen() && db_browser::UpperOem(dm_.GetTableName()) == db_browser::UpperOem(name);
  dm_.OpenTable(name);
  // The damaged index was dropped: the table opens on the second try.
  if (dm_.Status == -10) dm_.OpenTable(name);
  if (dm_.Status != 0) {
    db_browser::Box(db_browser::WithArgument(db_browser::Ansi(db_browser::kCannotOpenText), platform::OemToAnsi(name)),
                    platform::kMbOk | platform::kMbIconError);
    modalResult_ = kBrowserAborted;
    return false;
  }
  // The module keeps a table that is open already and tells nobody: it is taken up as newly opened.
  if (same) TableOpened();
  const std::string upper = db_browser::UpperOem(name.substr(0, 2));
  // Tables whose names start with "Z_", in either case, hide the open command: "z_test" gives "Z_"
  // and so false. A one-letter name is harmless, as substr just returns what there is.
  openVisible_ = upper != "Z_";
  Changed();
  return true;
}

// The record numbers belong to the table being left; with currentRow_ at -1 the next FillRows does
// not try to find an old number in the new table.
void TFDBBrowser::TableOpening() {
  editFields_.clear();
  rows_.clear();
  currentRow_ = -1;
  SetState(kDsInactive);
}

void TFDBBrowser::TableOpened() {
  FillRows();
  // The pen number serves as a record number: pen 7 selects record 7. Pen 0 matches no row, since
  // records count from 1, and the first row stays current.
  if (kind_ == kBrowserPenKind && penNumber_ >= 0) GotoRecord(static_cast<std::uint32_t>(penNumber_));
  // Sorting follows the current record, so the choice made above survives it.
  SortBy(0);
  BuildEditPage();
  const std::int32_t count = dm_.GetRecordCount();
  // A negative count means that the module has none to give; the panel is then left empty.
  panels_[2] = count >= 0 ? db_browser::WithArgument(db_browser::Resource(db_browser::kRecordCountText),
                                                     std::to_string(count))
                          : std::string();
  caption_ = db_browser::Resource(db_browser::kCaptionText) +
             db_browser::WithArgument(db_browser::Resource(db_browser::kTableNameText),
                                      platform::OemToAnsi(dm_.GetDirectory() + dm_.GetTableName()));
  panels_[0] = db_browser::Resource(db_browser::kReadyText);
  SetState(kDsBrowse);
  AfterScroll();
}

void TFDBBrowser::FillRows() {
  // Read before the rows are cleared, since it is looked up through them.
  const std::uint32_t keep = CurrentRecNo();
  rows_.clear();
  platform::dbase::TDbfTable* t = dm_.TblMain();
  if (t == nullptr) return;
  for (std::uint32_t r = 1; r <= t->RecordCount(); ++r) {
    bool deleted = false;
    // A record whose deletion mark cannot be read is left out, and the rest are still listed.
    if (t->IsDeleted(r, deleted) != platform::dbase::TDbfResult::kOk) continue;
    if (!deleted || showDeleted_) rows_.push_back(r);
  }
  currentRow_ = rows_.empty() ? -1 : 0;
  // If the record is no longer listed, GotoRecord changes nothing and the first row stays current.
  if (keep != 0) GotoRecord(keep);
}

// Reorders rows_ in memory and leaves the table alone. Each key is read once before sorting, so
// comparisons need no file access.
void TFDBBrowser::SortBy(int column) {
  platform::dbase::TDbfTable* t = dm_.TblMain();
  if (t == nullptr || column < 0 || column >= static_cast<int>(t->Fields().size())) return;
  const std::uint32_t keep = CurrentRecNo();
  const bool numeric = db_browser::IsNumeric(t->Fields()[column].type);
  std::vector<std::pair<std::string, std::uint32_t>> keyed;
  for (std::uint32_t r : rows_) {
    std::string text;
    t->ReadField(r, column, text);
    keyed.emplace_back(std::move(text), r);
  }
  // Numeric fields compare by value, so 9 comes before 10, where text order would put "10" first.
  // Equal keys keep their previous order.
  std::stable_sort(keyed.begin(), keyed.end(), [numeric](const auto& a, const auto& b) {
    if (numeric) {
      double x = 0, y = 0;
      const bool xBad = ParseDouble(a.first, x), yBad = ParseDouble(b.first, y);
      if (xBad != yBad) return xBad;  // empty values first
      // Two values that are both not numbers fall through to the text comparison.
      if (!xBad) return x < y;
    }
    return db_browser::UpperOem(a.first) < db_browser::UpperOem(b.first);
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) rows_[i] = keyed[i].second;
  sortColumn_ = column;
  // The position of the current record has changed, so it is found again by its number.
  if (keep != 0) GotoRecord(keep);
}

void TFDBBrowser::BuildEditPage() {
  editFields_.clear();
  platform::dbase::TDbfTable* t = dm_.TblMain();
  if (t == nullptr) return;
  // One box per field in field order: the insert, edit and post code all take box i to be field i.
  for (const auto& f : t->Fields()) editFields_.push_back({f.name + ":", std::string(), f.length});
  focusedEdit_ = 0;
}

int TFDBBrowser::ColumnCount() const {
  const platform::dbase::TDbfTable* t = const_cast<TDM&>(dm_).TblMain();
  return t == nullptr ? 0 : static_cast<int>(t->Fields().size());
}

std::string TFDBBrowser::ColumnTitle(int column) const {
  const platform::dbase::TDbfTable* t = const_cast<TDM&>(dm_).TblMain();
  if (t == nullptr || column < 0 || column >= static_cast<int>(t->Fields().size())) return {};
  return t->Fields()[column].name;
}

std::string TFDBBrowser::CellText(int row, int column) const {
  platform::dbase::TDbfTable* t = const_cast<TDM&>(dm_).TblMain();
  // The row is a position in rows_, not a record number; after sorting the two differ.
  if (t == nullptr || row < 0 || row >= RowCount()) return {};
  std::string text;
  if (t->ReadField(rows_[row], column, text) != platform::dbase::TDbfResult::kOk) return {};
  return text;
}

std::vector<std::string> TFDBBrowser::RecordTexts(std::uint32_t recNo) const {
  std::vector<std::string> texts;
  for (int c = 0; c < ColumnCount(); ++c) {
    std::string text;
    const_cast<TDM&>(dm_).TblMain()->ReadField(recNo, c, text);
    // Added even when the read failed, so that the index of a text is still the index of its
    // field.
    texts.push_back(text);
  }
  return texts;
}

std::uint32_t TFDBBrowser::CurrentRecNo() const {
  // 0 can stand for "no record" because record numbers start at 1.
  return currentRow_ >= 0 && currentRow_ < RowCount() ? rows_[currentRow_] : 0;
}

std::string TFDBBrowser::CurrentKey() const { return currentRow_ >= 0 ? CellText(currentRow_, 0) : std::string(); }

void TFDBBrowser::SetCurrentRow(int row) {
  // Choosing the current row again does nothing, so the picture and colours are not worked out
  // anew.
  if (row < 0 || row >= RowCount() || row == currentRow_) return;
  currentRow_ = row;
  dm_.GotoRecord(static_cast<std::int32_t>(rows_[row]));
  AfterScroll();
  Changed();
}

// Moves without refreshing the picture, the colours or the view, which lets FillRows and SortBy
// use it in the middle of their work; SetCurrentRow is the variant that refreshes.
bool TFDBBrowser::GotoRecord(std::uint32_t recNo) {
  const auto it = std::find(rows_.begin(), rows_.end(), recNo);
  if (it == rows_.end()) return false;
  currentRow_ = static_cast<int>(it - rows_.begin());
  dm_.GotoRecord(static_cast<std::int32_t>(recNo));
  return true;
}

bool TFDBBrowser::LocateKey(std::string_view key) {
  if (!TableOpen() || key.empty()) return false;
  const std::string wanted = db_browser::UpperOem(key);
  // Scans in display order, so among equal keys the first one shown is chosen.
  for (int row = 0; row < RowCount(); ++row) {
    if (db_browser::UpperOem(CellText(row, 0)) == wanted) {
      SetCurrentRow(row);
      return true;
    }
  }
  db_browser::Box(db_browser::WithArgument(db_browser::Resource(db_browser::kKeyNotFoundText), platform::OemToAnsi(key)),
                  platform::kMbOk | platform::kMbIconInformation);
  return false;
}

void TFDBBrowser::SetState(TBrowserState state) {
  state_ = state;
  panels_[1] = db_browser::Ansi(db_browser::kStateNames[state]);
  Changed();
}

void TFDBBrowser::AfterScroll() {
  // Not forced here: scrolling through records need not set the patch entry each time.
  if (kind_ == kBrowserPenKind) ShowPenColour(false);
  if (kind_ == kBrowserPictureKind) ShowPicture();
}

void TFDBBrowser::ShowGrid() {
  page_ = TBrowserPage::Browse;
  SetState(TableOpen() ? kDsBrowse : kDsInactive);
}

void TFDBBrowser::InsertClicked() {
  if (state_ != kDsBrowse) return;
  // Before the insert: the new record starts as a copy of the current one.
  recordCopy_ = CurrentRecNo() != 0 ? RecordTexts(CurrentRecNo()) : std::vector<std::string>();
  page_ = TBrowserPage::Edit;
  for (std::size_t i = 0; i < editFields_.size(); ++i) {
    editFields_[i].text = recordCopy_.size() == editFields_.size() ? recordCopy_[i] : std::string();
  }
  focusedEdit_ = 0;
  SetState(kDsInsert);
}

void TFDBBrowser::EditClicked() {
  if (state_ != kDsBrowse || CurrentRecNo() == 0) return;
  page_ = TBrowserPage::Edit;
  const std::vector<std::string> texts = RecordTexts(CurrentRecNo());
  for (std::size_t i = 0; i < editFields_.size() && i < texts.size(); ++i) editFields_[i].text = texts[i];
  focusedEdit_ = 0;
  SetState(kDsEdit);
}

void TFDBBrowser::DeleteClicked() {
  if (state_ != kDsBrowse || CurrentRecNo() == 0) return;
  const std::string question = db_browser::WithArgument(db_browser::Resource(db_browser::kDeleteQuestionText),
                                                        platform::OemToAnsi(CurrentKey()));
  const int answer = MessageBoxPort().ShowMessageBox(question, db_browser::Ansi(db_browser::kConfirmCaption),
                                                     platform::kMbYesNo | platform::kMbIconQuestion);
  if (answer != platform::kIdYes) return;
  const int row = currentRow_;
  dm_.DeleteRecord(static_cast<std::int32_t>(CurrentRecNo()));
  // With no current row FillRows has no old record to look for, so the deleted one is not sought.
  currentRow_ = -1;
  FillRows();
  SortBy(sortColumn_);
  // The row that moved up into the gap becomes current, or the new last one: deleting row 4 of
  // rows 0 to 4 leaves four rows, and min(4, 3) selects row 3.
  if (!rows_.empty()) SetCurrentRow(std::min(row, RowCount() - 1));
  Changed();
}

// The edit boxes into the table. A key that another record holds already keeps the page.
bool TFDBBrowser::PostRecord() {
  platform::dbase::TDbfTable* t = dm_.TblMain();
  if (t == nullptr) return false;
  const std::string key = editFields_.empty() ? std::string() : editFields_[0].text;
  // An edited record may keep its own key, so it is left out of the comparison; 0 for an insert
  // leaves out none.
  const std::uint32_t self = state_ == kDsEdit ? CurrentRecNo() : 0;
  for (std::uint32_t r : rows_) {
    std::string other;
    // An empty key is not checked, so several records may have one. Records missing from rows_,
    // such as hidden deleted ones, do not block a key either.
    if (r != self && t->ReadField(r, 0, other) == platform::dbase::TDbfResult::kOk && !key.empty() &&
        db_browser::UpperOem(other) == db_browser::UpperOem(key)) {
      MessageBoxPort().ShowMessageBox(
          db_browser::WithArgument(db_browser::Resource(db_browser::kKeyExistsText), platform::OemToAnsi(key)),
          db_browser::Resource(db_browser::kBoxCaptionText), platform::kMbOk | platform::kMbIconInformation);
      focusedEdit_ = 0;
      return false;
    }
  }
  std::uint32_t recNo = self;
  platform::dbase::TDbfResult result = platform::dbase::TDbfResult::kOk;
  // Append supplies the new record's number in recNo, which the writes below and the final
  // GotoRecord need.
  if (state_ == kDsInsert) result = t->Append(recNo);
  // Stops at the first field that fails; fields written before it keep their new values.
  for (std::size_t i = 0; result == platform::dbase::TDbfResult::kOk && i < editFields_.size(); ++i) {
    result = t->WriteField(recNo, static_cast<int>(i), editFields_[i].text);
  }
  if (result != platform::dbase::TDbfResult::kOk) {
    db_browser::Box(platform::Utf8ToAnsi(platform::dbase::DbfResultText(result)), platform::kMbOk | platform::kMbIconError);
  }
  t->SaveTags();
  // Cached link data may still hold the old field values.
  ClearDbLinkCache();
  // A new or changed key can alter both the list and its order, so the rows are rebuilt and sorted
  // by the same column before the posted record is made current.
  FillRows();
  SortBy(sortColumn_);
  if (recNo != 0) GotoRecord(recNo);
  ShowGrid();
  return true;
}

void TFDBBrowser::OkClicked() {
  // The same button has two meanings: on the grid it chooses the current record and ends the form,
  // on the edit page it stores the record and goes back to the grid.
  if (page_ == TBrowserPage::Browse) {
    modalResult_ = kBrowserChosen;
    Changed();
    return;
  }
  // A refused record keeps the edit page open with its texts, so the user can correct the key.
  if ((state_ == kDsEdit || state_ == kDsInsert) && !PostRecord()) {
    Changed();
    return;
  }
  // Forced, because the record's colour may just have been edited.
  if (kind_ == kBrowserPenKind) ShowPenColour(true);
  if (kind_ == kBrowserPictureKind) ShowPicture();
  Changed();
}

void TFDBBrowser::CancelClicked() {
  if (page_ == TBrowserPage::Edit) {
    // Leaving the edit page discards the box texts; the form itself ends on a second cancel, from
    // the grid.
    ShowGrid();
  } else {
    modalResult_ = kBrowserCancelled;
  }
  Changed();
}

void TFDBBrowser::GridDoubleClicked() {
  modalResult_ = kBrowserChosen;
  Changed();
}

void TFDBBrowser::ColumnTitleClicked(int column) {
  platform::dbase::TDbfTable* t = dm_.TblMain();
  // The index must exist or be made first; when that fails the rows keep their order and the panel
  // says that they are not sorted.
  if (t != nullptr && column >= 0 && column < ColumnCount() && dblib::dbEnsureIndex(t, t->Fields()[column].name)) {
    SortBy(column);
    panels_[0] = db_browser::WithArgument(db_browser::Resource(db_browser::kSortedByText),
                                          platform::OemToAnsi(t->Fields()[column].name));
  } else {
    panels_[0] = db_browser::Resource(db_browser::kNotSortedText);
  }
  Changed();
}

void TFDBBrowser::OpenClicked() {
  if (!OpenEnabled()) return;
  panels_[0] = db_browser::Resource(db_browser::kChooseTableText);
  Changed();
  platform::TFileDialogRequest request;
  request.kind = platform::TFileDialogKind::open;
  // The dialog works in UTF-8 and the data module in the OEM code page, so names are converted on
  // the way in and on the way back.
  request.initialFolder = platform::OemToUtf8(dm_.GetDirectory());
  request.fileName = platform::OemToUtf8(db_browser::UpperOem(dm_.GetTableName()));
  request.filter = "DBase (*.dbf)|*.dbf";
  const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(request);
  if (!answer.accepted) return;
  const std::string chosen = platform::Utf8ToOem(answer.fileName);
  const std::size_t slash = chosen.find_last_of("/\\");
  // The folder keeps its final slash: "data/doors.dbf" splits into "data/" and "doors.dbf".
  // Without a slash the folder is empty.
  const std::string folder = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
  dm_.ChangeDirectory(folder);
  const int before = modalResult_;
  if (!OpenTable(name)) modalResult_ = before;  // the form stays: only this choice failed
}

// The first matching branch wins, so Return and Escape are handled before the keys that depend on
// the page. Up and Down wrap around: with five boxes, Up from box 0 goes to 4 and Down from 4 to
// 0.
void TFDBBrowser::KeyDown(int key, TBrowserShift shift) {
  const bool edit = page_ == TBrowserPage::Edit;
  const int last = static_cast<int>(editFields_.size()) - 1;
  if (key == kVkBack && !edit) {
    EditClicked();
  } else if (key == kVkReturn) {
    OkClicked();
  } else if (key == kVkEscape) {
    if (edit) {
      ShowGrid();
    } else {
      // Escape on the grid ends with a result other than the Cancel button's, so the caller can
      // tell them apart.
      modalResult_ = kBrowserAborted;
    }
  } else if (edit && shift.alt && key == kVkEnd) {
    focusedEdit_ = std::max(last, 0);
  } else if (edit && shift.alt && key == kVkHome) {
    focusedEdit_ = 0;
  } else if (edit && key == kVkUp && last >= 0) {
    focusedEdit_ = focusedEdit_ <= 0 ? last : focusedEdit_ - 1;
  } else if (edit && key == kVkDown && last >= 0) {
    focusedEdit_ = focusedEdit_ >= last ? 0 : focusedEdit_ + 1;
  } else if (!edit && key == kVkInsert) {
    InsertClicked();
  } else if (!edit && shift.ctrl && (key == 'D' || key == 'd') && TableOpen()) {
    // The answer is kept in showDeleted_, which FillRows reads, so it has to be stored before the
    // rows are rebuilt.
    showDeleted_ = dblib::dbShowDeleted(dm_.TblMain());
    FillRows();
    SortBy(sortColumn_);
  } else if (!edit && shift.ctrl && (key == 'P' || key == 'p') && TableOpen()) {
    // Packing removes the deleted records and renumbers those behind them, so the old rows_ cannot
    // be used any longer.
    dblib::dbPackTable(dm_.TblMain());
    FillRows();
    SortBy(sortColumn_);
  }
  Changed();
}

void TFDBBrowser::LocatePrefix() {
  const std::string prefix = db_browser::UpperOem(searchText_);
  for (int row = 0; row < RowCount(); ++row) {
    // rfind with position 0 tests just the start of the text. When nothing matches, the current
    // row stays.
    if (db_browser::UpperOem(CellText(row, selectedColumn_)).rfind(prefix, 0) == 0) {
      SetCurrentRow(row);
      return;
    }
  }
}

void TFDBBrowser::KeyPress(char c, bool numpadDecimal) {
  if (page_ == TBrowserPage::Edit) {
    // Some keyboard layouts send a comma from the numeric pad, while dBase numbers use a point.
    // Other characters are not added to the box here.
    if (c == ',' && numpadDecimal && focusedEdit_ >= 0 && focusedEdit_ < static_cast<int>(editFields_.size())) {
      editFields_[focusedEdit_].text += '.';
    }
    return;
  }
  const auto code = static_cast<unsigned char>(c);
  // Printable ASCII alone feeds the search. The unsigned value matters, as a char above 127 may be
  // negative.
  if (!TableOpen() || code < 32 || code > 126) return;
  searchText_ += c;
  typedRecently_ = true;
  LocatePrefix();
  Changed();
}

// The search text is cleared on the second tick after the last key: the first one just resets the
// flag. A pause of between one and two timer periods therefore starts a new search.
void TFDBBrowser::TimerTick() {
  if (typedRecently_) {
    typedRecently_ = false;
  } else {
    searchText_.clear();
  }
}

void TFDBBrowser::Activated() {
  panels_[0] = db_browser::Resource(db_browser::kReadyText);
  ShowInfoText(platform::AnsiToOem(db_browser::Resource(3011)));
  Changed();
}

// Reads the record by position: field 0 is the number, 1 the name, and 3 to 5 red, green and blue,
// hence the need for six fields. Without a pen number the first patch shows the record's colour;
// with one, the first shows the pen and the second the record.
void TFDBBrowser::ShowPenColour(bool force) {
  platform::dbase::TDbfTable* t = dm_.TblMain();
  const std::uint32_t rec = CurrentRecNo();
  if (t == nullptr || rec == 0 || t->Fields().size() < 6) return;
  const std::vector<std::string> texts = RecordTexts(rec);
  std::int32_t n = 0;
  ParseInteger(texts[0], n);
  // Number 1 is looked up as palette entry 0. Text that is not a number also leaves n at its
  // starting 0, unless ParseInteger alters it.
  if (n == 1) n = 0;
  const bool fractions = colourScheme_ == 2;
  TRgb rgb;
  // A single & runs all three conversions; the colour counts as given when none of the three
  // failed.
  const bool given = db_browser::ColourValue(texts[3], fractions, rgb.red) &
                     db_browser::ColourValue(texts[4], fractions, rgb.green) &
                     db_browser::ColourValue(texts[5], fractions, rgb.blue);
  const bool inPalette = n >= 0 && n <= 255;
  const TRgb current = inPalette ? palette_.Query(n) : TRgb{};
  if (penNumber_ < 0) {
    if (!given) {
      // Without a colour of its own the record is shown by the palette entry of its number, if it
      // has a valid one.
      if (inPalette) shape1_ = {true, static_cast<int>(n), current};
    } else {
      if (force || !inPalette || !(rgb == current)) palette_.Set(kBrowserPatchEntry, rgb);
      shape1_ = {true, kBrowserPatchEntry, palette_.Query(kBrowserPatchEntry)};
    }
    shape2_.visible = false;
    columnName_.clear();
  } else {
    if (!given) return;
    if (force || !inPalette || !(rgb == current)) palette_.Set(kBrowserPatchEntry, rgb);
    shape2_ = {true, kBrowserPatchEntry, palette_.Query(kBrowserPatchEntry)};
    columnName_ = texts[1].substr(0, db_browser::kColumnNameLength);
    if (penNumber_ >= 1 && penNumber_ <= 15) {
      char name[8];
      GetColourName(penNumber_, name);
      // The name fills eight bytes and need not end in a zero, so its length is given. "RED"
      // padded with spaces becomes "RED"; a blank name for pen 7 becomes "7".
      colourName_.assign(name, 8);
      // A name never set holds zero bytes; neither they nor the padding are shown.
      colourName_.erase(std::find(colourName_.begin(), colourName_.end(), '\0'), colourName_.end());
      while (!colourName_.empty() && colourName_.back() == ' ') colourName_.pop_back();
      if (colourName_.empty()) colourName_ = std::to_string(penNumber_);
    } else {
      colourName_ = std::to_string(penNumber_);
    }
    shape1_ = {true, penNumber_, palette_.Query(penNumber_)};
  }
  Changed();
}

void TFDBBrowser::ShowPicture() {
  platform::dbase::TDbfTable* t = dm_.TblMain();
  const std::uint32_t rec = CurrentRecNo();
  std::string flag;
  const int flagField = t == nullptr ? -1 : t->FieldIndex(pictureField_);
  if (t != nullptr && rec != 0 && flagField >= 0) t->ReadField(rec, flagField, flag);
  std::string file;
  // A filled flag field means that the record has a picture; the file's base name then comes from
  // a fixed column, which the table must be wide enough to have.
  if (!flag.empty() && t->Fields().size() > static_cast<std::size_t>(db_browser::kPictureNameColumn)) {
    std::string base;
    t->ReadField(rec, db_browser::kPictureNameColumn, base);
    const std::string folder = GetPath(db_browser::kPictureSlot);
    file = folder + base + ".BMP";
    std::string system;
    // The .BMP file is preferred; when it cannot be resolved or does not exist, the name falls
    // back to .POF, whose existence is tested further down.
    if (platform::ResolvePath(file, system) != 0 || !platform::FileExists(system)) file = folder + base + ".POF";
  }
  if (file.empty()) {
    pictureShown_ = false;
  } else if (file != lastPicture_) {
    std::string system;
    pictureShown_ = platform::ResolvePath(file, system) == 0 && platform::FileExists(system);
    // For a name without a slash find_last_of gives npos, and adding 1 wraps it to 0, so the whole
    // name is taken.
    material_ = pictureShown_ ? file.substr(file.find_last_of("/\\") + 1) : std::string();
    fileSize_ = fileDate_ = fileTime_ = std::string();
    std::error_code error;
    if (pictureShown_) {
      // The form with an error code does not throw, so a failure here merely leaves the size text
      // empty.
      const auto size = std::filesystem::file_size(system, error);
      if (!error) fileSize_ = std::to_string(size) + " Bytes";
      struct stat info {};
      if (::stat(system.c_str(), &info) == 0) {
        std::tm local{};
        localtime_r(&info.st_mtime, &local);
        char date[32], time[32];
        std::strftime(date, sizeof date, "%d.%m.%Y", &local);
        std::strftime(time, sizeof time, "%H:%M:%S", &local);
        fileDate_ = date;
        fileTime_ = time;
      }
    }
  }
  // Remembered even when empty, so that coming back to the same picture after a record without one
  // reads its data again.
  lastPicture_ = file;
  Changed();
}

// ---- Views ----

int TScriptedBrowserView::ShowBrowserModal(TFDBBrowser& browser) {
  for (const TStep& step : script_) {
    // Checked before each step, so the steps after the one that closed the browser are not run.
    if (browser.ModalResult() != kBrowserNone) break;
    step(browser);
  }
  // A script that ends with the browser still open counts as cancelled; the browser's own result
  // is not changed.
  return browser.ModalResult() == kBrowserNone ? kBrowserCancelled : browser.ModalResult();
}

}  // namespace kv
