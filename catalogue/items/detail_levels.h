#pragma once
// Detail levels: named levels of drawing detail for which each catalogue item has its own 2D
// symbol (and by kind its cut and wall symbols), read from the detail table (message 6248) of the
// database folder, one record a level, columns by position. Sub-folders are kept as stored
// (Windows form).
#include <memory>
#include <string>
#include <vector>

namespace kv {

struct TDetailItem {
  std::string Name;
  std::string Symbol2DFolder;
  std::string JambFolder;
  std::string WallFolder;
  std::string CutFolder;
};

class TCommonDetails {
 public:
  virtual ~TCommonDetails() = default;
  // Reads the detail table; a table that cannot be read raises EDetails with the reason.
  void Load();
  const std::vector<TDetailItem>& Items() const { return items_; }
  int Count() const { return static_cast<int>(items_.size()); }
  const TDetailItem& operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }
  // Tests and the editors' previews make levels without a table.
  void Add(TDetailItem item) { items_.push_back(std::move(item)); }

 protected:
  // Column of each field; -1 leaves it empty.
  struct TColumns {
    int symbol2D, jamb, wall, cut;
  };
  virtual TColumns Columns() const = 0;

 private:
  std::vector<TDetailItem> items_;
};

class TWindowDetails final : public TCommonDetails {
  TColumns Columns() const override { return {7, 8, 4, 9}; }
};
class TDoorDetails final : public TCommonDetails {
  TColumns Columns() const override { return {11, 12, 4, 13}; }
};
class TWallDetails final : public TCommonDetails {
  TColumns Columns() const override { return {4, -1, -1, -1}; }
};
class TJambWinDetails final : public TCommonDetails {
  TColumns Columns() const override { return {8, 8, 4, -1}; }
};
class TJambDoorDetails final : public TCommonDetails {
  TColumns Columns() const override { return {12, 12, 4, -1}; }
};

}  // namespace kv
