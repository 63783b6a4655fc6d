#pragma once
// The catalogue's tables in the database "laKAVREL": dBase files in the database folder, read and
// written a record at a time through a cursor, and one-record answers of lookups. A record is
// seen through TDataSetView, so that an item loads alike from its list's table and from a lookup.
//
// Failures of the engine raise std::runtime_error with the engine's text; the catalogue classes
// turn them into their own exceptions. Texts are CP852.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbase/dbf_table.h"

namespace kv {

// The database folder (the data module's, else path slot 18), a system path ending in "/".
std::string CatalogueDatabaseFolder();
// The system path of a table of the database: folder + name + ".dbf" (an extension given is kept).
std::string CatalogueTablePath(std::string_view name);
// A name in the Windows form (path slots, stored symbol paths) as a system path.
std::string CatalogueSystemPath(std::string_view name);

// One record's fields, by position and by name (without regard to case).
class TDataSetView {
 public:
  virtual ~TDataSetView() = default;
  virtual int FieldCount() const = 0;
  virtual int FieldIndex(std::string_view name) const = 0;
  virtual std::string FieldName(int index) const = 0;
  // Empty for a field that does not exist.
  virtual std::string FieldText(int index) const = 0;
  std::string FieldText(std::string_view name) const;
};

// A record copied out of a table: what a lookup answers.
class TCatalogueRecord final : public TDataSetView {
 public:
  int FieldCount() const override { return static_cast<int>(names.size()); }
  int FieldIndex(std::string_view name) const override;
  std::string FieldName(int index) const override;
  std::string FieldText(int index) const override;
  using TDataSetView::FieldText;

  std::vector<std::string> names;
  std::vector<std::string> values;
};

class TCatalogueTable final : public TDataSetView {
 public:
  // A table of the database by name ("ZDI", "ZDI.dbf"), or a full system path with extension.
  explicit TCatalogueTable(std::string name) : name_(std::move(name)) {}
  static std::unique_ptr<TCatalogueTable> FromPath(std::string path);

  const std::string& Name() const { return name_; }
  std::string Path() const;
  bool Active() const { return table_ != nullptr; }
  // Opens for writing, or for reading only where a lookup only reads (raises on failure); a second
  // call does nothing.
  void Open(bool readOnly = false);
  void Close();
  platform::dbase::TDbfTable* Dbf() { return table_.get(); }

  // The cursor: 0 before the first record. Deleted records are skipped.
  std::uint32_t RecNo() const { return recNo_; }
  void SetRecNo(std::uint32_t recNo) { recNo_ = recNo; }
  bool First();
  bool Next();
  std::uint32_t LiveCount();

  int FieldCount() const override;
  int FieldIndex(std::string_view name) const override;
  std::string FieldName(int index) const override;
  std::string FieldText(int index) const override;
  using TDataSetView::FieldText;
  // Raise when the field does not exist or the value does not fit it.
  void SetField(int index, std::string_view text);
  void SetField(std::string_view name, std::string_view text);

  // A new blank record becomes the current one.
  void Append();
  void DeleteCurrent();
  // Moves to the first live record whose field equals the value (trailing blanks ignored; case
  // kept or ignored); false and the cursor kept when none does.
  bool Locate(int field, std::string_view value, bool ignoreCase);
  // The current record copied out.
  TCatalogueRecord Snapshot() const;

 private:
  std::string name_;
  bool fullPath_ = false;
  std::unique_ptr<platform::dbase::TDbfTable> table_;
  std::uint32_t recNo_ = 0;
};

// Raises std::runtime_error with the engine's text unless the result is kOk.
void CheckDbf(platform::dbase::TDbfResult result);

// Reals in files: general format, up to 15 significant digits, "." whatever the locale.
std::string FormatCatalogueReal(double value);
// A real in a text ("." or ","; blanks around); false when it does not read.
bool ParseCatalogueReal(std::string_view text, double& value);

}  // namespace kv
