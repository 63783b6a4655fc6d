/*
 * Keeps a category tree in memory as a flat list of items linked by ParentID, and carries it to
 * and from a dBase table. Loading turns each record into an item with State 0; setters, Add and
 * MarkDeleted raise the State, and SaveToFile replays those states on the table and resets them.
 * AddCategory and DeleteCategory save at once through SaveNow, which needs FileName, set by an
 * earlier load or save. Items refer to their pictures by index into Images, whose first three
 * entries are built-in icons, so an index of 3 or more means a picture that came from a bitmap.
 */
#include "catalogue/lists/categories.h"

#include <algorithm>
#include <cctype>

#include "catalogue/dm/data_module.h"
#include "catalogue/items/catalogue_errors.h"
#include "catalogue/items/catalogue_table.h"
#include "platform/files/files.h"

namespace kv {

namespace {

constexpr std::array<std::uint8_t, 3> kCategoryOlive = {128, 128, 0};

// Compares the last four characters without regard to case, so "walls_C.DBF" passes; a shorter
// name is refused before substr could go wrong.
bool CategoryDbfName(std::string_view file) {
  if (file.size() < 4) return false;
  std::string ext(file.substr(file.size() - 4));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".dbf";
}

std::string CategoryLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The fraction is cut, not rounded: "12.9" gives 12. Text that cannot be parsed gives 0.
std::int32_t CategoryNumber(const std::string& text) {
  double v = 0;
  return ParseCatalogueReal(text, v) ? static_cast<std::int32_t>(v) : 0;
}

// A point beyond the width or height, or an index past the palette's end, gives black instead of
// reading outside the arrays. Negative coordinates are not checked; the callers here pass 0 and
// 15.
std::array<std::uint8_t, 3> CategoryPixelColour(const platform::TBmpImage& image, int x, int y) {
  if (x >= image.width || y >= image.height) return {0, 0, 0};
  const std::uint8_t index = image.pixels[static_cast<std::size_t>(y * image.width + x)];
  return index < image.palette.size() ? image.palette[index] : std::array<std::uint8_t, 3>{0, 0, 0};
}

// dBase character fields are padded with spaces to their full width; leading spaces are kept,
// since they belong to the text.
std::string CategoryTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

platform::TBmpImage CategoryIconSized(const platform::TBmpImage& image) {
  platform::TBmpImage out;
  out.width = out.height = kCategoryIconSide;
  // An image without a palette gets a single black entry, so that index 0, used for the grown
  // area, still names a colour.
  out.palette = image.palette.empty() ? std::vector<std::array<std::uint8_t, 3>>{{0, 0, 0}} : image.palette;
  out.pixels.assign(kCategoryIconSide * kCategoryIconSide, 0);
  // The image is cut or padded from its first row and column, not scaled: one 20 wide and 10 high
  // gives columns 0 to 15 of rows 0 to 9, and rows 10 to 15 stay at index 0.
  for (int y = 0; y < std::min(image.height, kCategoryIconSide); ++y) {
    for (int x = 0; x < std::min(image.width, kCategoryIconSide); ++x) {
      out.pixels[static_cast<std::size_t>(y * kCategoryIconSide + x)] =
          image.pixels[static_cast<std::size_t>(y * image.width + x)];
    }
  }
  return out;
}

platform::TBmpImage CategoryProgramIcon(int n) {
  // Olive is the transparent colour; a folder in yellow (0, 1) or a grey box (2), outlined dark.
  platform::TBmpImage icon;
  icon.width = icon.height = kCategoryIconSide;
  // The order matters, because pixels hold indexes: 0 olive, 1 the dark outline, 2 the yellow
  // fill, 3 the grey fill.
  icon.palette = {kCategoryOlive, {64, 64, 64}, {255, 224, 96}, {192, 192, 192}};
  icon.pixels.assign(kCategoryIconSide * kCategoryIconSide, 0);
  const std::uint8_t fill = n == 2 ? 3 : 2;
  // Icon 1 starts two rows lower than the others. The tab drawn below sits one row above the box,
  // so at row 4 for icon 1 and row 2 for icon 0.
  const int top = n == 1 ? 5 : 3;
  for (int y = top; y <= 13; ++y) {
    for (int x = 1; x <= 14; ++x) {
      const bool edge = y == top || y == 13 || x == 1 || x == 14;
      icon.pixels[static_cast<std::size_t>(y * kCategoryIconSide + x)] = edge ? 1 : fill;
    }
  }
  if (n != 2) {
    for (int x = 1; x <= 6; ++x) icon.pixels[static_cast<std::size_t>((top - 1) * kCategoryIconSide + x)] = 1;
  }
  return icon;
}

// State changes just when the value really differs, so setting the same name again causes no write
// at the next save. SetHint and SetParent follow the same rule.
void TCategoryItem::SetName(std::string_view name) {
  if (Name != name) Name = std::string(name), State = 1;
}
void TCategoryItem::SetHint(std::string_view hint) {
  if (Hint != hint) Hint = std::string(hint), State = 1;
}
void TCategoryItem::SetParent(std::int32_t parent) {
  if (ParentID != parent) ParentID = parent, State = 1;
}

TCategories::TCategories() {
  // These three must come first: SetImage and SaveToFile tell built-in icons from loaded ones by
  // the index alone.
  for (int i = 0; i < 3; ++i) Images.push_back({CategoryProgramIcon(i), kCategoryOlive});
}

TCategoryItem* TCategories::FindById(std::int32_t id) {
  for (auto& item : items_) {
    if (item->ID == id) return item.get();
  }
  return nullptr;
}

// An empty list gives 0, so that the first id made from it is 1.
std::int32_t TCategories::MaxId() const {
  std::int32_t max = 0;
  for (const auto& item : items_) max = std::max(max, item->ID);
  return max;
}

std::vector<TCategoryItem*> TCategories::Children(std::int32_t parentId) {
  std::vector<TCategoryItem*> children;
  for (auto& item : items_) {
    if (item->ParentID == parentId) children.push_back(item.get());
  }
  return children;
}

TCategoryItem* TCategories::Add(std::unique_ptr<TCategoryItem> item) {
  // This id is provisional: it is unique in the list, but SaveToFile replaces it with one made
  // from the file when the item is appended.
  if (item->ID == -1) item->ID = MaxId() + 1;
  // Set whatever the State was before, so a caller that adds a stored record must put it back to
  // 0, as LoadFromFile does.
  item->State = 2;
  items_.push_back(std::move(item));
  // The pointer stays valid while the list grows or is sorted, since the vector moves the owning
  // pointers and not the items.
  return items_.back().get();
}

TCategoryItem* TCategories::AddCategory(std::string_view name, std::int32_t parentId) {
  auto item = std::make_unique<TCategoryItem>();
  item->SetParent(parentId);
  item->SetName(name);
  TCategoryItem* added = Add(std::move(item));
  try {
    SaveNow();
    return added;
  } catch (const std::exception&) {
    // Add put the item at the end, so this removes and frees exactly the one that could not be
    // saved.
    items_.pop_back();
    return nullptr;
  }
}

void TCategories::DeleteCategory(TCategoryItem* item) {
  const auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; });
  if (it == items_.end()) return;
  // The record is deleted from the file before the item leaves the list, because SaveToFile finds
  // its work in the list. If saving throws, the item stays, still marked 3. Afterwards the
  // caller's pointer is dangling.
  item->MarkDeleted();
  SaveNow();
  items_.erase(it);
}

int TCategories::AddIcon(const platform::TBmpImage& bitmap) {
  const platform::TBmpImage sized = CategoryIconSized(bitmap);
  // A trial encoding: a picture that cannot be written as BMP later is not taken up, and the item
  // gets the default icon.
  if (EncodeBmp(sized).empty()) return kDefaultCategoryIcon;
  // The pixel in column 0 of row 15 gives the transparent colour.
  Images.push_back({sized, CategoryPixelColour(sized, 0, 15)});
  return static_cast<int>(Images.size()) - 1;
}

void TCategories::SetImage(TCategoryItem* item, const platform::TBmpImage* bitmap) {
  if (item == nullptr) return;
  if (bitmap == nullptr) {
    item->ImageIndex = kDefaultCategoryIcon;
  } else if (item->ImageIndex < 3) {
    // An item on a built-in icon gets an entry of its own; one that already has its own picture
    // has it replaced in place, so its index stays and the shared icons are not touched.
    item->ImageIndex = AddIcon(*bitmap);
  } else {
    const platform::TBmpImage sized = CategoryIconSized(*bitmap);
    Images[static_cast<std::size_t>(item->ImageIndex)] = {sized, CategoryPixelColour(sized, 0, 15)};
  }
  item->State = 1;
}

void TCategories::SetSortOrder(std::uint8_t order) {
  if (SortOrder == order) return;
  SortOrder = order;
  Sort();
}

// The sort is stable, so items with equal keys keep their order: sorting by name and then by
// parent leaves siblings in name order. An order other than 1, 2 or 3 changes nothing.
void TCategories::Sort() {
  const auto by = [&](auto key) {
    std::stable_sort(items_.begin(), items_.end(), [&](const auto& a, const auto& b) { return key(*a) < key(*b); });
  };
  if (SortOrder == 1) by([](const TCategoryItem& c) { return c.ID; });
  if (SortOrder == 2) by([](const TCategoryItem& c) { return c.ParentID; });
  if (SortOrder == 3) by([](const TCategoryItem& c) { return CategoryLower(c.Name); });
}

void TCategories::SaveNow() {
  // A list without a file name is not an error: the changes wait in the items' States.
  if (!FileName.empty()) SaveToFile(FileName);
}

void TCategories::LoadFromFile(const std::string& file) {
  FileName = file;
  if (!platform::FileExists(file)) throw ECategories(CatalogueText(catalogue_text::kFileNotFound, file));
  // The old items are dropped after the file is known to exist, so a missing file leaves the list
  // as it was.
  ClearItems();
  if (!CategoryDbfName(file)) throw ECategories(std::string(catalogue_text::kNotImplemented));
  try {
    dblib::dbRepairMdxFlag(file);
    const auto table = TCatalogueTable::FromPath(CatalogueSystemPath(file));
    table->Open();
    for (bool more = table->First(); more; more = table->Next()) {
      auto item = std::make_unique<TCategoryItem>();
      item->ID = CategoryNumber(table->FieldText(std::string_view("ID")));
      item->ParentID = CategoryNumber(table->FieldText(std::string_view("PARENTID")));
      item->Name = CategoryTrimmed(table->FieldText(std::string_view("NAME")));
      item->Hint = CategoryTrimmed(table->FieldText(std::string_view("HINT")));
      const std::string blob = table->FieldText(std::string_view("IMAGE"));
      platform::TBmpImage bitmap;
      item->ImageIndex = blob.empty() ? kDefaultCategoryIcon
                         : platform::DecodeBmp(blob, bitmap) ? AddIcon(bitmap)
                                                             : kDefaultCategoryIcon;
      TCategoryItem* added = Add(std::move(item));
      // Add marked the item as new; without this the next save would append every loaded record a
      // second time.
      added->State = 0;
    }
  } catch (const ECategories&) {
    throw;
  } catch (const std::exception& e) {
    // Other standard exceptions become ECategories with the same text, so callers need to handle
    // one type.
    throw ECategories(e.what());
  }
}

void TCategories::SaveToFile(const std::string& file) {
  FileName = file;
  if (!CategoryDbfName(file)) throw ECatalogue(std::string(catalogue_text::kNotImplemented));
  const std::string path = CatalogueSystemPath(file);
  using platform::dbase::TDbfField;
  if (!platform::FileExists(path)) {
    const platform::dbase::TDbfResult r =
        platform::dbase::TDbfTable::Create(path, {TDbfField{"ID", 'N', 10, 0, 0}, TDbfField{"PARENTID", 'N', 10, 0, 0},
                                                  TDbfField{"NAME", 'C', 50, 0, 0}, TDbfField{"HINT", 'C', 254, 0, 0},
                                                  TDbfField{"IMAGE", 'B', 10, 0, 0}});
    if (r != platform::dbase::TDbfResult::kOk) throw ECategories(platform::dbase::DbfResultText(r));
  }
  // Comes after the creation, so saving an empty list still makes the table.
  if (items_.empty()) return;
  try {
    const auto table = TCatalogueTable::FromPath(path);
    table->Open();
    const int idField = table->FieldIndex("ID");
    // Writes into the table's current record, so the caller must have located or appended it
    // first. Texts are cut to the field widths, 50 and 254.
    const auto writeFields = [&](const TCategoryItem& item) {
      table->SetField(std::string_view("PARENTID"), std::to_string(item.ParentID));
      table->SetField(std::string_view("NAME"), item.Name.substr(0, 50));
      table->SetField(std::string_view("HINT"), item.Hint.substr(0, 254));
      if (item.ImageIndex > 2 && static_cast<std::size_t>(item.ImageIndex) < Images.size()) {
        const std::string bmp = EncodeBmp(Images[static_cast<std::size_t>(item.ImageIndex)].image);
        if (!dblib::dbBitmapToBlob(table->Dbf(), static_cast<std::int32_t>(table->RecNo()), "IMAGE", bmp)) {
          throw ECategories(CatalogueText(catalogue_text::kCannotWrite, file));
        }
      }
    };
    // The new id is one more than that of the last record visited, then raised while a record
    // already holds it. With ids 1, 4, 3 in the file it starts at 4, finds it taken and uses 5; an
    // empty table gives 1.
    const auto append = [&](TCategoryItem& item) {
      std::int32_t candidate = 1;
      std::uint32_t last = 0;
      for (bool more = table->First(); more; more = table->Next()) last = table->RecNo();
      if (last != 0) {
        table->SetRecNo(last);
        candidate = CategoryNumber(table->FieldText(idField)) + 1;
      }
      while (table->Locate(idField, std::to_string(candidate), false)) ++candidate;
      // The item takes the file's id, so an ID read before the save may no longer be right.
      item.ID = candidate;
      table->Append();
      table->SetField(idField, std::to_string(candidate));
      writeFields(item);
    };
    for (auto& p : items_) {
      TCategoryItem& item = *p;
      switch (item.State) {
        case 1:
          if (table->Locate(idField, std::to_string(item.ID), false)) {
            writeFields(item);
          } else {
            // The file has no such record, as happens when a new item was changed by a setter
            // before its first save and its State went from 2 to 1.
            append(item);
          }
          break;
        case 2: append(item); break;
        case 3:
          if (table->Locate(idField, std::to_string(item.ID), false)) table->DeleteCurrent();
          break;
        default: break;
      }
      // Reset item by item: if a later one fails, those already written are not written again by
      // the next save.
      item.State = 0;
    }
  } catch (const ECategories&) {
    throw;
  } catch (const std::exception& e) {
    throw ECategories(e.what());
  }
}

}  // namespace kv
