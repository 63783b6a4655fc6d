#pragma once
// The catalogue browser: the modal dialog in which one component kind is browsed, an item chosen
// and the catalogue maintained. This is its state and what its actions do, headless: which
// actions are enabled for the selected node, the detail levels of the preview, the texts of header,
// description and status bar, the chosen item, the jamb pages' active items. A view (the Qt dialog,
// or the scripted twin of the tests) shows it modally and forwards clicks and keys.
//
// While a browser exists its preview is the program's current graphics device and the display
// list is off; its end puts back device, palette and display-list mode and pushes Esc into the
// event gate, so that the mode which opened it sees a key.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/browser/property_frames.h"
#include "catalogue/browser/tree_model.h"
#include "platform/pictures/bmp_file.h"

namespace kv {

class TGdtDevice;

// Browser kinds: 0 wall, 1 window, 2 door, 3 window jamb, 4 door jamb; 5 no catalogue kind.
inline constexpr int kBrowserWall = 0;
inline constexpr int kBrowserWindow = 1;
inline constexpr int kBrowserDoor = 2;
inline constexpr int kBrowserWindowJamb = 3;
inline constexpr int kBrowserDoorJamb = 4;
inline constexpr int kBrowserNoKind = 5;

// Modal results.
inline constexpr int kBtlResultNone = 0;
inline constexpr int kBtlResultChosen = 1;
inline constexpr int kBtlResultCancelled = 2;

enum TBtlAction : int {
  AOk,
  ACancel,
  ANewCat,
  AEditCat,
  ADelCat,
  ANewItem,
  AEditItem,
  ADelItem,
  AEditImage,
  ARemoveRelation,
  AHelp,
  kBtlActionCount
};

enum class TBtlPopup { kNone, kItems, kCategory };

// What the preview pane draws with: the symbol preview of the symbol file, when one exists.
class TBtlPreview {
 public:
  virtual ~TBtlPreview() = default;
  virtual void SetFile(const std::string& fileName) = 0;
  virtual void Show() = 0;
  virtual void Reload() = 0;
};

// An entry of the preview's popup menu.
struct TBtlPreviewEntry {
  std::string caption;
  int tag = 0;
  bool checked = false;
};

class TCommonBtlBrowser {
 public:
  virtual ~TCommonBtlBrowser();
  TCommonBtlBrowser(const TCommonBtlBrowser&) = delete;
  TCommonBtlBrowser& operator=(const TCommonBtlBrowser&) = delete;

  int Kind() const { return kind_; }
  // "Výběr stavebního prvku - [%s]" with the kind's title word (UTF-8).
  const std::string& Caption() const { return caption_; }
  const std::string& SettingsSection() const { return section_; }
  virtual std::string GetHelpTopic() const = 0;

  // Stores the id and selects its item; an error shows its message in an error box.
  void SelectItemByName(std::string_view id);
  // Makes `device` the program's current graphics device for the browser's life; nullptr: no
  // preview device (the driver could not be loaded), the previews are ignored.
  void AttachPreviewDevice(TGdtDevice* device);
  // The view lets go of its device before it goes: the program's device is current again.
  void DetachPreviewDevice();
  bool PreviewAttached() const { return previewDevice_ != nullptr; }
  // A preview of the caller's instead of the symbol preview the device gets when attached.
  void SetPreview(TBtlPreview* preview) { FSymbol = preview; }
  TBtlPreview* Preview() const { return FSymbol; }

  // ---- Actions of the view ----
  bool Enabled(TBtlAction action) const { return enabled_[action]; }
  bool Visible(TBtlAction action) const { return visible_[action]; }
  // Runs the action when it is enabled; false when it was not.
  bool Run(TBtlAction action);
  // A double click on the tree or Enter while the tree has the focus: chooses when OK is enabled.
  bool ChooseItem();
  // The detail combo's entry at `index`, or the preview menu's entry with `tag`.
  void DetailComboChanged(int index);
  void PreviewMenuClick(int tag);
  // The description box was left with this text (OEM).
  void MemoHintExit(const std::string& text);
  // Dropped object files or an address.
  static bool IsObjectFile(std::string_view name);
  // Where a dropped file of that name lands; empty when the selection takes no drop.
  std::string DropTargetName(std::string_view droppedName) const;
  void FilesDropped(const std::vector<std::string>& files);
  void UrlDropped(const std::string& url);
  // The preview pane changed its size.
  void PreviewResize();
  // The user picked an icon file for the selected category.
  void AssignCategoryIcon(const std::string& bmpFile);
  // The picture cut or widened to 16 x 16 and laid over the tree's background: its colour at the
  // bottom left corner lets the background through.
  static platform::TBmpImage ComposeCategoryIcon(const platform::TBmpImage& loaded,
                                                 const std::array<std::uint8_t, 3>& background);
  // The tree's background colour, which the view sets from its own.
  std::array<std::uint8_t, 3> TreeBackground{255, 255, 255};

  // The view's questions and boxes; default: the program's message box.
  std::function<bool(const std::string& ansiQuestion)> OnConfirm;
  std::function<void(const std::string& ansiText)> OnErrorBox;
  // The view hides (false) or shows (true) itself around an editor.
  std::function<void(bool)> OnVisible;
  // The view's in-place editing of the selected node.
  std::function<void()> OnEditSelectedNode;
  // Asks the view for an icon file (an open-picture dialog); empty: cancelled.
  std::function<std::string()> OnPickIconFile;
  // The tree's selection, an item or the preview changed what the view shows.
  std::function<void()> OnStateChanged;

  TCommonBtlTreeView* FTreeView() const { return tree_.get(); }
  TFrameCustomBtlProps* FPropsFrame() const { return frame_.get(); }

  // Results, and what the view shows.
  std::string FSelectedId;
  TCommonBtlItem* FSelectedItem = nullptr;
  std::string FPreviewFile;
  std::vector<int> FDetailLevels;
  std::vector<std::string> DetailComboItems;
  int DetailComboIndex = -1;
  std::vector<TBtlPreviewEntry> PreviewMenu;
  int FDetailLevel = -1;
  int ModalResult = kBtlResultNone;
  TBtlPopup TreePopup = TBtlPopup::kNone;
  std::string HeaderText;
  int HeaderImage = -1;
  std::string MHint;
  bool MHintEnabled = false;
  bool FrameEnabled = false;
  bool PreviewDetailEnabled = false;
  std::string StatusText;
  // The error box of a tree that could not be loaded (UTF-8); empty when it loaded.
  std::string InitError;
  // How many times a symbol file was loaded into the preview.
  int PreviewLoads = 0;

 protected:
  TCommonBtlBrowser(int kind, std::string_view titleWord, std::string_view section);
  // The kind's constructor runs these once the object is whole (the form's creation).
  void Create();
  virtual std::unique_ptr<TCommonBtlTreeView> CreateTreeView() = 0;
  virtual void CreatePropertiesFrame() = 0;
  virtual void NodeChanged(TBtlTreeNode* node);
  virtual void ShowItem(TCommonBtlItem* item);
  virtual void BeforeClose(int modalResult) { (void)modalResult; }
  virtual void BeforeEditItem() {}
  virtual void BeforeNewItem() {}
  virtual bool OffersSymbol3D() const { return false; }
  void ApplyDetailLevel();
  void ErrorBox(const std::string& utf8Text);

  std::unique_ptr<TCommonBtlTreeView> tree_;
  std::unique_ptr<TFrameCustomBtlProps> frame_;
  TBtlPreview* FSymbol = nullptr;
  // The symbol preview made for the attached device.
  std::unique_ptr<TBtlPreview> ownedSymbol_;

 private:
  void FillDetailLevels();
  void ShowPreviewFile(const std::string& fileName);
  void ClearPreview();
  void ItemChanged(TCommonBtlItem* item);
  void TreeError();
  void RunItemEditor(bool newItem);
  void DeleteSelected(bool category);
  void StateChanged();

  int kind_;
  std::string caption_, section_;
  std::array<bool, kBtlActionCount> enabled_{};
  std::array<bool, kBtlActionCount> visible_{};
  TGdtDevice* previewDevice_ = nullptr;
  TGdtDevice* savedDevice_ = nullptr;
  std::int16_t savedDisplayList_ = 0;
  bool displayListSaved_ = false;
  // A download that ends after the browser has gone finds this expired.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);

  friend class TJambBrowserBase;
};

class TWindowBrowser : public TCommonBtlBrowser {
 public:
  TWindowBrowser();
  std::string GetHelpTopic() const override { return "Bauteil.Browser.Fenster"; }

 protected:
  TWindowBrowser(int kind, std::string_view title, std::string_view section);
  std::unique_ptr<TCommonBtlTreeView> CreateTreeView() override;
  void CreatePropertiesFrame() override;
  void ShowItem(TCommonBtlItem* item) override;
  void BeforeEditItem() override;
  bool OffersSymbol3D() const override { return true; }
};

class TDoorBrowser final : public TWindowBrowser {
 public:
  TDoorBrowser();
  std::string GetHelpTopic() const override { return "Bauteil.Browser.T.ren"; }

 protected:
  std::unique_ptr<TCommonBtlTreeView> CreateTreeView() override;
  void CreatePropertiesFrame() override;
};

class TWallBrowser final : public TCommonBtlBrowser {
 public:
  TWallBrowser();
  std::string GetHelpTopic() const override { return "Bauteil.Browser.W.nde"; }
  float FWallThickness = 0;
  std::uint8_t FFixedThickness = 0;

 protected:
  std::unique_ptr<TCommonBtlTreeView> CreateTreeView() override;
  void CreatePropertiesFrame() override;
  void NodeChanged(TBtlTreeNode* node) override;
  void ShowItem(TCommonBtlItem* item) override;
};

// The jamb kinds: a relation of the chosen jamb to the active wall, and two more pages that show
// the active wall and the active opening.
class TJambBrowserBase : public TCommonBtlBrowser {
 public:
  std::string GetHelpTopic() const override { return "Bauteil.Browser.Befestigungstypen"; }
  void SaveRelation();
  void RemoveRelationExecute();
  // The wall of the drawing's wall link, read from the wall table; none when there is no such
  // single record.
  static std::unique_ptr<TWallItem> ActiveWallItem();

  // The pages "Aktivní stěna" and "Aktivní okno" / "Aktivní dveře".
  TFrameWallBtlProps ActiveWallFrame;
  std::unique_ptr<TFrameWinBtlProps> ActiveOpeningFrame;
  std::string OpeningPageCaption;

 protected:
  TJambBrowserBase(int kind, std::string_view title, std::string_view section);
  void CreatePropertiesFrame() override;
  void ShowItem(TCommonBtlItem* item) override;
  void BeforeClose(int modalResult) override;
  void BeforeEditItem() override { SaveRelation(); }
  void BeforeNewItem() override { SaveRelation(); }
  virtual std::unique_ptr<TCommonBtlItem> ActiveOpeningItem() const = 0;
  virtual std::unique_ptr<TFrameWinBtlProps> CreateOpeningFrame() const = 0;
  void Finish();

 private:
  std::unique_ptr<TWallItem> activeWall_;
  std::unique_ptr<TCommonBtlItem> activeOpening_;
};

class TWinJambBrowser final : public TJambBrowserBase {
 public:
  TWinJambBrowser();

 protected:
  std::unique_ptr<TCommonBtlTreeView> CreateTreeView() override;
  std::unique_ptr<TCommonBtlItem> ActiveOpeningItem() const override;
  std::unique_ptr<TFrameWinBtlProps> CreateOpeningFrame() const override;
};

class TDoorJambBrowser final : public TJambBrowserBase {
 public:
  TDoorJambBrowser();

 protected:
  std::unique_ptr<TCommonBtlTreeView> CreateTreeView() override;
  std::unique_ptr<TCommonBtlItem> ActiveOpeningItem() const override;
  std::unique_ptr<TFrameWinBtlProps> CreateOpeningFrame() const override;
};

// ---- Showing a browser ----
// A view shows the browser modally and answers its modal result.
class TBtlBrowserView {
 public:
  virtual ~TBtlBrowserView() = default;
  virtual int ShowModal(TCommonBtlBrowser& browser) = 0;
};
using TBtlBrowserViewMaker = std::function<std::unique_ptr<TBtlBrowserView>(TCommonBtlBrowser&)>;

// The program installs its dialog; without a maker (unattended runs, tests) a browser cancels.
TBtlBrowserViewMaker InstallCatalogueBrowserView(TBtlBrowserViewMaker maker);
// Shows the browser through the installed view; kBtlResultCancelled without one.
int ExecuteBrowser(TCommonBtlBrowser& browser);
// The scripted twin: each showing takes the next answer, an item id to select and choose, or an
// empty text to cancel; a script used up cancels.
TBtlBrowserViewMaker ScriptedBrowserView(std::vector<std::string> answers);

}  // namespace kv
