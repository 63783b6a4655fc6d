// The navigator's entry points: the table text made a folder and a table of the data module, the
// form configured, shown modally once and freed, and the chosen record handed back.
#include <utility>

#include "catalogue/dm/data_module.h"
#include "catalogue/navigator/db_browser.h"
#include "foundation/core/context.h"
#include "foundation/ports/engine.h"
#include "foundation/ports/shell.h"
#include "foundation/text/text_builders.h"
#include "output/ports/catalogue.h"
#include "platform/text/codepages.h"
#include "platform/text/string_table.h"
#include "walls/ports/catalogue.h"

namespace kv {
namespace {
namespace navigator_entry {

constexpr int kInitialisingText = 3010;
constexpr int kChosenText = 3012;
constexpr int kNothingChangedText = 3013;
constexpr std::int16_t kHelpKey = 315;
constexpr std::uint32_t kLargestRecordNumber = 0xFFFF;

// The resource text is ANSI and is turned into OEM here, so each caller in this file passes OEM
// text to ShowInfoText.
std::string InfoText(int id) { return platform::AnsiToOem(platform::ResourceString(id)); }

// Kept as state of the context, not as a global, so the installed maker belongs to the current
// context. While it is empty, Navigate ends as cancelled.
struct TMakerSlot {
  TDBBrowserViewMaker maker;
};

void TrimRight(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

// Reports a cancel through key code 27 and flag 1. The caller's recNo and key are not touched, so
// they still hold what was passed in.
void NothingChosen(std::int16_t& cancel, std::int16_t& keyCode) {
  keyCode = 27;
  cancel = 1;
  ShowInfoText(InfoText(kNothingChangedText));
}

// Every entry point: kind and its arguments set by configure.
void Navigate(int kind, std::string& table, int tableCapacity, std::uint16_t& recNo, std::string& key,
              int keyCapacity, std::int16_t& cancel, std::int16_t& keyCode, std::string_view pictureColumn,
              std::int16_t colourScheme, std::int16_t penNumber) {
  // The caller's own string is cut and trimmed, and a negative capacity means no limit. Cutting
  // comes first so that blanks left at the new end go too: with capacity 8, "PERA    .DBF" becomes
  // "PERA    " and then "PERA".
  if (tableCapacity >= 0 && table.size() > static_cast<std::size_t>(tableCapacity)) table.resize(tableCapacity);
  TrimRight(table);
  ShowInfoText(InfoText(kInitialisingText));
  TDM& dm = DataModule() != nullptr ? *DataModule() : CreateDataModule();
  // Works on a copy, so a long name found for a short one such as "KATALO~1.DBF" is used for
  // opening but is not handed back in table.
  std::string name = table;
  if (kind == kBrowserPlainKind && name.find('~') != std::string::npos) {
    bool found = false;
    const std::string longName = ResolveShortTableName(name, found);
    if (found) name = longName;
  }
  // The folder keeps its closing slash: "DATA/PERA.DBF" gives "DATA/" and "PERA.DBF". A bare name
  // gives an empty folder, and the module's current directory then stays as it is.
  const std::size_t slash = name.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);

  auto browser = std::make_unique<TFDBBrowser>(dm);
  browser->SetMode(kind, pictureColumn, colourScheme, penNumber);
  if (!folder.empty()) dm.ChangeDirectory(folder);
  // Status is tested first, so after a failed change of directory the table is not looked for in
  // the wrong folder.
  const bool opened = dm.Status == 0 && browser->OpenTable(file);
  if (!opened || dm.Status != 0) {
    browser.reset();
    NothingChosen(cancel, keyCode);
    return;
  }
  // Record number 0 means that no number is known, and the search goes by key. It matches the 0
  // written back below for large numbers.
  if (recNo != 0) {
    browser->GotoRecord(recNo);
  } else {
    browser->LocateKey(key);
  }
  // Made anew for each showing and freed after it, in every case.
  TDBBrowserViewMaker& maker = Ctx().State<TMakerSlot>().maker;
  // Starts as cancelled, so an empty maker slot or a maker that returns null ends like a cancel by
  // the user.
  int result = kBrowserCancelled;
  if (maker) {
    // The view lives only inside this block and is gone before the browser it was showing is
    // freed.
    std::unique_ptr<TDBBrowserView> view = maker();
    if (view) result = view->ShowBrowserModal(*browser);
  }
  if (result == kBrowserChosen) {
    key = browser->CurrentKey();
    if (keyCapacity >= 0 && key.size() > static_cast<std::size_t>(keyCapacity)) key.resize(keyCapacity);
    StatusPort().SetInfoIcon(kInfoIconInfo);
    std::string chosen = InfoText(kChosenText);
    const std::size_t at = chosen.find("%s");
    if (at != std::string::npos) chosen.replace(at, 2, key);
    ShowInfoText(chosen);
    // A record past 16 bits cannot be named by its number: 0 sends the caller to the key.
    const std::uint32_t current = browser->CurrentRecNo();
    // Record 65535 is returned as itself and 65536 as 0. A bare cast would turn 65537 into 1,
    // which names a different record.
    recNo = current <= kLargestRecordNumber ? static_cast<std::uint16_t>(current) : 0;
    keyCode = 13;
    cancel = 0;
  } else {
    NothingChosen(cancel, keyCode);
  }
  // The browser was built on the data module, so it is freed before the module closes the table.
  browser.reset();
  // A pen table is read straight from its file by the plot next: the module lets go of it.
  if (kind == kBrowserPenKind) dm.CloseTable();
}

class TCatalogueTableNavigator final : public TTableNavigatorPort {
 public:
  // The call is qualified with ::kv:: because this method's own name hides the free function.
  void NavigatePenTable(std::string& table, int tableCapacity, std::uint16_t& recNo, std::string& key,
                        int keyCapacity, std::int16_t& cancel, std::int16_t& keyCode, std::int16_t colourScheme,
                        std::int16_t penNumber) override {
    ::kv::NavigatePenTable(table, tableCapacity, recNo, key, keyCapacity, cancel, keyCode, colourScheme, penNumber);
  }
};

// The plain navigator on any table: the record chosen with Enter (key code 13) names its key.
class TCatalogueTableChooser final : public TTableChooserPort {
 public:
  // Works on copies of the path and the key, so the caller's key changes only when true is
  // returned. recNo starts at 0, which makes the browser begin at the given key.
  bool ChooseTableRecord(std::string_view table, std::string& key) override {
    std::string path(table);
    std::uint16_t recNo = 0;
    std::int16_t cancel = 0, keyCode = 0;
    std::string chosen = key;
    NavigateTable(path, 255, recNo, chosen, 255, cancel, keyCode);
    if (keyCode != 13) return false;
    key = chosen;
    return true;
  }
};

}  // namespace navigator_entry
}  // namespace

// The return value is 0 even after a cancel or a failed opening; the outcome is in cancel and
// keyCode.
int NavigateTable(std::string& table, int tableCapacity, std::uint16_t& recNo, std::string& key, int keyCapacity,
                  std::int16_t& cancel, std::int16_t& keyCode) {
  navigator_entry::Navigate(kBrowserPlainKind, table, tableCapacity, recNo, key, keyCapacity, cancel, keyCode, {}, 0,
                            -1);
  return 0;
}

int NavigatePictureTable(std::string& table, int tableCapacity, std::uint16_t& recNo, std::string& key,
                         int keyCapacity, std::int16_t& cancel, std::int16_t& keyCode, std::string_view pictureColumn) {
  navigator_entry::Navigate(kBrowserPictureKind, table, tableCapacity, recNo, key, keyCapacity, cancel, keyCode,
                            pictureColumn, 0, -1);
  return 0;
}

int NavigatePenTable(std::string& table, int tableCapacity, std::uint16_t& recNo, std::string& key, int keyCapacity,
                     std::int16_t& cancel, std::int16_t& keyCode, std::int16_t colourScheme, std::int16_t penNumber) {
  navigator_entry::Navigate(kBrowserPenKind, table, tableCapacity, recNo, key, keyCapacity, cancel, keyCode, {},
                            colourScheme, penNumber);
  return 0;
}

// The first key that is not the help key ends the loop, and it has been read and dropped by then.
void SkipHelpKeys() {
  while (BreakPort().ReadKey() == navigator_entry::kHelpKey) {
  }
}

// Hands back the maker that was installed before, so a caller can put it back later.
TDBBrowserViewMaker InstallDBBrowserForm(TDBBrowserViewMaker maker) {
  TDBBrowserViewMaker& slot = Ctx().State<navigator_entry::TMakerSlot>().maker;
  TDBBrowserViewMaker replaced = std::move(slot);
  slot = std::move(maker);
  return replaced;
}

// The ports are given plain addresses, so both objects are static and outlive this call. Calling
// again installs the same two objects.
void InstallNavigatorServices() {
  static navigator_entry::TCatalogueTableNavigator navigator;
  InstallPort<TTableNavigatorPort>(&navigator);
  static navigator_entry::TCatalogueTableChooser chooser;
  InstallPort<TTableChooserPort>(&chooser);
}

}  // namespace kv
