/*
 * Holds the state and rules of choosing a wall, window, door or jamb from the catalogue, apart
 * from any window toolkit. The tree's callbacks lead to NodeChanged, ItemChanged and
 * ShowPreviewFile, which update actions, header, hint and preview and then tell the view through
 * OnStateChanged; the view sends its commands back through Run. ExecuteBrowser opens whatever view
 * was installed in the context. The constructors of the concrete kinds must start Create, since it
 * calls their overrides, and a preview device can be attached only after that. The display list
 * mode and the current graphics device are shared with the program and put back at the end.
 */
#include "catalogue/browser/btl_browser.h"

#include <cctype>
#include <exception>
#include <filesystem>

#include "catalogue/items/catalogue_table.h"
#include "catalogue/lists/catalogue_links.h"
#include "catalogue/lists/categories.h"
#include "catalogue/ports/links.h"
#include "catalogue/symbol_preview/component_symbol.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/palette.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "platform/pictures/bmp_file.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/message_box.h"

namespace kv {
namespace {
namespace btl_browser {

constexpr char kCaptionFormat[] = "Výběr stavebního prvku - [%s]";
constexpr char kInitErrorFormat[] = "Při inicializaci editoru stavebních elementů se vyskytla následující chyba:\r\n";
constexpr char kNoSymbolText[] = "Pro toto zobrazení není k dispozici žádný symbol.";
constexpr char kSymbol3DEntry[] = "3D symbol";
constexpr int kEscape = 27;

// The format must contain "%s", since replace throws for a position that was not found. The word
// "Okno" gives "Výběr stavebního prvku - [Okno]".
std::string Caption(std::string_view title) {
  std::string caption = kCaptionFormat;
  caption.replace(caption.find("%s"), 2, title);
  return caption;
}

// Compares byte by byte. The cast to unsigned char is needed because toupper is undefined for
// negative values, which bytes above 127 have where char is signed.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Raises single bytes, so ShowPreviewFile applies it to the OEM name before converting to UTF-8,
// where one letter may take several bytes.
std::string UpperText(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Returns the extension with its dot, or nothing when the last dot belongs to a folder:
// "lib/okno.O2C" gives ".O2C", "v1.2/okno" gives an empty string. Both kinds of slash count.
std::string Extension(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  const std::size_t slash = name.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return std::string(name.substr(dot));
}

// Inserts the value as it is in place of the first "%s", so a per cent sign within an item's name
// stays plain text.
std::string FormatQuoted(const char* format, std::string_view value) {
  std::string text = format;
  text.replace(text.find("%s"), 2, value);
  return text;
}

// Kept in the context's state, so an installed view maker belongs to that context. It is empty
// until InstallCatalogueBrowserView fills it.
struct TBrowserViewSlot {
  TBtlBrowserViewMaker maker;
};

// The preview of a browser whose device is attached: the item's symbol file drawn on it.
class TBtlSymbolPreview final : public TBtlPreview {
 public:
  explicit TBtlSymbolPreview(TGdtDevice* device) { symbol_.SetPreviewControl(device); }
  void SetFile(const std::string& fileName) override {
    // The pane was cleared for an item without a symbol: the file the symbol still holds is drawn
    // again, where its own check would see nothing new.
    const std::size_t loads = static_cast<std::size_t>(symbol_.LoadCount());
    symbol_.SetFile(fileName);
    if (static_cast<std::size_t>(symbol_.LoadCount()) == loads) symbol_.Show();
  }
  void Show() override { symbol_.Show(); }
  void Reload() override { symbol_.Reload(); }

 private:
  TSymbol symbol_;
};

}  // namespace btl_browser
}  // namespace

// ---- TCommonBtlBrowser ----

TCommonBtlBrowser::TCommonBtlBrowser(int kind, std::string_view titleWord, std::string_view section)
    : kind_(kind), caption_(btl_browser::Caption(titleWord)), section_(section) {
  // Run checks enabled_ alone, so hiding an action does not block it. The jamb browsers make the
  // relation action visible again in their constructor.
  visible_.fill(true);
  visible_[ARemoveRelation] = false;
  // Cancel has to be enabled from the start: ExecuteBrowser ends a browser without a view through
  // Run(ACancel), and Run refuses disabled actions.
  enabled_[ACancel] = true;
  // No help viewer exists here: the help action stays off.
  enabled_[AHelp] = false;
  // Default message boxes, which a caller may replace. Their texts arrive in ANSI, as ErrorBox and
  // DeleteSelected convert from UTF-8 before the call.
  OnErrorBox = [](const std::string& ansi) {
    MessageBoxPort().ShowMessageBox(ansi, "", platform::kMbOk | platform::kMbIconError);
  };
  OnConfirm = [](const std::string& ansi) {
    return MessageBoxPort().ShowMessageBox(ansi, "", platform::kMbYesNo | platform::kMbIconQuestion) ==
           platform::kIdYes;
  };
}

// Builds the tree, then the detail list and the properties frame. It calls virtual methods, so it
// must run from the body of the concrete kind's constructor; from a base constructor the derived
// overrides would not be reached.
void TCommonBtlBrowser::Create() {
  try {
    tree_ = CreateTreeView();
    tree_->LoadItems();
    // The tree may report a failed load as text instead of throwing. Throwing here sends both
    // cases through the same handler.
    if (!tree_->FErrorText.empty()) throw std::runtime_error(tree_->FErrorText);
    // The handlers are attached after loading, so nothing that happens while the items load
    // reaches the browser. Each one updates the state first and calls StateChanged last, so the
    // view draws finished values.
    tree_->OnError = [this](TCommonBtlTreeView&) {
      TreeError();
      StateChanged();
    };
    tree_->OnPreviewFile = [this](TCommonBtlTreeView&, const std::string& f) {
      ShowPreviewFile(f);
      StateChanged();
    };
    tree_->OnNodeChanged = [this](TCommonBtlTreeView&, TBtlTreeNode* n) {
      NodeChanged(n);
      StateChanged();
    };
    tree_->OnItemChanged = [this](TCommonBtlTreeView&, TCommonBtlItem* i) {
      ItemChanged(i);
      StateChanged();
    };
    tree_->OnEditImage = [this](TCommonBtlTreeView&) {
      if (OnPickIconFile) {
        const std::string file = OnPickIconFile();
        // An empty name means no file was picked, and the category keeps its icon.
        if (!file.empty()) AssignCategoryIcon(file);
      }
    };
  } catch (const std::exception& e) {
    // A null tree marks the failed browser, and the other methods test for it. InitError keeps the
    // text for the caller after the box is closed.
    tree_.reset();
    InitError = std::string(btl_browser::kInitErrorFormat) + e.what();
    ErrorBox(InitError);
    return;
  }
  FillDetailLevels();
  CreatePropertiesFrame();
  // Taken after all steps that can fail, and marked as taken, so that the destructor restores the
  // mode exactly when it was changed.
  savedDisplayList_ = Sys().displayListMode;
  Sys().displayListMode = 0;
  displayListSaved_ = true;
}

TCommonBtlBrowser::~TCommonBtlBrowser() {
  // The symbol goes first: it puts back the drawing's current layer and drops its copy.
  if (FSymbol == ownedSymbol_.get()) FSymbol = nullptr;
  ownedSymbol_.reset();
  tree_.reset();
  // Only what was taken is put back: a browser whose tree failed never turned the list off.
  if (displayListSaved_) Sys().displayListMode = savedDisplayList_;
  if (previewDevice_ != nullptr) SetCurrentGraphicsDevice(savedDevice_);
  DeviceRealizePalette();
  // Puts an Escape character into the current event layer's gate when the browser ends, whatever
  // the result was. There may be no layer or no gate, so both are checked.
  if (TEventLayer* layer = EventLayer(); layer != nullptr && layer->gate != nullptr) {
    layer->gate->PushChar(btl_browser::kEscape);
  }
}

// Makes the device current for the browser's lifetime or until DetachPreviewDevice. Without a
// tree, with a null device, or with one already attached it does nothing; a second attach would
// otherwise overwrite savedDevice_ with the preview itself.
void TCommonBtlBrowser::AttachPreviewDevice(TGdtDevice* device) {
  if (tree_ == nullptr || device == nullptr || previewDevice_ != nullptr) return;
  previewDevice_ = device;
  savedDevice_ = SetCurrentGraphicsDevice(device);
  // The preview draws in the program's colours.
  const TColourPalette& palette = ColourPalette();
  for (int i = 0; i < kPaletteSize; ++i) {
    const TRgb& c = palette.entries[static_cast<std::size_t>(i)];
    device->SetPaletteRGB(static_cast<std::int16_t>(i), c.red, c.green, c.blue);
  }
  device->RealizePalette();
  ClearPreview();
  // A preview supplied beforehand stays in use; one is created and owned here only when there is
  // none.
  if (FSymbol == nullptr) {
    ownedSymbol_ = std::make_unique<btl_browser::TBtlSymbolPreview>(device);
    FSymbol = ownedSymbol_.get();
  }
  // An item chosen before the device came (the caller's preselection) shows now.
  if (!FPreviewFile.empty()) FSymbol->SetFile(CatalogueSystemPath(FPreviewFile));
}

// Must be called before the attached device is destroyed. The null device afterwards makes a
// second call harmless and keeps the destructor from restoring the saved device again.
void TCommonBtlBrowser::DetachPreviewDevice() {
  if (previewDevice_ == nullptr) return;
  // Nothing draws on a device about to close.
  if (FSymbol == ownedSymbol_.get()) FSymbol = nullptr;
  ownedSymbol_.reset();
  SetCurrentGraphicsDevice(savedDevice_);
  previewDevice_ = nullptr;
}

void TCommonBtlBrowser::StateChanged() {
  if (OnStateChanged) OnStateChanged();
}

void TCommonBtlBrowser::ErrorBox(const std::string& utf8Text) {
  if (OnErrorBox) OnErrorBox(platform::Utf8ToAnsi(utf8Text));
}

// The id is stored before the tree is asked, so it is kept even without a tree. When the selection
// does change, NodeChanged replaces it with the id of the node reached or clears it.
void TCommonBtlBrowser::SelectItemByName(std::string_view id) {
  FSelectedId = std::string(id);
  if (tree_ == nullptr) return;
  try {
    tree_->SelectItemByName(id);
  } catch (const std::exception& e) {
    ErrorBox(e.what());
  }
}

// Fills three lists in step: entry i of the combo, the menu and FDetailLevels mean the same level.
// With the 3D symbol offered, index 0 stands for level -1 and index 1 for level 0; without it,
// index 0 is level 0.
void TCommonBtlBrowser::FillDetailLevels() {
  const TCommonDetails* details = tree_ ? tree_->Details() : nullptr;
  if (details == nullptr) return;
  if (OffersSymbol3D()) {
    PreviewMenu.push_back({btl_browser::kSymbol3DEntry, -1, true});
    DetailComboItems.push_back(btl_browser::kSymbol3DEntry);
    FDetailLevels.push_back(-1);
  }
  for (int i = 0; i < details->Count(); ++i) {
    const std::string name = platform::OemToUtf8((*details)[i].Name);
    PreviewMenu.push_back({name, i, false});
    DetailComboItems.push_back(name);
    FDetailLevels.push_back(i);
  }
  if (!DetailComboItems.empty()) DetailComboIndex = 0;
}

// Passes FDetailLevel to the tree and brings the menu's check mark and the combo's index into line
// with it, whichever of the two the change came from. A level not in the list leaves the combo's
// index as it was.
void TCommonBtlBrowser::ApplyDetailLevel() {
  if (tree_ == nullptr) return;
  tree_->SetDetailLevel(FDetailLevel);
  for (TBtlPreviewEntry& entry : PreviewMenu) entry.checked = entry.tag == FDetailLevel;
  for (std::size_t i = 0; i < FDetailLevels.size(); ++i) {
    if (FDetailLevels[i] == FDetailLevel) DetailComboIndex = static_cast<int>(i);
  }
}

// Takes a position in the combo and translates it to a level. A position outside the list, such as
// the -1 of an empty combo, is ignored.
void TCommonBtlBrowser::DetailComboChanged(int index) {
  if (index < 0 || index >= static_cast<int>(FDetailLevels.size())) return;
  FDetailLevel = FDetailLevels[static_cast<std::size_t>(index)];
  ApplyDetailLevel();
}

// The tag is the level itself, -1 for the 3D symbol, so it is not looked up as the combo's index
// is.
void TCommonBtlBrowser::PreviewMenuClick(int tag) {
  FDetailLevel = tag;
  ApplyDetailLevel();
}

void TCommonBtlBrowser::ClearPreview() {
  if (previewDevice_ == nullptr) return;
  // The whole pane in colour 0; the device clips to its window.
  previewDevice_->ResetClipRect();
  previewDevice_->FillRect(0, 0, 4095, 4095, 0);
}

// Clears the pane first and then takes one of three ways: a missing file leaves it empty with a
// message, a new name is loaded, and the name already shown is just drawn again. Names are
// compared without regard to case.
void TCommonBtlBrowser::ShowPreviewFile(const std::string& fileName) {
  ClearPreview();
  std::error_code error;
  if (fileName.empty() || !std::filesystem::exists(CatalogueSystemPath(fileName), error)) {
    // Forgetting the name makes the same file count as new when its item is selected again, so its
    // name returns to the status line.
    FPreviewFile.clear();
    StatusText = btl_browser::kNoSymbolText;
  } else if (!btl_browser::SameNoCase(fileName, FPreviewFile)) {
    FPreviewFile = fileName;
    ++PreviewLoads;
    // Without a device the name is still remembered, and AttachPreviewDevice loads it later.
    if (FSymbol != nullptr && previewDevice_ != nullptr) FSymbol->SetFile(CatalogueSystemPath(fileName));
    StatusText = platform::OemToUtf8(btl_browser::UpperText(fileName));
  } else if (FSymbol != nullptr && previewDevice_ != nullptr) {
    FSymbol->Show();
  }
}

// Passes the current name back in, so an existing file is redrawn by Show without another load.
void TCommonBtlBrowser::PreviewResize() {
  if (previewDevice_ != nullptr) ShowPreviewFile(FPreviewFile);
}

// Sets the actions, popup menu, header and selection to suit the node. Null is ignored and leaves
// the previous state. There are three cases: an item, a category, and any other node, under which
// a new category may still be created.
void TCommonBtlBrowser::NodeChanged(TBtlTreeNode* node) {
  if (node == nullptr) return;
  const auto set = [this](std::initializer_list<TBtlAction> actions, bool on) {
    for (TBtlAction a : actions) enabled_[a] = on;
  };
  if (node->StateIndex == kBtlNodeItem) {
    TreePopup = TBtlPopup::kItems;
    // For an item the header shows its category, that is the parent's text and icon; an item
    // without a parent stands for itself.
    const TBtlTreeNode* header = node->Parent != nullptr ? node->Parent : node;
    HeaderText = header->Text;
    HeaderImage = header->ImageIndex;
    set({ANewCat, AEditCat, ADelCat, AEditImage, ARemoveRelation}, false);
    TCommonBtlItem* item = node->Item();
    const bool selectable = item != nullptr && item->IsSelectable();
    set({AOk, ANewItem, AEditItem}, selectable);
    // Overrides the switch-off above: the relation can be removed only on a selectable item whose
    // node has image 1.
    enabled_[ARemoveRelation] = selectable && node->ImageIndex == 1;
    enabled_[ADelItem] = true;
    MHintEnabled = FrameEnabled = PreviewDetailEnabled = selectable;
    // FSelectedItem and FSelectedId change together, so an item that may not be chosen leaves
    // neither behind from the previous node.
    if (selectable) {
      FSelectedItem = item;
      FSelectedId = item->ID;
    } else {
      FSelectedItem = nullptr;
      FSelectedId.clear();
    }
    ShowItem(FSelectedItem);
    return;
  }
  FSelectedItem = nullptr;
  FSelectedId.clear();
  TreePopup = TBtlPopup::kCategory;
  ShowItem(nullptr);
  HeaderText = node->Text;
  HeaderImage = node->ImageIndex;
  set({AOk, ANewItem, AEditItem, ADelItem, ARemoveRelation}, false);
  PreviewDetailEnabled = FrameEnabled = false;
  if (node->StateIndex == kBtlNodeCategory) {
    const bool category = node->Category() != nullptr;
    set({ANewCat, AEditCat, AEditImage}, category);
    MHintEnabled = category;
    // Only an empty category can be deleted; its children have to go first.
    enabled_[ADelCat] = category && !node->HasChildren();
  } else {
    MHintEnabled = false;
    enabled_[ANewCat] = true;
    set({AEditCat, ADelCat, AEditImage}, false);
  }
}

// Null empties the hint and takes the item away from the frame. ShowValues needs an item, so it is
// skipped then. The kinds override this method to turn an item of a foreign type into null.
void TCommonBtlBrowser::ShowItem(TCommonBtlItem* item) {
  MHint.clear();
  if (item != nullptr) MHint = item->Hint;
  if (frame_ != nullptr) {
    frame_->SetItem(item);
    if (item != nullptr) frame_->ShowValues();
  }
}

void TCommonBtlBrowser::ItemChanged(TCommonBtlItem* item) {
  ShowItem(item);
  // An edit may have renamed the item, so the selected node takes the new name along.
  if (tree_ != nullptr && tree_->Selected() != nullptr && item != nullptr) tree_->Selected()->Text = item->Name;
}

void TCommonBtlBrowser::TreeError() {
  if (tree_ == nullptr) return;
  StatusText = platform::OemToUtf8(tree_->FErrorText);
  ErrorBox(StatusText);
}

// Stores the text in whatever the selected node holds, an item or a category. A node without data
// keeps nothing, and a failed write is reported while MHint keeps the typed text.
void TCommonBtlBrowser::MemoHintExit(const std::string& text) {
  MHint = text;
  const TBtlTreeNode* node = tree_ != nullptr ? tree_->Selected() : nullptr;
  if (node == nullptr || node->Data == nullptr) return;
  try {
    if (TCommonBtlItem* item = node->Item()) item->SetHint(text);
    if (TCategoryItem* category = node->Category()) category->SetHint(text);
  } catch (const std::exception& e) {
    ErrorBox(e.what());
  }
}

bool TCommonBtlBrowser::ChooseItem() { return Run(AOk); }

// Hides the view while the editor is open. Exceptions are caught before the last step, so the view
// comes back after a failed edit too.
void TCommonBtlBrowser::RunItemEditor(bool newItem) {
  if (newItem) {
    BeforeNewItem();
  } else {
    BeforeEditItem();
  }
  if (OnVisible) OnVisible(false);
  try {
    if (newItem) {
      tree_->New();
    } else {
      tree_->Edit();
    }
    ClearPreview();
    // The editor may have changed the symbol file under the same name, which SetFile could take
    // for nothing new; Reload reads it again.
    if (FSymbol != nullptr && previewDevice_ != nullptr) FSymbol->Reload();
  } catch (const std::exception& e) {
    StatusText = e.what();
    ErrorBox(e.what());
  }
  if (OnVisible) OnVisible(true);
}

// Asks first, naming the category from the header or the item from the tree's current item, with
// the selected node's text as a fallback. Without an OnConfirm handler the deletion goes ahead at
// once.
void TCommonBtlBrowser::DeleteSelected(bool category) {
  std::string name;
  if (category) {
    name = HeaderText;
  } else if (tree_->FCurrentItem != nullptr) {
    name = tree_->FCurrentItem->Name;
  } else if (tree_->Selected() != nullptr) {
    name = tree_->Selected()->Text;
  }
  const std::string question =
      btl_browser::FormatQuoted(category ? "Přejete si kategorii \"%s\" vymazat?" : "Přejete si stavební element \"%s\" vymazat?",
                                platform::OemToUtf8(name));
  if (OnConfirm && !OnConfirm(platform::Utf8ToAnsi(question))) return;
  try {
    tree_->Delete();
  } catch (const std::exception& e) {
    ErrorBox(e.what());
  }
}

// Single entry for all commands. False means the action is unknown or disabled; true means it was
// accepted, even if it failed and showed an error or was declined by the user.
bool TCommonBtlBrowser::Run(TBtlAction action) {
  if (action < 0 || action >= kBtlActionCount || !enabled_[action]) return false;
  const bool hasTree = tree_ != nullptr;
  switch (action) {
    case AOk:
      // BeforeClose runs before the result is set, because the jamb browsers save their relation
      // there while the tree still has its selection.
      BeforeClose(kBtlResultChosen);
      ModalResult = kBtlResultChosen;
      break;
    case ACancel:
      BeforeClose(kBtlResultCancelled);
      ModalResult = kBtlResultCancelled;
      break;
    case ANewItem:
      if (hasTree) RunItemEditor(true);
      break;
    case AEditItem:
      if (hasTree) RunItemEditor(false);
      break;
    case ANewCat:
      if (!hasTree) break;
      try {
        tree_->New();
      } catch (const std::exception& e) {
        ErrorBox(e.what());
      }
      break;
    case AEditCat:
      if (!hasTree) break;
      // The mode tells the tree that a category is meant. The renaming itself takes place in the
      // view, which opens the node's text for editing.
      tree_->FMode = kBtlModeCategory;
      if (OnEditSelectedNode) OnEditSelectedNode();
      break;
    case ADelItem:
    case ADelCat:
      if (hasTree) DeleteSelected(action == ADelCat);
      break;
    case AEditImage:
      if (!hasTree) break;
      tree_->FMode = kBtlModeCategoryIcon;
      try {
        tree_->Edit();
      } catch (const std::exception& e) {
        ErrorBox(e.what());
      }
      break;
    case ARemoveRelation:
      // The action means something for jamb browsers alone; for another kind the cast gives null
      // and nothing happens.
      if (auto* jamb = dynamic_cast<TJambBrowserBase*>(this)) jamb->RemoveRelationExecute();
      break;
    default:
      break;
  }
  return true;
}

// Errors from reading, composing or storing the picture all end in one message box.
void TCommonBtlBrowser::AssignCategoryIcon(const std::string& bmpFile) {
  if (tree_ == nullptr) return;
  try {
    platform::TBmpImage loaded;
    if (!platform::ReadBmpFile(bmpFile, loaded)) throw std::runtime_error("Obrázek nelze přečíst.");
    tree_->SetCategoryImage(ComposeCategoryIcon(loaded, TreeBackground));
  } catch (const std::exception& e) {
    ErrorBox(e.what());
  }
}

platform::TBmpImage TCommonBtlBrowser::ComposeCategoryIcon(const platform::TBmpImage& loaded,
                                                         const std::array<std::uint8_t, 3>& background) {
  platform::TBmpImage icon = CategoryIconSized(loaded);
  // Takes the first pixel of the sixteenth stored row as the clear colour, index 240 in an icon 16
  // pixels wide. The sized icon must therefore have at least 16 rows.
  const std::uint8_t corner = icon.pixels[static_cast<std::size_t>(15 * icon.width)];
  // An index beyond the palette has no colour to replace, so the icon is returned unchanged.
  if (corner >= icon.palette.size()) return icon;
  const std::array<std::uint8_t, 3> clear = icon.palette[corner];
  // Every entry of the corner's colour shows the background, so no pixel of that colour stays.
  for (std::array<std::uint8_t, 3>& entry : icon.palette) {
    if (entry == clear) entry = background;
  }
  return icon;
}

bool TCommonBtlBrowser::IsObjectFile(std::string_view name) {
  const std::string ext = btl_browser::Extension(name);
  return btl_browser::SameNoCase(ext, ".o2c") || btl_browser::SameNoCase(ext, ".ovo");
}

// Works out where a dropped object file belongs: beside the selected item's 3D symbol, under that
// symbol's name with the dropped file's extension. With PATHSYMBOL "/data/sym/", Symbol3D
// "SYM\OKNO" and "model.O2C" the joined path is "/data/sym/OKNO.O2C", which CatalogueSystemPath
// then converts. An empty result means the drop is not accepted: no tree, another file type, no
// item or symbol, or no configured folder.
std::string TCommonBtlBrowser::DropTargetName(std::string_view droppedName) const {
  if (tree_ == nullptr || !IsObjectFile(droppedName)) return {};
  const TBtlTreeNode* node = tree_->Selected();
  const TCommonBtlItem* item = node != nullptr ? node->Item() : nullptr;
  if (item == nullptr || item->Symbol3D.empty()) return {};
  // The item's path starts with its symbol folder's four characters ("SYM\"); the rest lies under
  // the configured symbol folder.
  std::string relative = item->Symbol3D.size() > 4 ? item->Symbol3D.substr(4) : std::string();
  if (relative.empty()) return {};
  std::string folder = ReadConfigPath("PATHSYMBOL");
  if (folder.empty()) return {};
  // Adds a separator only when the configured path lacks one, so both ways of writing it give the
  // same target.
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return CatalogueSystemPath(folder + relative + btl_browser::Extension(droppedName));
}

// Uses the first file of a drop and ignores the rest, since one item has one symbol. The preview
// is drawn again only after a copy that returned 0.
void TCommonBtlBrowser::FilesDropped(const std::vector<std::string>& files) {
  if (tree_ == nullptr || files.empty()) return;
  const std::string target = DropTargetName(files.front());
  if (target.empty()) return;
  if (CopyFileByHandles(files.front(), target, true) == 0 && FSymbol != nullptr && previewDevice_ != nullptr) {
    FSymbol->Show();
  }
}

void TCommonBtlBrowser::UrlDropped(const std::string& url) {
  if (tree_ == nullptr) return;
  const std::string target = DropTargetName(url);
  if (target.empty()) return;
  // The fetch ends on the main thread, perhaps after the browser has gone.
  const std::weak_ptr<char> alive = alive_;
  // The callback holds a weak pointer and tests it before touching any member. The symbol and
  // device are checked again as well, because the preview may have been detached while the fetch
  // was running.
  DownloadPort().StartDownload(url, target, [this, alive] {
    if (alive.expired()) return;
    if (FSymbol != nullptr && previewDevice_ != nullptr) FSymbol->Show();
  });
}

// ---- The kinds ----

TWindowBrowser::TWindowBrowser() : TWindowBrowser(kBrowserWindow, "Okno", "WindowBrowser") { Create(); }

// Does not call Create, so that the door browser can build on it: TDoorBrowser calls Create in its
// own body, where its own tree and frame are the ones made.
TWindowBrowser::TWindowBrowser(int kind, std::string_view title, std::string_view section)
    : TCommonBtlBrowser(kind, title, section) {}

std::unique_ptr<TCommonBtlTreeView> TWindowBrowser::CreateTreeView() { return std::make_unique<TWindowTreeView>(); }
void TWindowBrowser::CreatePropertiesFrame() { frame_ = std::make_unique<TFrameWinBtlProps>(); }

// The frame made for this kind is given window items only; anything else is shown as no item.
void TWindowBrowser::ShowItem(TCommonBtlItem* item) {
  TCommonBtlBrowser::ShowItem(item != nullptr && dynamic_cast<TWindowItem*>(item) != nullptr ? item : nullptr);
}

// Goes back to the first detail entry before the editor opens, which is the 3D symbol where that
// is offered.
void TWindowBrowser::BeforeEditItem() { DetailComboChanged(0); }

TDoorBrowser::TDoorBrowser() : TWindowBrowser(kBrowserDoor, "Dveře", "DoorBrowser") { Create(); }
std::unique_ptr<TCommonBtlTreeView> TDoorBrowser::CreateTreeView() { return std::make_unique<TDoorTreeView>(); }
void TDoorBrowser::CreatePropertiesFrame() { frame_ = std::make_unique<TFrameDoorBtlProps>(); }

// Create only fills the list of levels; level 0 is then set and passed to the tree. After a failed
// Create there is no tree and ApplyDetailLevel returns at once.
TWallBrowser::TWallBrowser() : TCommonBtlBrowser(kBrowserWall, "Stěny", "WallBrowser") {
  Create();
  FDetailLevel = 0;
  ApplyDetailLevel();
}

std::unique_ptr<TCommonBtlTreeView> TWallBrowser::CreateTreeView() { return std::make_unique<TWallTreeView>(); }
void TWallBrowser::CreatePropertiesFrame() { frame_ = std::make_unique<TFrameWallBtlProps>(); }

void TWallBrowser::ShowItem(TCommonBtlItem* item) {
  TCommonBtlBrowser::ShowItem(item != nullptr && dynamic_cast<TWallItem*>(item) != nullptr ? item : nullptr);
}

// Also records the thickness of a selectable wall. Moving on to a category or an unselectable item
// leaves the last recorded values in place.
void TWallBrowser::NodeChanged(TBtlTreeNode* node) {
  TCommonBtlBrowser::NodeChanged(node);
  if (node == nullptr || node->StateIndex != kBtlNodeItem) return;
  const auto* wall = dynamic_cast<const TWallItem*>(node->Item());
  if (wall == nullptr || !wall->IsSelectable()) return;
  FWallThickness = wall->Width;
  FFixedThickness = wall->FixMeasure ? 1 : 0;
}

TJambBrowserBase::TJambBrowserBase(int kind, std::string_view title, std::string_view section)
    : TCommonBtlBrowser(kind, title, section) {
  visible_[ARemoveRelation] = true;
}

// The shared end of both jamb constructors. It cannot move into the base constructor, since Create
// needs the tree, the opening frame and the opening item that the derived classes supply.
void TJambBrowserBase::Finish() {
  Create();
  FDetailLevel = 0;
  ApplyDetailLevel();
}

// Prepares the kind's own frame and two more showing the active wall and the active window or
// door. A missing active item leaves its frame without values.
void TJambBrowserBase::CreatePropertiesFrame() {
  frame_ = std::make_unique<TFrameJambBtlProps>();
  ActiveOpeningFrame = CreateOpeningFrame();
  // The pages keep their items: a frame's boxes clear when it lets go of its item.
  activeWall_ = ActiveWallItem();
  if (activeWall_) {
    ActiveWallFrame.SetItem(activeWall_.get());
    ActiveWallFrame.ShowValues();
  }
  activeOpening_ = ActiveOpeningItem();
  if (activeOpening_) {
    ActiveOpeningFrame->SetItem(activeOpening_.get());
    ActiveOpeningFrame->ShowValues();
  }
}

void TJambBrowserBase::ShowItem(TCommonBtlItem* item) {
  TCommonBtlBrowser::ShowItem(item != nullptr && dynamic_cast<TJambItem*>(item) != nullptr ? item : nullptr);
}

// The relation is saved only when an item was chosen; cancelling leaves it as it was.
void TJambBrowserBase::BeforeClose(int modalResult) {
  if (modalResult == kBtlResultChosen) SaveRelation();
}

// The tree is one of two unrelated types as far as this code knows, so each cast is tried; without
// a tree both give null. Exceptions stop here, so a failed save does not keep Run from setting the
// result.
void TJambBrowserBase::SaveRelation() {
  try {
    if (auto* winTree = dynamic_cast<TWinJambTreeView*>(tree_.get())) winTree->SaveRelation();
    if (auto* doorTree = dynamic_cast<TDoorJambTreeView*>(tree_.get())) doorTree->SaveRelation();
  } catch (...) {
  }
}

void TJambBrowserBase::RemoveRelationExecute() {
  try {
    if (auto* winTree = dynamic_cast<TWinJambTreeView*>(tree_.get())) winTree->RemoveRelation();
    if (auto* doorTree = dynamic_cast<TDoorJambTreeView*>(tree_.get())) doorTree->RemoveRelation();
  } catch (...) {
  }
  // Switched off even when the removal threw; NodeChanged decides afresh at the next change of
  // node.
  enabled_[ARemoveRelation] = false;
}

namespace {
// Loads the item with the given id from a catalogue table. An empty id, a kind without a table, an
// unknown record and a failed query all give null, so the browser opens without that page's
// values.
template <class ItemT>
std::unique_ptr<ItemT> ActiveCatalogueItem(int catalogueKind, const std::string& id) {
  if (id.empty() || GetCatalogueTableName(catalogueKind).empty()) return nullptr;
  try {
    const std::unique_ptr<TCatalogueRecord> record = QueryCatalogueRecord(id, catalogueKind);
    if (record == nullptr) return nullptr;
    return CreateBtlItem<ItemT>(record.get());
  } catch (const std::exception&) {
    return nullptr;
  }
}
}  // namespace

std::unique_ptr<TWallItem> TJambBrowserBase::ActiveWallItem() {
  return ActiveCatalogueItem<TWallItem>(kCatalogueWall, GetCurrentWallId());
}

TWinJambBrowser::TWinJambBrowser() : TJambBrowserBase(kBrowserWindowJamb, "Ostění pro okna", "WinJambBrowser") {
  OpeningPageCaption = "Aktivní okno";
  Finish();
}
std::unique_ptr<TCommonBtlTreeView> TWinJambBrowser::CreateTreeView() { return std::make_unique<TWinJambTreeView>(); }
std::unique_ptr<TCommonBtlItem> TWinJambBrowser::ActiveOpeningItem() const {
  return ActiveCatalogueItem<TWindowItem>(kCatalogueWindow, GetCatalogueKeyText(kCatalogueWindow));
}
std::unique_ptr<TFrameWinBtlProps> TWinJambBrowser::CreateOpeningFrame() const {
  return std::make_unique<TFrameWinBtlProps>();
}

TDoorJambBrowser::TDoorJambBrowser() : TJambBrowserBase(kBrowserDoorJamb, "Ostění pro dveře", "DoorJambBrowser") {
  OpeningPageCaption = "Aktivní dveře";
  Finish();
}
std::unique_ptr<TCommonBtlTreeView> TDoorJambBrowser::CreateTreeView() { return std::make_unique<TDoorJambTreeView>(); }
std::unique_ptr<TCommonBtlItem> TDoorJambBrowser::ActiveOpeningItem() const {
  return ActiveCatalogueItem<TDoorItem>(kCatalogueDoor, GetCatalogueKeyText(kCatalogueDoor));
}
std::unique_ptr<TFrameWinBtlProps> TDoorJambBrowser::CreateOpeningFrame() const {
  return std::make_unique<TFrameDoorBtlProps>();
}

// ---- Views ----

TBtlBrowserViewMaker InstallCatalogueBrowserView(TBtlBrowserViewMaker maker) {
  // Swaps the maker and hands back the previous one, so a caller can install its own for a while
  // and put the old one back. An empty maker means no view.
  TBtlBrowserViewMaker& slot = Ctx().State<btl_browser::TBrowserViewSlot>().maker;
  TBtlBrowserViewMaker previous = std::move(slot);
  slot = std::move(maker);
  return previous;
}

// Runs the browser modally in the installed view. With no maker, or one that returns null, the
// browser is cancelled so that its ModalResult agrees with the value returned. The view is
// destroyed here, before the caller's browser.
int ExecuteBrowser(TCommonBtlBrowser& browser) {
  const TBtlBrowserViewMaker& maker = Ctx().State<btl_browser::TBrowserViewSlot>().maker;
  std::unique_ptr<TBtlBrowserView> view = maker ? maker(browser) : nullptr;
  if (view == nullptr) {
    browser.Run(ACancel);
    return kBtlResultCancelled;
  }
  return view->ShowModal(browser);
}

namespace {
// A view without a window: it answers with one fixed id, or cancels when that id is empty or
// cannot be chosen.
class TScriptedBtlBrowserView final : public TBtlBrowserView {
 public:
  explicit TScriptedBtlBrowserView(std::string answer) : answer_(std::move(answer)) {}
  int ShowModal(TCommonBtlBrowser& browser) override {
    if (!answer_.empty()) {
      browser.SelectItemByName(answer_);
      // An id the catalogue lacks leaves the selection where it was: nothing to choose.
      if (browser.FSelectedItem != nullptr && browser.FSelectedItem->ID == answer_ && browser.ChooseItem()) {
        return browser.ModalResult;
      }
    }
    browser.Run(ACancel);
    return browser.ModalResult;
  }

 private:
  std::string answer_;
};
}  // namespace

// Each opened browser takes the next answer; once they run out, the rest are cancelled. The list
// and position are shared pointers, so copies of the returned maker continue one sequence instead
// of each starting again.
TBtlBrowserViewMaker ScriptedBrowserView(std::vector<std::string> answers) {
  auto script = std::make_shared<std::vector<std::string>>(std::move(answers));
  auto next = std::make_shared<std::size_t>(0);
  return [script, next](TCommonBtlBrowser&) -> std::unique_ptr<TBtlBrowserView> {
    std::string answer = *next < script->size() ? (*script)[(*next)++] : std::string();
    return std::make_unique<TScriptedBtlBrowserView>(std::move(answer));
  };
}

}  // namespace kv
