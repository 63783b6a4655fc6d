#pragma once
// The category tree of a catalogue table: a second dBase table beside it (name + "_C.dbf") with
// ID, PARENTID, NAME, HINT and a 16 x 16 icon in the IMAGE blob. Changes are kept in each item's
// State (1 changed, 2 new, 3 deleted) until the list is saved; ids of new categories are made
// from the file, not from the list, so that two lists saving into one file never share an id.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pictures/bmp_file.h"

namespace kv {

inline constexpr int kDefaultCategoryIcon = 2;
inline constexpr int kCategoryIconSide = 16;

class TCategoryItem {
 public:
  void SetName(std::string_view name);
  void SetHint(std::string_view hint);
  void SetParent(std::int32_t parent);
  void MarkDeleted() { State = 3; }

  std::int32_t ID = -1;
  std::int32_t ParentID = 0;
  std::string Name;
  std::string Hint;
  std::uint8_t State = 0;  // 0 stored, 1 changed, 2 new, 3 deleted
  void* Node = nullptr;
  int ImageIndex = kDefaultCategoryIcon;
};

struct TCategoryIcon {
  platform::TBmpImage image;
  std::array<std::uint8_t, 3> transparent{};
};

class TCategories {
 public:
  TCategories();
  virtual ~TCategories() = default;
  // Raise ECategories.
  virtual void LoadFromFile(const std::string& file);
  virtual void SaveToFile(const std::string& file);
  virtual void SaveNow();

  void ClearItems() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TCategoryItem* Items(int i) { return items_[static_cast<std::size_t>(i)].get(); }
  TCategoryItem* FindById(std::int32_t id);
  std::int32_t MaxId() const;
  // The items with the parent id; empty when none (the list does not own them).
  std::vector<TCategoryItem*> Children(std::int32_t parentId);
  TCategoryItem* Add(std::unique_ptr<TCategoryItem> item);
  // The new category, saved at once; nullptr when anything failed.
  TCategoryItem* AddCategory(std::string_view name, std::int32_t parentId);
  void DeleteCategory(TCategoryItem* item);
  // A bitmap cut or grown to 16 x 16, or none for the default icon.
  void SetImage(TCategoryItem* item, const platform::TBmpImage* bitmap);
  void SetSortOrder(std::uint8_t order);
  void Sort();

  std::string FileName;
  std::vector<TCategoryIcon> Images;
  std::uint8_t SortOrder = 0;

 private:
  int AddIcon(const platform::TBmpImage& bitmap);
  std::vector<std::unique_ptr<TCategoryItem>> items_;
};

// The program's icons "CATEGORY0".."CATEGORY2" (closed and open folder, the default category).
platform::TBmpImage CategoryProgramIcon(int n);
// Cut or grown (new pixels take index 0) to 16 x 16.
platform::TBmpImage CategoryIconSized(const platform::TBmpImage& image);

}  // namespace kv
