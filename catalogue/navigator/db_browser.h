#pragma once
// The database navigator TFDBBrowser: one dBase table of the data module browsed in a grid, its
// records inserted and edited on a page of edit boxes, deleted, sorted by a column, searched by
// typing, and another table chosen. Besides the plain kind, a picture kind shows the raster image
// of the current record and a pen-colour kind the colours of the current pen of a pen table.
//
// This is the navigator's state and what its clicks and keys do, headless; a view (the Qt form, or
// a scripted twin in the tests) shows it modally and forwards input. Panel and caption texts are
// ANSI (the string table's), field texts OEM.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/pipeline/palette.h"

namespace kv {

class TDM;

inline constexpr int kBrowserPenKind = 0;
inline constexpr int kBrowserPictureKind = 1;
inline constexpr int kBrowserPlainKind = 2;
inline constexpr std::int16_t kBrowserMaxPen = 225;
inline constexpr std::int16_t kBrowserPatchEntry = 226;  // the palette entry the record's colour is shown through

// Modal results.
inline constexpr int kBrowserNone = 0;
inline constexpr int kBrowserChosen = 1;
inline constexpr int kBrowserCancelled = 2;
inline constexpr int kBrowserAborted = 3;

// Data-set states, shown by name in panel 1.
enum TBrowserState : int { kDsInactive = 0, kDsBrowse, kDsEdit, kDsInsert, kDsSetKey, kDsCalcFields };

enum class TBrowserPage { Browse, Edit };

// Keys the form forwards (virtual key codes) and their shift state.
inline constexpr int kVkBack = 0x08;
inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkEnd = 0x23;
inline constexpr int kVkHome = 0x24;
inline constexpr int kVkUp = 0x26;
inline constexpr int kVkDown = 0x28;
inline constexpr int kVkInsert = 0x2D;
struct TBrowserShift {
  bool alt = false, ctrl = false, shift = false;
};

// The palette as the pen-colour kind reads and sets it (the graphics device's; a seam for tests).
class TBrowserPalette {
 public:
  virtual ~TBrowserPalette() = default;
  virtual TRgb Query(int index) = 0;
  virtual void Set(int index, TRgb rgb) = 0;
};
TBrowserPalette& DevicePalette();

// A colour patch (Shape1, Shape2): the palette entry it shows and its colour.
struct TBrowserPatch {
  bool visible = false;
  int entry = 0;
  TRgb rgb;
};

class TFDBBrowser {
 public:
  explicit TFDBBrowser(TDM& dm, TBrowserPalette& palette = DevicePalette());
  ~TFDBBrowser();
  TFDBBrowser(const TFDBBrowser&) = delete;
  TFDBBrowser& operator=(const TFDBBrowser&) = delete;

  // ---- Configuration by the entry points ----
  void SetMode(int kind, std::string_view pictureField = {}, std::int16_t colourScheme = 0,
               std::int16_t penNumber = -1);
  // Opens a table of the data module's folder; a failure shows its box and sets modal result 3.
  bool OpenTable(std::string_view name);
  // Finds the key in the first column without regard to case; an information box when it is not there.
  bool LocateKey(std::string_view key);
  bool GotoRecord(std::uint32_t recNo);

  // ---- The grid ----
  bool TableOpen() const;
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ColumnCount() const;
  std::string ColumnTitle(int column) const;
  std::string CellText(int row, int column) const;  // OEM
  int CurrentRow() const { return currentRow_; }
  void SetCurrentRow(int row);  // a scroll: the picture or colours follow
  std::uint32_t CurrentRecNo() const;
  std::string CurrentKey() const;  // the first column's text of the current record
  int SelectedColumn() const { return selectedColumn_; }
  void SetSelectedColumn(int column) { selectedColumn_ = column; }
  int SortColumn() const { return sortColumn_; }
  bool ShowsDeleted() const { return showDeleted_; }

  // ---- The edit page: one label and box per field ----
  struct TEditField {
    std::string label;  // the field name and ":"
    std::string text;   // OEM
    int maxLength = 0;  // 0 none
  };
  std::vector<TEditField>& EditFields() { return editFields_; }
  int FocusedEdit() const { return focusedEdit_; }
  void SetFocusedEdit(int i) { focusedEdit_ = i; }

  // ---- Input ----
  void InsertClicked();
  void EditClicked();
  void DeleteClicked();
  void OpenClicked();
  void OkClicked();
  void CancelClicked();
  void GridDoubleClicked();
  void ColumnTitleClicked(int column);
  void KeyDown(int key, TBrowserShift shift);
  // A typed character; numpadDecimal while the keypad's decimal key is held.
  void KeyPress(char c, bool numpadDecimal = false);
  void TimerTick();
  void Activated();

  // ---- What the form shows ----
  TBrowserPage Page() const { return page_; }
  TBrowserState State() const { return state_; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  const std::string& Caption() const { return caption_; }
  const std::array<std::string, 3>& Panels() const { return panels_; }
  bool InsertEnabled() const { return state_ == kDsBrowse; }
  bool EditEnabled() const { return state_ == kDsBrowse; }
  bool DeleteEnabled() const { return state_ == kDsBrowse; }
  bool OpenEnabled() const { return state_ == kDsBrowse || state_ == kDsInactive; }
  bool OpenVisible() const { return openVisible_; }
  int Kind() const { return kind_; }
  std::int16_t PenNumber() const { return penNumber_; }
  const std::string& SearchText() const { return searchText_; }
  bool TypedRecently() const { return typedRecently_; }
  // Pen-colour kind.
  const TBrowserPatch& Shape1() const { return shape1_; }
  const TBrowserPatch& Shape2() const { return shape2_; }
  const std::string& ColourName() const { return colourName_; }  // LFarbName
  const std::string& ColumnName() const { return columnName_; }  // LColumn
  bool PenLabelsVisible() const { return kind_ == kBrowserPenKind; }
  // Picture kind.
  bool PicturePanelVisible() const { return kind_ == kBrowserPictureKind; }
  bool PictureShown() const { return pictureShown_; }
  const std::string& LastPicture() const { return lastPicture_; }
  const std::string& MaterialText() const { return material_; }
  const std::string& FileSizeText() const { return fileSize_; }
  const std::string& FileDateText() const { return fileDate_; }
  const std::string& FileTimeText() const { return fileTime_; }
  // Called by the view whenever what it shows may have changed.
  std::function<void()> onChanged;

  void ShowPenColour(bool force);
  void ShowPicture();

 private:
  void TableOpening();
  void TableOpened();
  void BuildEditPage();
  void FillRows();
  void SortBy(int column);
  void Changed();
  void SetState(TBrowserState state);
  void AfterScroll();
  void ShowGrid();
  std::vector<std::string> RecordTexts(std::uint32_t recNo) const;
  bool PostRecord();
  void LocatePrefix();

  TDM& dm_;
  TBrowserPalette& palette_;
  int kind_ = kBrowserPlainKind;
  std::int16_t colourScheme_ = 0;
  std::int16_t penNumber_ = -1;
  std::string pictureField_;
  std::string lastPicture_;
  std::vector<std::string> recordCopy_;
  std::string searchText_;
  bool typedRecently_ = false;
  std::vector<std::uint32_t> rows_;
  int currentRow_ = -1;
  int selectedColumn_ = 0;
  int sortColumn_ = 0;
  bool showDeleted_ = false;
  std::vector<TEditField> editFields_;
  int focusedEdit_ = 0;
  TBrowserPage page_ = TBrowserPage::Browse;
  TBrowserState state_ = kDsInactive;
  int modalResult_ = kBrowserNone;
  std::string caption_;
  std::array<std::string, 3> panels_;
  bool openVisible_ = true;
  TBrowserPatch shape1_, shape2_;
  std::string colourName_, columnName_;
  bool pictureShown_ = false;
  std::string material_, fileSize_, fileDate_, fileTime_;
};

// ---- Showing it ----
class TDBBrowserView {
 public:
  virtual ~TDBBrowserView() = default;
  // Shows the navigator modally; returns its modal result.
  virtual int ShowBrowserModal(TFDBBrowser& browser) = 0;
};
using TDBBrowserViewMaker = std::function<std::unique_ptr<TDBBrowserView>()>;
// Installs the maker of the navigator's view; answers the one replaced. Without one the navigator
// is cancelled at once (modal result 2).
TDBBrowserViewMaker InstallDBBrowserForm(TDBBrowserViewMaker maker);

// The headless twin: plays a script of steps on the navigator, then answers its modal result (2
// when the script set none).
class TScriptedBrowserView final : public TDBBrowserView {
 public:
  using TStep = std::function<void(TFDBBrowser&)>;
  explicit TScriptedBrowserView(std::vector<TStep> script) : script_(std::move(script)) {}
  int ShowBrowserModal(TFDBBrowser& browser) override;

 private:
  std::vector<TStep> script_;
};

// ---- Entry points (each answers 0) ----
// table and key are OEM texts cut to their capacities; recNo in and out (0: locate the key; a
// record beyond 16 bits goes back as 0 with its key); keyCode 13 with cancel 0 chosen, 27 with
// cancel 1 nothing chosen.
int NavigateTable(std::string& table, int tableCapacity, std::uint16_t& recNo, std::string& key, int keyCapacity,
                  std::int16_t& cancel, std::int16_t& keyCode);
int NavigatePictureTable(std::string& table, int tableCapacity, std::uint16_t& recNo, std::string& key,
                         int keyCapacity, std::int16_t& cancel, std::int16_t& keyCode, std::string_view pictureColumn);
int NavigatePenTable(std::string& table, int tableCapacity, std::uint16_t& recNo, std::string& key, int keyCapacity,
                     std::int16_t& cancel, std::int16_t& keyCode, std::int16_t colourScheme, std::int16_t penNumber);
// Reads program key codes until one that is not F1 arrives.
void SkipHelpKeys();

// Installs the navigator for the lower subsystems that reach it through their ports.
void InstallNavigatorServices();

}  // namespace kv
