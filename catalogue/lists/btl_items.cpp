/*
 * Loads the items of one component kind from its table, keeps their order and categories, and
 * records which jambs fit the current wall. Load runs right after construction, because it calls
 * virtual methods: it readies the working folder, opens the table, makes an item per record and
 * lends each one a plain pointer to the shared detail levels. Destroy does its work once, whether
 * called directly or by the destructor. Jamb lists extend Load with a relation table and a current
 * wall, and each jamb's flag is worked out from those two.
 */
#include "catalogue/lists/btl_items.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "catalogue/dm/data_module.h"
#include "catalogue/items/catalogue_errors.h"
#include "catalogue/lists/catalogue_links.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/seams.h"
#include "platform/files/files.h"

namespace kv {

namespace {
constexpr int kListsSymbolRootSlot = 2;
constexpr int kTrvFolderText = 6823;

// Folds byte by byte in the C locale. The cast to unsigned char is needed because tolower is
// undefined for negative values, which accented letters can have in a plain char.
std::string ListsLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

std::string CatalogueSymbolRoot() {
  const std::string text = MessageText(kTrvFolderText);
  std::string part;
  const std::size_t first = text.find('\\');
  if (first != std::string::npos) part = text.substr(first + 1, text.find('\\', first + 1) - first - 1);
  std::string root = PathPort().PathSlot(kListsSymbolRootSlot);
  if (!root.empty() && root.back() != '\\' && root.back() != '/') root += '\\';
  std::string path = CatalogueSystemPath(root + part);
  // An empty path stays empty, since adding a slash would turn it into the file system's root.
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// An exception leaving a destructor would end the program, so a failed save or removal is dropped
// here. The derived part is already gone, so SaveCategories runs in its base version.
TCommonBtlItems::~TCommonBtlItems() {
  try {
    Destroy();
  } catch (const std::exception&) {
  }
}

std::string TCommonBtlItems::LinkAttributeName() const { return KindAttributeName(LinkKind()); }

std::string TCommonBtlItems::TableNameOfKind() const {
  const std::string name = GetCatalogueTableName(LinkKind());
  if (name.empty()) throw EBtlItems(std::string(catalogue_text::kNoDatabaseName));
  return name;
}

void TCommonBtlItems::Load() {
  const std::string tableName = TableNameOfKind();
  dblib::dbRepairMdxFlag(CatalogueTablePath(tableName));
  SortOrder = 0;
  SymbolRoot = CatalogueSymbolRoot();
  WorkingFolder = GetWorkFolder();
  std::error_code error;
  // The error code only keeps create_directories from throwing; the second folder check decides.
  if (!platform::FolderExists(WorkingFolder)) std::filesystem::create_directories(WorkingFolder, error);
  if (!platform::FolderExists(WorkingFolder)) {
    throw EBtlItems(CatalogueText(catalogue_text::kCannotMakeFolder, WorkingFolder));
  }
  Table = std::make_unique<TCatalogueTable>(tableName);
  try {
    Details = CreateDetails();
    Table->Open();
    for (bool more = Table->First(); more; more = Table->Next()) {
      std::unique_ptr<TCommonBtlItem> item = CreateItem(Table.get());
      item->Details = Details.get();
      item->WorkingFolder = WorkingFolder;
      item->SymbolRoot = SymbolRoot;
      Add(std::move(item));
    }
    Categories = std::make_unique<TCategories>();
    CategoryFile = CatalogueDatabaseFolder() + tableName + "_C.dbf";
    LoadCategories(CategoryFile);
  } catch (const std::exception& e) {
    // Items hold pointers to Details, so they go first. With destroyed_ set, the destructor of the
    // half-loaded list writes no categories.
    items_.clear();
    Details.reset();
    Categories.reset();
    Table.reset();
    destroyed_ = true;
    throw EBtlItems(e.what());
  }
}

void TCommonBtlItems::Destroy() {
  if (destroyed_) return;
  // Set before any work, so a call after a failed one does nothing.
  destroyed_ = true;
  std::string failure;
  try {
    SaveCategories(CategoryFile);
  } catch (const std::exception& e) {
    // A failed save is kept for later so that the table and folder are still released. If the
    // folder also stays, its error is the one raised.
    failure = e.what();
  }
  Categories.reset();
  items_.clear();
  Table.reset();
  Details.reset();
  if (!WorkingFolder.empty() && !platform::RemoveFolderFiles(WorkingFolder)) {
    throw EBtlItems(CatalogueText(catalogue_text::kCannotRemoveFolder, WorkingFolder));
  }
  if (!failure.empty()) throw EBtlItems(failure);
}

void TCommonBtlItems::LoadCategories(const std::string& file) {
  // LoadFromFile raises for a missing file, so a kind without one starts with an empty tree.
  if (Categories && platform::FileExists(file)) Categories->LoadFromFile(file);
}

void TCommonBtlItems::SaveCategories(const std::string& file) {
  if (Categories) Categories->SaveToFile(file);
}

TCommonBtlItem* TCommonBtlItems::FindById(std::string_view id) {
  for (auto& item : items_) {
    if (item->ID == id) return item.get();
  }
  return nullptr;
}

TCommonBtlItem* TCommonBtlItems::Add(std::unique_ptr<TCommonBtlItem> item) {
  items_.push_back(std::move(item));
  return items_.back().get();
}

void TCommonBtlItems::Remove(TCommonBtlItem* item) {
  const auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; });
  if (it != items_.end()) items_.erase(it);
}

void TCommonBtlItems::SetSortOrder(std::uint8_t order) {
  if (SortOrder == order) return;
  SortOrder = order;
  Sort();
}

// Order 1 sorts by id and 3 by name without case. Other values leave the items as they stand, so
// going back to 0 does not restore the table's order.
void TCommonBtlItems::Sort() {
  if (SortOrder == 1) {
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return a->ID < b->ID; });
  } else if (SortOrder == 3) {
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto& a, const auto& b) { return ListsLower(a->Name) < ListsLower(b->Name); });
  }
}

void TCommonBtlItems::ReassignCategory(std::int32_t oldId, std::int32_t newId) {
  for (auto& item : items_) {
    if (item->Category == oldId) item->SetCategory(newId);
  }
}

// ---- Jambs --------------------------------------------------------------------------------------

void TJambItems::Load() {
  // The base list must be loaded first, because RefreshFitsWall walks its items. The current wall
  // is a blank item carrying just its id, which is what the relation lookup needs.
  TCommonBtlItems::Load();
  if (!RelationTableExists()) CreateRelationTable();
  CurrentWall = CreateBlankBtlItem<TWallItem>();
  CurrentWall->ID = GetCurrentWallId();
  RefreshFitsWall();
}

bool TJambItems::RelationTableExists() const { return RelationTableFileExists(RelationTableName()); }

void TJambItems::CreateRelationTable() {
  if (!CreateRelationTableFile(RelationTableName())) {
    throw EBtlItems(CatalogueText(catalogue_text::kCannotWrite, CatalogueTablePath(RelationTableName())));
  }
}

bool TJambItems::RelationExists(std::string_view wallId, std::string_view jambId) const {
  return FindRelation(RelationTableName(), wallId, jambId) == 1;
}

void TJambItems::RefreshFitsWall() {
  for (int i = 0; i < Count(); ++i) {
    auto* jamb = static_cast<TJambItem*>(Items(i));
    jamb->SetFitsWall(CurrentWall && RelationExists(CurrentWall->ID, jamb->ID));
  }
}

void TJambItems::SaveRelation(TJambItem* jamb) {
  if (jamb == nullptr || !CurrentWall) return;
  if (!RelationTableExists()) CreateRelationTableFile(RelationTableName());
  // The flag follows the result of the insert. If the table could not be made, it keeps its old
  // value.
  if (RelationTableExists()) jamb->SetFitsWall(InsertRelation(RelationTableName(), CurrentWall->ID, jamb->ID));
}

void TJambItems::RemoveRelation(TJambItem* jamb) {
  if (jamb == nullptr || !CurrentWall || !RelationTableExists()) return;
  if (CurrentWall->ID.empty() || jamb->ID.empty()) {
    jamb->SetFitsWall(true);
    return;
  }
  // A failed delete leaves the jamb marked as fitting, in step with the record that is still
  // there.
  jamb->SetFitsWall(!DeleteRelation(RelationTableName(), CurrentWall->ID, jamb->ID));
}

}  // namespace kv
