/*
 * Builds a tree of categories and items from their lists and carries out the user's actions on it,
 * changing the stored entry first and the nodes after. Rebuild clears the nodes, then adds the
 * root, the categories and the items, in that order. Nodes own their children but only point to
 * list entries, and the entries point back through Node, so both directions must be reset
 * together. FMode, set by a mouse press or a change of selection, decides whether New, Edit and
 * Delete work on an item or a category. Results go out through optional callbacks.
 */
#include "catalogue/browser/tree_model.h"

#include <cstdlib>
#include <utility>

#include "catalogue/items/catalogue_errors.h"
#include "platform/text/codepages.h"

namespace kv {

namespace {

// The last folder name of a stored path's folder part ("SYM\TRV\OKNA\ok1" gives "OKNA"); runs of
// separators count once. Empty when the path has no folder.
std::string TreeLastFolderName(std::string_view path) {
  const std::size_t end = path.find_last_of("\\/");
  if (end == std::string_view::npos) return {};
  std::string_view folder = path.substr(0, end);
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.remove_suffix(1);
  const std::size_t start = folder.find_last_of("\\/");
  return std::string(start == std::string_view::npos ? folder : folder.substr(start + 1));
}

std::string_view TreeFileNamePart(std::string_view path) {
  const std::size_t end = path.find_last_of("\\/");
  return end == std::string_view::npos ? path : path.substr(end + 1);
}

std::string TreeWithSeparator(std::string folder) {
  if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
  return folder;
}

}  // namespace

bool TBtlTreeNode::IsBelow(const TBtlTreeNode* ancestor) const {
  for (const TBtlTreeNode* n = Parent; n != nullptr; n = n->Parent) {
    if (n == ancestor) return true;
  }
  return false;
}

TCommonBtlTreeView::~TCommonBtlTreeView() {
  // The items outlive no tree: their callbacks into it go first, then the list.
  if (FItems) {
    for (int i = 0; i < FItems->Count(); ++i) FItems->Items(i)->OnChange = nullptr;
  }
  ClearNodes();
  FItems.reset();
}

int TCommonBtlTreeView::ItemImageIndex(const TCommonBtlItem&) const { return 0; }

void TCommonBtlTreeView::SetItems(std::unique_ptr<TCommonBtlItems> items) {
  // Has to run while FItems is still the old list: ClearNodes resets the Node pointers of that
  // list's entries, and the nodes' Data points into it.
  ClearNodes();
  FCurrentItem = nullptr;
  FItems = std::move(items);
  try {
    Rebuild();
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
}

// selected_ and FRootNode point into the tree that rootOwner_ frees, so they are dropped first.
// The Node resets matter to AddCategories, which skips a category whose Node is set. FCurrentItem
// points into the list, not the tree, and is left alone.
void TCommonBtlTreeView::ClearNodes() {
  selected_ = nullptr;
  FRootNode = nullptr;
  rootOwner_.reset();
  if (!FItems) return;
  for (int i = 0; i < FItems->Count(); ++i) FItems->Items(i)->Node = nullptr;
  if (FItems->Categories) {
    for (int i = 0; i < FItems->Categories->Count(); ++i) FItems->Categories->Items(i)->Node = nullptr;
  }
}

// Children holds unique_ptrs, so a growing vector moves the pointers and not the nodes: the
// returned address stays valid until the node is destroyed. parent must not be null.
TBtlTreeNode* TCommonBtlTreeView::AddNode(TBtlTreeNode* parent, int state, void* data, int image, std::string text) {
  auto node = std::make_unique<TBtlTreeNode>();
  node->StateIndex = state;
  node->Data = data;
  node->ImageIndex = node->SelectedIndex = image;
  node->Text = std::move(text);
  node->Parent = parent;
  parent->Children.push_back(std::move(node));
  return parent->Children.back().get();
}

void TCommonBtlTreeView::AddRootNode() {
  rootOwner_ = std::make_unique<TBtlTreeNode>();
  rootOwner_->StateIndex = kBtlNodeRoot;
  rootOwner_->ImageIndex = rootOwner_->SelectedIndex = kBtlRootImage;
  rootOwner_->Text = RootText();
  FRootNode = rootOwner_.get();
}

void TCommonBtlTreeView::Rebuild() {
  ClearNodes();
  AddRootNode();
  if (FItems) {
    // Categories come first because AddItems finds an item's parent through category->Node;
    // without those nodes the items would land under the root.
    if (FItems->Categories) AddCategories(*FItems->Categories, FRootNode);
    AddItems(*FItems);
  }
  StructureChanged();
}

void TCommonBtlTreeView::AddCategories(TCategories& categories, TBtlTreeNode* root) {
  if (categories.SortOrder == 3) {
    categories.Sort();
  } else {
    categories.SetSortOrder(3);
  }
  // Only categories reached from parent 0 are shown. A stored parent chain that loops back is
  // never reached from 0, and one reached twice (a damaged table giving two categories one id)
  // would be walked again: the depth is bounded by the count.
  const int limit = categories.Count();
  const std::function<void(std::int32_t, int)> addChildren = [&](std::int32_t parentId, int depth) {
    if (depth > limit) return;
    for (TCategoryItem* category : categories.Children(parentId)) {
      if (category->Node != nullptr) continue;
      TCategoryItem* parent = categories.FindById(category->ParentID);
      auto* parentNode = parent != nullptr && parent->Node != nullptr ? static_cast<TBtlTreeNode*>(parent->Node) : root;
      category->Node = AddNode(parentNode, kBtlNodeCategory, category, category->ImageIndex, category->Name);
      // A category with id 0 and parent 0 is itself a child of 0; walking its id again would
      // repeat the list already in progress.
      if (category->ID != parentId) addChildren(category->ID, depth + 1);
    }
  };
  addChildren(0, 0);
}

void TCommonBtlTreeView::AddItems(TCommonBtlItems& items) {
  if (items.Count() == 0) return;
  if (items.SortOrder == 3) {
    items.Sort();
  } else {
    items.SetSortOrder(3);
  }
  TCategories* categories = items.Categories.get();
  const std::int32_t maxId = categories != nullptr ? categories->MaxId() : 0;
  for (int i = 0; i < items.Count(); ++i) {
    TCommonBtlItem* item = items.Items(i);
    item->OnChange = [this](TCommonBtlItem& changed) {
      if (OnItemChanged) OnItemChanged(*this, &changed);
      return 0;
    };
    TBtlTreeNode* parent = FRootNode;
    if (categories != nullptr && categories->Count() > 0) {
      std::int32_t id = item->Category;
      // An id outside the range counts as 0: with maxId 7, items stored under 9 or -1 are looked
      // up as 0, and they hang on the root unless a category 0 has a node.
      if (id < 0 || id > maxId) id = 0;
      TCategoryItem* category = categories->FindById(id);
      if (category != nullptr && category->Node != nullptr) parent = static_cast<TBtlTreeNode*>(category->Node);
    }
    const int image = ItemImageIndex(*item);
    item->Node = AddNode(parent, kBtlNodeItem, item, image, item->Name);
  }
}

// selected_ is set before TreeChange because RefreshPreview, reached from there, writes the item's
// name into the selected node. A null node clears the selection but leaves FCurrentItem and FMode
// as they were.
void TCommonBtlTreeView::Select(TBtlTreeNode* node) {
  selected_ = node;
  TreeChange(node);
}

void TCommonBtlTreeView::TreeChange(TBtlTreeNode* node) {
  if (node == nullptr) return;
  // Compared by address: choosing the current item's node again skips the preview and only reports
  // the node.
  if (node->Data != static_cast<void*>(FCurrentItem)) {
    if (node->StateIndex == kBtlNodeItem) {
      FMode = kBtlModeItem;
      FCurrentItem = node->Item();
      RefreshPreview();
    } else {
      FMode = node->StateIndex == kBtlNodeCategory ? kBtlModeCategory : kBtlModeRoot;
      FCurrentItem = nullptr;
      if (OnPreviewFile) OnPreviewFile(*this, std::string());
    }
  }
  if (OnNodeChanged) OnNodeChanged(*this, node);
}

// Only the last folder of the stored path is kept: with SymbolRoot "D:\S\", the path
// "SYM\TRV\OKNA\ok1" gives "D:\S\OKNA\ok1.SM6". SymbolRoot is joined as it stands, so it has to
// bring its own trailing separator.
std::string TCommonBtlTreeView::Symbol3DFile(const TCommonBtlItem& item) const {
  if (item.Symbol3D.empty()) return {};
  return TreeWithSeparator(item.SymbolRoot + TreeLastFolderName(item.Symbol3D)) +
         std::string(TreeFileNamePart(item.Symbol3D)) + ".SM6";
}

// A negative level selects the 3D symbol. From 0 up the level indexes the details, whose folder
// replaces the one stored with the 2D symbol; with 3 details, level 3 is out of range and gives an
// empty name.
std::string TCommonBtlTreeView::PreviewFileName(const TCommonBtlItem& item) const {
  if (FPreviewLevel < 0) return Symbol3DFile(item);
  const TCommonDetails* details = Details();
  if (details == nullptr || FPreviewLevel >= details->Count()) return {};
  return TreeWithSeparator(item.SymbolRoot + (*details)[FPreviewLevel].Symbol2DFolder) +
         std::string(TreeFileNamePart(item.Symbol2D)) + ".SM6";
}

// Relies on selected_ being the node of FCurrentItem, since that node takes over the item's name.
void TCommonBtlTreeView::RefreshPreview() {
  if (FCurrentItem == nullptr) return;
  if (selected_ != nullptr) selected_->Text = FCurrentItem->Name;
  if (OnPreviewFile) OnPreviewFile(*this, PreviewFileName(*FCurrentItem));
  if (OnItemChanged) OnItemChanged(*this, FCurrentItem);
}

void TCommonBtlTreeView::SetDetailLevel(int level) {
  if (level == FPreviewLevel) return;
  FPreviewLevel = level;
  RefreshPreview();
}

// Only a left press on an item or a category records a drag start. 0 stands for no start, and
// TreeMouseMove tests FDragX alone for it. A press on a category's icon gets its own mode, which
// Edit takes as a request to change the image.
void TCommonBtlTreeView::TreeMouseDown(TBtlMouseButton button, int x, int y, const TBtlTreeHit& hit) {
  FMode = kBtlModeItem;
  FDragX = FDragY = 0;
  TBtlTreeNode* node = hit.node;
  if (node == nullptr) return;
  const bool left = button == TBtlMouseButton::kLeft;
  if (node->StateIndex == kBtlNodeItem) {
    if (left) FDragX = x, FDragY = y;
  } else if (node->StateIndex == kBtlNodeCategory) {
    if (left) FDragX = x, FDragY = y;
    FMode = hit.part == TBtlHitPart::kIcon ? kBtlModeCategoryIcon : kBtlModeCategory;
  } else {
    FMode = kBtlModeRoot;
  }
}

bool TCommonBtlTreeView::TreeMouseMove(bool leftHeld, int x, int y) {
  if (!leftHeld || FDragX <= 0) return false;
  return std::abs(x - FDragX) > kBtlDragThreshold || std::abs(y - FDragY) > kBtlDragThreshold;
}

// scroll is set before the target is judged, so dragging near the top (-1) or bottom (1) edge
// scrolls even over a place that takes no drop.
bool TCommonBtlTreeView::TreeDragOver(const TBtlTreeHit& hit, int y, int clientHeight, int& scroll) const {
  scroll = 0;
  if (y <= kBtlScrollMargin) {
    scroll = -1;
  } else if (y >= clientHeight - kBtlScrollMargin) {
    scroll = 1;
  }
  const TBtlTreeNode* target = hit.node;
  if (target == nullptr || selected_ == nullptr) return false;
  if (target->StateIndex != kBtlNodeCategory && target->StateIndex != kBtlNodeRoot) return false;
  if (target == selected_->Parent) return false;
  if (selected_->StateIndex == kBtlNodeCategory && target == selected_) return false;
  return true;
}

// The new category or parent is stored first and the node moved only afterwards, so a change that
// throws leaves the tree as it was.
void TCommonBtlTreeView::TreeDragDrop(const TBtlTreeHit& hit) {
  TBtlTreeNode* target = hit.node;
  TBtlTreeNode* dragged = selected_;
  if (target == nullptr || dragged == nullptr || dragged->Data == nullptr) return;
  if (target->StateIndex != kBtlNodeCategory && target->StateIndex != kBtlNodeRoot) return;
  // A drop on the indent is taken as one on the label: the node then stands where its stored
  // category says, not beside the target until the next rebuild.
  if (hit.part != TBtlHitPart::kLabel && hit.part != TBtlHitPart::kIcon && hit.part != TBtlHitPart::kIndent) return;
  // Under itself a node would be cut off from the tree, and a category would become its own
  // ancestor, which no rebuild could show again.
  if (target == dragged || target->IsBelow(dragged) || target == dragged->Parent) return;
  const std::int32_t targetId = target->Category() != nullptr ? target->Category()->ID : 0;
  try {
    if (TCommonBtlItem* item = dragged->Item()) {
      item->SetCategory(targetId);
      dragged->ImageIndex = dragged->SelectedIndex = 0;
    } else if (TCategoryItem* category = dragged->Category()) {
      category->SetParent(targetId);
    } else {
      return;
    }
  } catch (const std::exception& e) {
    ReportError(e.what());
    return;
  }
  TBtlTreeNode* from = dragged->Parent;
  for (auto it = from->Children.begin(); it != from->Children.end(); ++it) {
    if (it->get() != dragged) continue;
    // Ownership is taken out before the erase, which would otherwise destroy the node with its
    // whole subtree. The loop must then end, as the erase invalidates the iterator.
    std::unique_ptr<TBtlTreeNode> moved = std::move(*it);
    from->Children.erase(it);
    moved->Parent = target;
    target->Children.push_back(std::move(moved));
    break;
  }
  StructureChanged();
}

bool TCommonBtlTreeView::TreeEditing(const TBtlTreeNode* node) const {
  return node != nullptr && node->StateIndex != kBtlNodeRoot;
}

// text is both input and answer: an empty or refused name is replaced by the node's old text, so
// the caller gets back what the tree should show.
void TCommonBtlTreeView::TreeEdited(TBtlTreeNode* node, std::string& text) {
  if (node == nullptr) return;
  if (text.empty()) {
    text = node->Text;
    return;
  }
  try {
    if (TCommonBtlItem* item = node->Item()) {
      item->SetName(text);
    } else if (TCategoryItem* category = node->Category()) {
      category->SetName(text);
    } else {
      ReportError(catalogue_text::kNotImplemented);
      text = node->Text;
      return;
    }
  } catch (const std::exception& e) {
    // A name the table would not take stays off the tree too.
    ReportError(e.what());
    text = node->Text;
    return;
  }
  node->Text = text;
}

void TCommonBtlTreeView::New() {
  try {
    if (FMode == kBtlModeItem) {
      NewItem();
    } else {
      NewCategory();
    }
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
}

void TCommonBtlTreeView::Edit() {
  try {
    if (FMode == kBtlModeItem) {
      EditItem();
    } else if (FMode == kBtlModeCategoryIcon && OnEditImage) {
      OnEditImage(*this);
    }
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
}

void TCommonBtlTreeView::Delete() {
  try {
    if (FMode == kBtlModeItem) {
      DeleteItem();
    } else if (FMode == kBtlModeCategory || FMode == kBtlModeCategoryIcon) {
      DeleteCategory();
    }
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
}

void TCommonBtlTreeView::EditItem() {
  TCommonBtlItem* item = selected_ != nullptr ? selected_->Item() : nullptr;
  if (item == nullptr) return;
  if (OnOwnerVisible) OnOwnerVisible(false);
  try {
    item->Edit();
    RefreshPreview();
  } catch (...) {
    if (OnOwnerVisible) OnOwnerVisible(true);
    throw;
  }
  if (OnOwnerVisible) OnOwnerVisible(true);
}

void TCommonBtlTreeView::NewItem() {
  TCommonBtlItem* item = selected_ != nullptr ? selected_->Item() : nullptr;
  if (item == nullptr || !FItems) return;
  if (OnOwnerVisible) OnOwnerVisible(false);
  try {
    std::unique_ptr<TCommonBtlItem> made = FItems->CreateBlankItem();
    made->Assign(*item);
    TCommonBtlItem* added = FItems->Add(std::move(made));
    if (added->New()) {
      Rebuild();
      if (added->Node != nullptr) {
        // Set before Select so that TreeChange finds no change and skips its own refresh; the
        // RefreshPreview below then runs just once.
        FCurrentItem = added;
        Select(static_cast<TBtlTreeNode*>(added->Node));
        RefreshPreview();
      }
    }
  } catch (...) {
    if (OnOwnerVisible) OnOwnerVisible(true);
    throw;
  }
  if (OnOwnerVisible) OnOwnerVisible(true);
}

// An item node counts as 0 like the root, so a category made while an item is selected goes to the
// top level and not into that item's category.
std::int32_t TCommonBtlTreeView::SelectedCategoryId() const {
  const TCategoryItem* category = selected_ != nullptr ? selected_->Category() : nullptr;
  return category != nullptr ? category->ID : 0;
}

void TCommonBtlTreeView::NewCategory() {
  if (!FItems || !FItems->Categories) return;
  TCategoryItem* added = FItems->Categories->AddCategory(platform::Utf8ToOem("Nová kategorie"), SelectedCategoryId());
  if (added == nullptr) return;
  Rebuild();
  if (added->Node == nullptr) return;
  auto* node = static_cast<TBtlTreeNode*>(added->Node);
  Select(node);
  node->ImageIndex = node->SelectedIndex = added->ImageIndex;
  if (OnBeginEdit) OnBeginEdit(node);
}

void TCommonBtlTreeView::DeleteCategory() {
  TCategoryItem* category = selected_ != nullptr ? selected_->Category() : nullptr;
  if (category == nullptr || !FItems || !FItems->Categories) return;
  // A category holding categories stays, so that none is cut off from the root. Its items move to
  // its parent: refusing a category that holds items would leave no category deletable but empty
  // ones, while moving them loses nothing.
  for (const auto& child : selected_->Children) {
    if (child->StateIndex == kBtlNodeCategory) return;
  }
  // Items move before their category goes, so none keeps an id that no longer exists: deleting
  // category 5 under parent 2 turns their 5 into 2.
  FItems->ReassignCategory(category->ID, category->ParentID);
  FItems->Categories->DeleteCategory(category);
  Rebuild();
  // Rebuild has made a new root node, so Expanded is set on that one, and the second
  // StructureChanged announces it.
  FRootNode->Expanded = true;
  StructureChanged();
}

void TCommonBtlTreeView::DeleteItem() {
  TCommonBtlItem* item = selected_ != nullptr ? selected_->Item() : nullptr;
  if (item == nullptr || !FItems) return;
  // The order matters. If DeleteRecord throws, list and tree are still untouched. After it,
  // selected_ and FCurrentItem are dropped before what they point to is destroyed, and the item
  // leaves the list only once no node refers to it.
  item->DeleteRecord();
  TBtlTreeNode* node = selected_;
  TBtlTreeNode* parent = node->Parent;
  selected_ = nullptr;
  if (FCurrentItem == item) FCurrentItem = nullptr;
  for (auto it = parent->Children.begin(); it != parent->Children.end(); ++it) {
    if (it->get() == node) {
      parent->Children.erase(it);
      break;
    }
  }
  FItems->Remove(item);
  StructureChanged();
}

void TCommonBtlTreeView::SelectItemByName(std::string_view id) {
  if (!FItems) return;
  TCommonBtlItem* item = FItems->FindById(id);
  if (item == nullptr || item->Node == nullptr) return;
  auto* node = static_cast<TBtlTreeNode*>(item->Node);
  Select(node);
  if (OnScrollToTop) OnScrollToTop(node);
}

void TCommonBtlTreeView::SetCategoryImage(const platform::TBmpImage& bitmap) {
  TCategoryItem* category = selected_ != nullptr ? selected_->Category() : nullptr;
  if (category == nullptr || !FItems || !FItems->Categories) return;
  try {
    FItems->Categories->SetImage(category, &bitmap);
  } catch (const std::exception& e) {
    ReportError(e.what());
    return;
  }
  selected_->ImageIndex = selected_->SelectedIndex = category->ImageIndex;
  StructureChanged();
}

// The text is stored before OnError runs, because the callback is passed only the view and no
// message. An empty text replaces the stored one without a call.
void TCommonBtlTreeView::ReportError(std::string_view text) {
  FErrorText = std::string(text);
  if (OnError && !FErrorText.empty()) OnError(*this);
}

void TCommonBtlTreeView::StructureChanged() {
  if (OnStructureChanged) OnStructureChanged();
}

}  // namespace kv
