#pragma once
// The item lists: every item of one component kind loaded from its table (named by the drawing's
// link of the kind), with the kind's detail levels and category tree. A list lives as long as the
// browser or editor that made it; it holds its table open and, when it goes, saves its categories
// and removes the working folder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/items/btl_item.h"
#include "catalogue/lists/categories.h"

namespace kv {

class TCommonBtlItems {
 public:
  virtual ~TCommonBtlItems();
  TCommonBtlItems(const TCommonBtlItems&) = delete;
  TCommonBtlItems& operator=(const TCommonBtlItems&) = delete;

  // Builds a list of a kind: raises EBtlItems.
  template <class T>
  static std::unique_ptr<T> Create() {
    std::unique_ptr<T> list(new T());
    static_cast<TCommonBtlItems*>(list.get())->Load();
    return list;
  }
  // Saves the categories and removes the working folder; raises EBtlItems when the folder stays.
  // The destructor does the same without raising.
  void Destroy();

  virtual void LoadCategories(const std::string& file);
  virtual void SaveCategories(const std::string& file);
  virtual std::unique_ptr<TCommonBtlItem> CreateItem(TDataSetView* dataSet) = 0;
  virtual int LinkKind() const = 0;
  std::string LinkAttributeName() const;
  virtual std::unique_ptr<TCommonDetails> CreateDetails() = 0;
  virtual std::unique_ptr<TCommonBtlItem> CreateBlankItem() = 0;
  virtual std::string RelationTableName() const { return {}; }

  int Count() const { return static_cast<int>(items_.size()); }
  TCommonBtlItem* Items(int i) { return items_[static_cast<std::size_t>(i)].get(); }
  TCommonBtlItem* FindById(std::string_view id);
  TCommonBtlItem* Add(std::unique_ptr<TCommonBtlItem> item);
  // Takes the item out of the list and frees it; nothing for one the list does not hold.
  void Remove(TCommonBtlItem* item);
  // The table of the drawing's link of the kind; EBtlItems when the drawing has none.
  std::string TableNameOfKind() const;
  void SetSortOrder(std::uint8_t order);
  void Sort();
  void ReassignCategory(std::int32_t oldId, std::int32_t newId);

  std::unique_ptr<TCatalogueTable> Table;
  std::unique_ptr<TCategories> Categories;
  std::unique_ptr<TCommonDetails> Details;
  std::string WorkingFolder;
  std::string SymbolRoot;
  std::string CategoryFile;
  std::uint8_t SortOrder = 0;

 protected:
  TCommonBtlItems() = default;
  virtual void Load();

 private:
  bool destroyed_ = false;
  std::vector<std::unique_ptr<TCommonBtlItem>> items_;
};

template <class ItemT, class DetailsT, int KindT>
class TKindItems : public TCommonBtlItems {
 public:
  std::unique_ptr<TCommonBtlItem> CreateItem(TDataSetView* dataSet) override { return CreateBtlItem<ItemT>(dataSet); }
  int LinkKind() const override { return KindT; }
  std::unique_ptr<TCommonDetails> CreateDetails() override {
    auto details = std::make_unique<DetailsT>();
    details->Load();
    return details;
  }
  std::unique_ptr<TCommonBtlItem> CreateBlankItem() override { return CreateBlankBtlItem<ItemT>(); }
};

class TWindowItems final : public TKindItems<TWindowItem, TWindowDetails, 2> {};
class TDoorItems final : public TKindItems<TDoorItem, TDoorDetails, 3> {};
class TWallItems final : public TKindItems<TWallItem, TWallDetails, 1> {};

class TJambItems : public TCommonBtlItems {
 public:
  bool RelationTableExists() const;
  void CreateRelationTable();
  void SaveRelation(TJambItem* jamb);
  void RemoveRelation(TJambItem* jamb);
  bool RelationExists(std::string_view wallId, std::string_view jambId) const;
  void RefreshFitsWall();

  std::unique_ptr<TWallItem> CurrentWall;

 protected:
  void Load() override;
};

class TJambWinItems final : public TJambItems {
 public:
  std::unique_ptr<TCommonBtlItem> CreateItem(TDataSetView* dataSet) override {
    return CreateBtlItem<TJambWinItem>(dataSet);
  }
  int LinkKind() const override { return 4; }
  std::unique_ptr<TCommonDetails> CreateDetails() override {
    auto details = std::make_unique<TJambWinDetails>();
    details->Load();
    return details;
  }
  std::unique_ptr<TCommonBtlItem> CreateBlankItem() override { return CreateBlankBtlItem<TJambWinItem>(); }
  std::string RelationTableName() const override { return "Z_WJambWin"; }
};

class TJambDoorItems final : public TJambItems {
 public:
  std::unique_ptr<TCommonBtlItem> CreateItem(TDataSetView* dataSet) override {
    return CreateBtlItem<TJambDoorItem>(dataSet);
  }
  int LinkKind() const override { return 5; }
  std::unique_ptr<TCommonDetails> CreateDetails() override {
    auto details = std::make_unique<TJambDoorDetails>();
    details->Load();
    return details;
  }
  std::unique_ptr<TCommonBtlItem> CreateBlankItem() override { return CreateBlankBtlItem<TJambDoorItem>(); }
  std::string RelationTableName() const override { return "Z_WJambDoor"; }
};

// The root of the 2D, cut and wall symbols: path slot 2 and the second "\"-separated part of
// message 6823; a system path ending in "/".
std::string CatalogueSymbolRoot();

}  // namespace kv
