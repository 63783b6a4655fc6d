#pragma once
// The dBase pen table (pen number, name, width, red, green, blue and three plotter values per
// record) and its conversions: to the plot pen file (".pen") a plot hands the driver, to and from
// the colour file (".RGB", one line of red, green and blue per drawing colour).
//
// Form 1 keeps red, green and blue as integers 0..255; form 2 as fractions 0..1 with two decimals.
// The colour file always holds 0..255, so a colour goes through a form-2 table scaled (to the
// nearest of its 101 steps) rather than overflowing the four-character fields.
//
// Tables are read and written straight through the dBase engine, never through the data module's
// current table; files are replaced only once written whole.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbase/dbf_table.h"

namespace kv {

inline constexpr int kPenTableForm = 1;          // integers 0..255
inline constexpr int kPenTableFractionForm = 2;  // fractions 0..1

// The field names: pen number (the key), name, width and the three plotter values; red, green and
// blue are "R", "G", "B".
struct TPenFieldNames {
  std::string number, name, width, value7, value8, value9;
};
TPenFieldNames LoadPenFieldNames();

// The first count - 1 field descriptors of a pen table of that form (ten closes the list, so ten
// gives all nine fields).
void BuildPenFieldList(int count, int form, std::vector<platform::dbase::TDbfField>& fields);

// One pen as a colour-file line makes it.
struct TPenRecord {
  std::int16_t pen = 0;
  float width = 0.25f;
  float red = 0, green = 0, blue = 0;  // as the colour file holds them, 0..255
  std::int16_t value7 = 4, value8 = 4, value9 = 99;
};
// The first value of a line, taken off it: up to and with the first blank, else a remaining text of
// 1 to 3 characters; 0 when there is none. Form 2 reads a real, form 1 a 16-bit integer.
float NextLineNumber(std::string& line, int form);
TPenRecord ParsePenRgbLine(std::string line, std::int16_t pen, int form);

// Red, green and blue of the pen's record as "r g b " (0..255, "0" for an empty field); false when
// the table has no such pen.
bool PenRgbText(platform::dbase::TDbfTable& table, int pen, std::string& text);

// Path slot 22 + pen name + ".pen" from the table (a full name with extension).
bool ConvertPenTableToPenFile(std::string_view tablePath, std::string_view penName);
// The table path without extension + ".RGB", from path + ".DBF".
bool WriteRgbFromPenTable(std::string_view tablePath, int form);
// 0 done (also when the colour file cannot be read), -4 the table exists, -5 it cannot be made.
int CreatePenTableFromRgb(std::string_view name, int form);

}  // namespace kv
