#pragma once
// The catalogue tree: one component kind shown as a root named after the kind, its categories
// nested by parent and under each category its items. The model holds the nodes and carries out
// what the tree's clicks, drags and in-place edits ask of the item and category lists; a Qt tree
// widget mirrors it and hands in what the pointer hit. The model never touches the tables itself.
//
// Nodes belong to the model; items and categories keep a pointer to their node (their Node
// field), valid until the next rebuild.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/lists/btl_items.h"
#include "platform/text/codepages.h"

namespace kv {

// Node kinds, kept in the node's state index as the tree always has.
inline constexpr int kBtlNodeRoot = -1;
inline constexpr int kBtlNodeCategory = -3;
inline constexpr int kBtlNodeItem = -4;
inline constexpr int kBtlRootImage = 2;

// What New, Edit and Delete act on.
inline constexpr int kBtlModeItem = 0;
inline constexpr int kBtlModeCategory = 1;
inline constexpr int kBtlModeCategoryIcon = 2;
inline constexpr int kBtlModeRoot = 3;

// A move of more than this many pixels from the press starts a drag.
inline constexpr int kBtlDragThreshold = 5;
// A dragging pointer this close to the top or bottom edge scrolls the tree.
inline constexpr int kBtlScrollMargin = 11;
// The control reports a selection change this long after it happened.
inline constexpr int kBtlChangeDelayMs = 50;

struct TBtlTreeNode {
  int StateIndex = kBtlNodeRoot;
  void* Data = nullptr;
  int ImageIndex = 0;
  int SelectedIndex = 0;
  std::string Text;
  TBtlTreeNode* Parent = nullptr;
  std::vector<std::unique_ptr<TBtlTreeNode>> Children;
  bool Expanded = false;

  TCategoryItem* Category() const {
    return StateIndex == kBtlNodeCategory ? static_cast<TCategoryItem*>(Data) : nullptr;
  }
  TCommonBtlItem* Item() const { return StateIndex == kBtlNodeItem ? static_cast<TCommonBtlItem*>(Data) : nullptr; }
  bool HasChildren() const { return !Children.empty(); }
  // True when this node lies somewhere under `ancestor`.
  bool IsBelow(const TBtlTreeNode* ancestor) const;
};

// Which part of a node's row the pointer is over, as the control tells it.
enum class TBtlHitPart { kNothing, kIndent, kIcon, kLabel, kRightOfLabel };
struct TBtlTreeHit {
  TBtlTreeNode* node = nullptr;
  TBtlHitPart part = TBtlHitPart::kNothing;
};
enum class TBtlMouseButton { kLeft, kRight, kMiddle };

class TCommonBtlTreeView {
 public:
  TCommonBtlTreeView() = default;
  virtual ~TCommonBtlTreeView();
  TCommonBtlTreeView(const TCommonBtlTreeView&) = delete;
  TCommonBtlTreeView& operator=(const TCommonBtlTreeView&) = delete;

  virtual std::string RootText() const = 0;
  virtual int ItemImageIndex(const TCommonBtlItem& item) const;
  // Creates the kind's item list and builds the tree; a failure is reported, not raised.
  virtual void LoadItems() = 0;

  // Takes over a list made elsewhere and builds the tree (what LoadItems does once it has the list).
  void SetItems(std::unique_ptr<TCommonBtlItems> items);
  void Rebuild();

  TBtlTreeNode* Root() const { return FRootNode; }
  TBtlTreeNode* Selected() const { return selected_; }
  // The control's selection moved to the node; the change handler runs as after the change delay.
  void Select(TBtlTreeNode* node);
  void TreeChange(TBtlTreeNode* node);
  void RefreshPreview();
  void SetDetailLevel(int level);

  void TreeMouseDown(TBtlMouseButton button, int x, int y, const TBtlTreeHit& hit);
  // True when the move starts a drag.
  bool TreeMouseMove(bool leftHeld, int x, int y);
  // Whether a drop on the hit would be taken; `scroll` becomes -1 or 1 when the pointer is near the
  // top or bottom edge (whatever the answer), else 0.
  bool TreeDragOver(const TBtlTreeHit& hit, int y, int clientHeight, int& scroll) const;
  void TreeDragDrop(const TBtlTreeHit& hit);
  bool TreeEditing(const TBtlTreeNode* node) const;
  // The text the node keeps comes back in `text`.
  void TreeEdited(TBtlTreeNode* node, std::string& text);

  void New();
  void Edit();
  void Delete();
  void SelectItemByName(std::string_view id);
  void SetCategoryImage(const platform::TBmpImage& bitmap);
  const TCommonDetails* Details() const { return FItems ? FItems->Details.get() : nullptr; }
  TCommonBtlItems* Items() const { return FItems.get(); }
  void ReportError(std::string_view text);

  // The file NewItem's preview and the browser would show for the item at the current level.
  std::string PreviewFileName(const TCommonBtlItem& item) const;

  int FMode = kBtlModeItem;
  TCommonBtlItem* FCurrentItem = nullptr;
  int FPreviewLevel = -1;
  std::string FErrorText;
  int FDragX = 0;
  int FDragY = 0;

  std::function<void(TCommonBtlTreeView&, TBtlTreeNode*)> OnNodeChanged;
  std::function<void(TCommonBtlTreeView&, TCommonBtlItem*)> OnItemChanged;
  std::function<void(TCommonBtlTreeView&, const std::string&)> OnPreviewFile;
  std::function<void(TCommonBtlTreeView&)> OnEditImage;
  std::function<void(TCommonBtlTreeView&)> OnError;

  // For the control: the nodes were rebuilt or moved, a node is to go into in-place editing, a
  // node is to be scrolled to the top, the owner form is to be hidden (false) or shown (true).
  std::function<void()> OnStructureChanged;
  std::function<void(TBtlTreeNode*)> OnBeginEdit;
  std::function<void(TBtlTreeNode*)> OnScrollToTop;
  std::function<void(bool)> OnOwnerVisible;

 protected:
  std::unique_ptr<TCommonBtlItems> FItems;

 private:
  void ClearNodes();
  TBtlTreeNode* AddNode(TBtlTreeNode* parent, int state, void* data, int image, std::string text);
  void AddRootNode();
  void AddCategories(TCategories& categories, TBtlTreeNode* root);
  void AddItems(TCommonBtlItems& items);
  std::int32_t SelectedCategoryId() const;
  std::string Symbol3DFile(const TCommonBtlItem& item) const;
  void NewItem();
  void NewCategory();
  void EditItem();
  void DeleteCategory();
  void DeleteItem();
  void StructureChanged();

  TBtlTreeNode* FRootNode = nullptr;
  std::unique_ptr<TBtlTreeNode> rootOwner_;
  TBtlTreeNode* selected_ = nullptr;
};

template <class ItemsT>
class TBtlKindTreeView : public TCommonBtlTreeView {
 public:
  // The root text is written here in UTF-8 and kept in OEM, as every node text is.
  explicit TBtlKindTreeView(std::string_view rootText) : rootText_(platform::Utf8ToOem(rootText)) {}
  std::string RootText() const override { return rootText_; }
  void LoadItems() override {
    try {
      SetItems(TCommonBtlItems::Create<ItemsT>());
    } catch (const std::exception& e) {
      ReportError(e.what());
    }
  }

 private:
  std::string rootText_;
};

class TWindowTreeView final : public TBtlKindTreeView<TWindowItems> {
 public:
  TWindowTreeView() : TBtlKindTreeView("Okno") {}
};
class TDoorTreeView final : public TBtlKindTreeView<TDoorItems> {
 public:
  TDoorTreeView() : TBtlKindTreeView("Dveře") {}
};
class TWallTreeView final : public TBtlKindTreeView<TWallItems> {
 public:
  TWallTreeView() : TBtlKindTreeView("Stěny") {}
};

// Jamb items that fit the current wall show image 1.
template <class ItemsT>
class TJambTreeView : public TBtlKindTreeView<ItemsT> {
 public:
  using TBtlKindTreeView<ItemsT>::TBtlKindTreeView;
  int ItemImageIndex(const TCommonBtlItem& item) const override {
    const auto* jamb = dynamic_cast<const TJambItem*>(&item);
    return jamb != nullptr && jamb->FitsWall ? 1 : 0;
  }
  void SaveRelation() {
    if (this->FCurrentItem == nullptr) return;
    try {
      static_cast<TJambItems&>(*this->FItems).SaveRelation(static_cast<TJambItem*>(this->FCurrentItem));
    } catch (const std::exception& e) {
      this->ReportError(e.what());
    }
  }
  void RemoveRelation() {
    if (this->FCurrentItem == nullptr || this->Selected() == nullptr) return;
    auto* jamb = static_cast<TJambItem*>(this->FCurrentItem);
    try {
      static_cast<TJambItems&>(*this->FItems).RemoveRelation(jamb);
    } catch (const std::exception& e) {
      this->ReportError(e.what());
      return;
    }
    if (!jamb->FitsWall) this->Selected()->ImageIndex = this->Selected()->SelectedIndex = 0;
  }
};

class TWinJambTreeView final : public TJambTreeView<TJambWinItems> {
 public:
  TWinJambTreeView() : TJambTreeView("Ostění pro okna") {}
};
class TDoorJambTreeView final : public TJambTreeView<TJambDoorItems> {
 public:
  TDoorJambTreeView() : TJambTreeView("Ostění pro dveře") {}
};

}  // namespace kv
