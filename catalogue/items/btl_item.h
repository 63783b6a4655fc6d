#pragma once
// Catalogue items: one record of a component table held as an object (a window, a door, a wall, a
// window jamb or a door jamb). An item reads and writes its own record, knows its symbol files
// (a 2D symbol per detail level, a cut symbol, a 3D symbol with its parameters, a hole symbol)
// and runs the edit cycle: an outside editor works on copies of those files in the working
// folder, fed through "VIDeda.cfg" and "SYM_3D.PAR", and what it accepted is copied back.
//
// Lengths are metres in the tables and in the fields, centimetres in "SYM_3D.PAR". Texts are
// CP852; paths stored in records keep their Windows form ("\"), working paths are system paths.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/items/catalogue_table.h"
#include "catalogue/items/detail_levels.h"

namespace kv {

// Copy kinds of the edit cycle.
inline constexpr std::uint8_t kCopy2D = 0;
inline constexpr std::uint8_t kCopyCut = 1;
inline constexpr std::uint8_t kCopyWall = 2;
inline constexpr std::uint8_t kCopy3D = 3;
inline constexpr std::uint8_t kCopyPar = 4;
inline constexpr std::uint8_t kCopyHole = 5;

inline constexpr std::uint8_t kEditIdle = 1;
inline constexpr std::uint8_t kEditExisting = 2;
inline constexpr std::uint8_t kEditNew = 3;

// Drawing units per metre of the catalogue's measures.
inline constexpr double kCatalogueUnitsPerMetre = 1000.0 / 0.79375;

// One working copy.
struct TCopyInfo {
  bool SourceExists = false;
  bool WorkExists = false;
  std::uint8_t Kind = 0;
  std::string SourcePath;  // system paths
  std::string WorkPath;
};
using TFileList = std::vector<TCopyInfo>;

// The local time an id is made of: days since 31 December 1999 and milliseconds since midnight.
struct TCatalogueClockTime {
  std::int32_t day = 0;
  std::int32_t millisecond = 0;
};
using TCatalogueClock = std::function<TCatalogueClockTime()>;
// The clock of new ids; an empty function restores the system clock. Kept per context.
void SetCatalogueClock(TCatalogueClock clock);
TCatalogueClockTime CatalogueClockNow();
// The day number of a calendar date (1 January 2000 is 1).
std::int32_t CatalogueDayNumber(int year, int month, int day);

class TCommonBtlItem {
 public:
  virtual ~TCommonBtlItem() = default;
  TCommonBtlItem(const TCommonBtlItem&) = delete;
  TCommonBtlItem& operator=(const TCommonBtlItem&) = delete;

  // ---- Virtual operations ----
  virtual void PrepareEdit();
  virtual void UpdateRecord() = 0;
  // Reads the data set's current record; none: only the kind letter is set and Table cleared.
  virtual void LoadFromTable(TDataSetView* dataSet) = 0;
  virtual void AppendRecord() = 0;
  virtual void ApplyNewFileNames();
  virtual void LoadPar();
  virtual void WriteEditorConfig();
  virtual void SavePar();
  // 1 when the editor accepted its work.
  virtual int RunEditor() = 0;
  virtual bool IsSelectable() const = 0;
  virtual std::string DefaultSymbolFolder(int copyKind) const;
  virtual void Assign(const TCommonBtlItem& item);
  virtual void DeleteRecord();
  virtual int FinishEdit();
  virtual void ReadPar(const std::string& file);
  virtual void WritePar(const std::string& file);
  virtual bool Edit();
  virtual bool New();
  virtual std::string RelationTableName() const { return {}; }

  // ---- Other operations ----
  std::string GenerateNewId();
  bool IdExists(std::string_view id);
  static std::string MeasureText(double metres);
  // Raises EBtlItem with the conversion text when the text is not a length.
  static double ParseMeasure(std::string_view text);
  std::string WidthText() const { return MeasureText(Width); }
  std::string HeightText() const { return MeasureText(Height); }
  static std::string TrvSymbolFolder();

  void SetName(std::string_view value);
  void SetHint(std::string_view value);
  void SetWidth(float value);
  void SetHeight(float value);
  void Set3DSymbol(std::string_view value);
  void Set2DSymbol(std::string_view value);
  void SetCutSymbol(std::string_view value);
  void SetCategory(std::int32_t value);

  // ---- Fields ----
  std::string ID;
  std::string NewId;
  std::string FileBase;
  std::string Name;
  float Width = 0;
  float Height = 0;
  std::string Hint;
  std::string Symbol3D;
  std::string Symbol2D;
  std::string CutSymbol;
  std::int32_t Category = 0;
  bool Modified = false;
  void* Node = nullptr;
  TCatalogueTable* Table = nullptr;
  const TCommonDetails* Details = nullptr;
  std::string WorkingFolder;  // system path ending in "/"
  std::string SymbolRoot;     // system path ending in "/"
  TFileList Files;
  std::uint8_t EditMode = kEditIdle;
  char KindLetter = ' ';
  std::function<void(TCommonBtlItem&, std::string&)> OnNewId;
  std::function<int(TCommonBtlItem&)> OnChange;
  std::function<void(TCommonBtlItem&)> OnRecordUpdated;

 protected:
  TCommonBtlItem() = default;
  // The columns every kind shares: id, name, "HINT", "CATEGORY".
  void LoadCommon(TDataSetView* dataSet, char letter);
  // Writes the kind's columns; withId also column 0.
  virtual void WriteColumns(bool withId) = 0;
  void WriteHintAndCategory();
  // UpdateRecord and AppendRecord of every kind, around WriteColumns.
  void UpdateRecordCommon();
  void AppendRecordCommon();
  // Adds a working copy: system source path and working name in the working folder.
  void AddCopy(std::uint8_t kind, std::string source, const std::string& workName);
  void CommonParWrite(class TParWriter& w) const;
  void CommonParRead(const class TParReader& r);

 private:
  bool RunEditCycle();
  void CopyBack();
};

// Builds an item of a kind on a data set (Create) or blank (CreateBlank).
template <class T>
std::unique_ptr<T> CreateBtlItem(TDataSetView* dataSet) {
  std::unique_ptr<T> item(new T());
  item->LoadFromTable(dataSet);
  return item;
}
std::string GetWorkFolder();
template <class T>
std::unique_ptr<T> CreateBlankBtlItem() {
  std::unique_ptr<T> item(new T());
  item->WorkingFolder = GetWorkFolder();
  item->LoadFromTable(nullptr);
  return item;
}

class TWindowItem : public TCommonBtlItem {
 public:
  void PrepareEdit() override;
  void UpdateRecord() override { UpdateRecordCommon(); }
  void LoadFromTable(TDataSetView* dataSet) override;
  void AppendRecord() override { AppendRecordCommon(); }
  void ApplyNewFileNames() override;
  int RunEditor() override;
  bool IsSelectable() const override;
  std::string DefaultSymbolFolder(int copyKind) const override;
  void Assign(const TCommonBtlItem& item) override;
  void ReadPar(const std::string& file) override;
  void WritePar(const std::string& file) override;

  void SetFixMeasure(bool value);
  void SetHoleSymbol(std::string_view value);

  bool FixMeasure = false;
  std::string HoleSymbol;

 protected:
  void WriteColumns(bool withId) override;
  virtual std::string FlagText() const { return FixMeasure ? "F" : ""; }
};

class TDoorItem final : public TWindowItem {
 public:
  void LoadFromTable(TDataSetView* dataSet) override;
  int RunEditor() override;
  std::string DefaultSymbolFolder(int copyKind) const override;
  void Assign(const TCommonBtlItem& item) override;
  void ReadPar(const std::string& file) override;
  void WritePar(const std::string& file) override;

  void SetDoubleDoor(bool value);

  bool DoubleDoor = false;

 protected:
  std::string FlagText() const override { return std::string(FixMeasure ? "F" : "") + (DoubleDoor ? "D" : ""); }
};

class TJambItem : public TCommonBtlItem {
 public:
  void PrepareEdit() override;
  void UpdateRecord() override { UpdateRecordCommon(); }
  void LoadFromTable(TDataSetView* dataSet) override;
  void AppendRecord() override { AppendRecordCommon(); }
  void ApplyNewFileNames() override;
  void WriteEditorConfig() override;
  int RunEditor() override;
  bool IsSelectable() const override;
  void ReadPar(const std::string& file) override;
  void WritePar(const std::string& file) override;

  std::string DepthText() const { return MeasureText(Height); }
  void SetDepthText(std::string_view text) { SetDepth(static_cast<float>(ParseMeasure(text))); }
  void SetDepth(float value) { SetHeight(value); }
  void SetFitsWall(bool value) { FitsWall = value; }
  // The file name of the current wall's 2D symbol for this jamb's relation; empty when none.
  std::string WallSymbolOfJamb() const;

  bool FitsWall = false;

 protected:
  void WriteColumns(bool withId) override;
  virtual int OpeningType() const = 0;  // of the E2DGEN section
  virtual int JambKind() const = 0;
  virtual int OpeningKind() const = 0;
};

class TJambWinItem final : public TJambItem {
 public:
  std::string RelationTableName() const override { return "Z_WJambWin"; }

 protected:
  int OpeningType() const override { return 3; }
  int JambKind() const override { return 4; }
  int OpeningKind() const override { return 2; }
};

class TJambDoorItem final : public TJambItem {
 public:
  std::string RelationTableName() const override { return "Z_WJambDoor"; }

 protected:
  int OpeningType() const override { return 1; }
  int JambKind() const override { return 5; }
  int OpeningKind() const override { return 3; }
};

class TWallItem final : public TCommonBtlItem {
 public:
  // A blank wall loaded from the wall table's record of the id (none found: left blank).
  static std::unique_ptr<TWallItem> CreateById(std::string_view id);

  void PrepareEdit() override;
  void UpdateRecord() override { UpdateRecordCommon(); }
  void LoadFromTable(TDataSetView* dataSet) override;
  void AppendRecord() override { AppendRecordCommon(); }
  int RunEditor() override;
  bool IsSelectable() const override;
  void Assign(const TCommonBtlItem& item) override;
  void ReadPar(const std::string& file) override;
  void WritePar(const std::string& file) override;

  std::string ThicknessText() const { return MeasureText(Width); }
  void SetThicknessText(std::string_view text);
  void SetFixMeasure(bool value);
  void SetWallType(std::uint8_t value);
  void SetDIN(std::string_view value);
  void SetHatch(std::string_view value);
  void SetHatchFactor(float value);

  bool FixMeasure = false;
  std::uint8_t WallType = 0;
  std::string DIN;
  std::string Hatch;
  float HatchFactor = 0;

 protected:
  void WriteColumns(bool withId) override;
};

// The file-name part of a stored path (after its last "\" or "/").
std::string SymbolFileName(std::string_view path);
// The folder part of a stored path, up to and including its last separator.
std::string SymbolFolderPart(std::string_view path);

}  // namespace kv
