#pragma once
// The element data sheet: the in-memory form through which the data of one building element (an
// entity sheet) or the criteria for selecting many (a criteria sheet) are shown and edited. It
// holds 33 items of two texts each, a title, the labels of 17 rows and three catalogue link blocks.
// Here are the record, its getters and the length readers over an item's texts; the fill of each
// element kind and the item rules come with the editor.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace kv {

inline constexpr int kDataSheetItems = 33;
inline constexpr int kDataSheetRows = 17;
inline constexpr int kDataSheetLinks = 3;
inline constexpr std::int16_t kDataSheetEmptyLabel = 2704;

struct TFieldFormat {
  std::int16_t Kind = 0;
  std::array<std::int16_t, 4> Layout{};
};
using TFieldFormatTable = std::array<TFieldFormat, kDataSheetItems>;

struct TDataSheetItem {
  std::string Initial;  // at most 80 characters: the text when loaded
  std::string Value;    // at most 80: the current text
  std::uint8_t Changed = 0;
  std::uint8_t Editable = 0;
  std::int16_t Rule = 0;
};

struct TDataSheetLink {
  std::string KindName;  // at most 8
  std::string TableName;  // at most 8
  std::string KeyField;   // at most 8; "DBF" marks a dBase table file
  std::int16_t LinkType = 0;
  std::string KeyValue;
  std::uint8_t Applicable = 0;
  std::int16_t LinkKind = 0;
  std::uint8_t Modified = 0;
};

struct TDataSheet {
  std::uint8_t Role = 0;  // 1 entity sheet, 0 criteria sheet
  TFieldFormatTable* Formats = nullptr;  // shared, not owned
  std::array<TDataSheetItem, kDataSheetItems> Items;
  std::string Title;
  std::array<std::int16_t, kDataSheetRows> LabelIds{};
  std::array<TDataSheetLink, kDataSheetLinks> Links;
};

bool NewFieldFormatTable(std::unique_ptr<TFieldFormatTable>& table);
void FreeFieldFormatTable(std::unique_ptr<TFieldFormatTable>& table);
// Every item and link empty, every row label 2704.
bool NewDataSheet(std::unique_ptr<TDataSheet>& sheet, TFieldFormatTable* formats, std::uint8_t role);
void FreeDataSheet(std::unique_ptr<TDataSheet>& sheet);

// Items 1 to 33; any other number reads as an empty item.
std::string GetDataSheetItemValue(const TDataSheet& sheet, int n);
std::string GetDataSheetItemInitial(const TDataSheet& sheet, int n);
std::uint8_t GetDataSheetItemFlag(const TDataSheet& sheet, int n);
// Block 1 to 3; any other number an empty block.
TDataSheetLink GetDataSheetBlock(const TDataSheet& sheet, int n);

// Two lengths count as equal when they differ by at most this: (|a| + |b|) / 10000.
float RelativeTolerance(float a, float b);

// The item's current text (or its text as loaded) read as a length of the drawing's unit system;
// x = 0 and false when it does not read. The changed reader reads only an item the user changed.
bool ReadLengthField(const TDataSheet& sheet, int n, float& x);
bool ReadLengthFieldText(const TDataSheet& sheet, int n, float& x);
bool ReadChangedLengthField(const TDataSheet& sheet, int n, float& x);

}  // namespace kv
