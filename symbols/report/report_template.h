#pragma once
// The symbol report's template language, evaluated over a field table and a store of report rows,
// with no drawing behind it: the report command feeds it the used symbols' counts and attributes.
//
// A template has two sections:
//   layout   every non-empty line up to the first line beginning with "-". The first line that
//            begins with "*" opens the repeat section, the second closes it, later ones are
//            ignored. A line outside the repeat section is written once; a line inside it once per
//            reported symbol, in consecutive rows.
//   values   the lines after the "-" line; "X=..." (at least 3 characters) defines field X.
//
// "@X", "@XX", ... in a layout line marks field X: its column is the "@", its width the marker's
// length, its row the line's row. The marker is blanked in the written line.
//
// A value line holds a quoted string ('text', written as it stands) or an expression of numbers,
// <attribute>, <#> (the insert count), [X] (field X's total) and X (field X's last value) joined by
// + - * / and brackets, evaluated left to right within each level; "!" ends it; \L \R \C choose the
// alignment. An error (division by zero, a missing ")", a token that is no value) stops that line
// only: the field keeps what it had.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr int kReportRecordSize = 256;  // characters of one report line
inline constexpr char kReportFieldFirst = '!';
inline constexpr char kReportFieldLast = '~';

struct TReportValue {
  enum class Kind { kNone, kInteger, kReal, kString };
  Kind kind = Kind::kNone;
  std::int16_t integer = 0;
  double real = 0;
  std::string text;

  static TReportValue Integer(std::int16_t v) { return {Kind::kInteger, v, 0, {}}; }
  static TReportValue Real(double v) { return {Kind::kReal, 0, v, {}}; }
  static TReportValue String(std::string v) { return {Kind::kString, 0, 0, std::move(v)}; }
  bool HasValue() const { return kind != Kind::kNone; }
};

// A number as the report writes it: integers in decimal, reals with two decimals (halves to
// even), a negative real as "-" before its absolute value's form.
std::string FormatReportValue(const TReportValue& value);

struct TReportField {
  std::int16_t column = 0;  // 0-based position of the marker's "@"
  std::int16_t row = 0;
  std::int16_t width = 0;   // 0 for a field no marker names: it holds values, writes nothing
  bool repeat = false;
  TReportValue last;
  TReportValue total;  // repeat fields only
};

// One entry per field character "!" .. "~".
class TReportFieldTable {
 public:
  static bool IsFieldCharacter(char c) { return c >= kReportFieldFirst && c <= kReportFieldLast; }
  TReportField& operator[](char c) { return fields_[Index(c)]; }
  const TReportField& operator[](char c) const { return fields_[Index(c)]; }
  int RepeatFieldCount() const;
  void Clear() { fields_ = {}; }

 private:
  static std::size_t Index(char c) { return static_cast<std::size_t>(static_cast<unsigned char>(c) - kReportFieldFirst); }
  std::array<TReportField, kReportFieldLast - kReportFieldFirst + 1> fields_{};
};

// The report's lines: records of kReportRecordSize characters, blank-padded. Writing past the last
// row first adds blank rows.
class TReportRows {
 public:
  virtual ~TReportRows() = default;
  virtual int Count() const = 0;
  virtual std::string Read(int row) const = 0;
  // False when the row cannot be written (the report then stops growing).
  virtual bool Write(int row, const std::string& record) = 0;
};

class TReportMemoryRows final : public TReportRows {
 public:
  int Count() const override { return static_cast<int>(rows_.size()); }
  std::string Read(int row) const override;
  bool Write(int row, const std::string& record) override;

 private:
  std::vector<std::string> rows_;
};

// A record of exactly kReportRecordSize characters: cut or blank-padded.
std::string ReportRecord(std::string_view text);
// The record without its trailing blanks.
std::string TrimReportRecord(std::string_view record);

// What a template line may ask of the symbol being reported.
struct TReportSymbol {
  std::int16_t inserts = 0;
  struct Attribute {
    std::string name;
    TReportValue value;
  };
  std::vector<Attribute> attributes;
};

struct TReportTemplate {
  struct Layout {
    std::string text;
    bool repeat = false;
  };
  std::vector<Layout> layout;
  std::vector<std::string> values;  // the value section's lines, as they stand
};

TReportTemplate ParseReportTemplate(const std::vector<std::string>& lines);

enum class TReportAlign { kLeft, kRight, kCentre };

// Writes text into field `field` of row `row` with the alignment; nothing of it leaves the record.
void WriteReportField(TReportRows& rows, const TReportField& field, int row, std::string_view text,
                      TReportAlign align);

// Evaluates one value line ("X=..."): writes field X at its row + offset, keeps the last value
// and, for repeat fields, the total. False when the line stopped on an error (or is no value line).
bool EvaluateReportLine(std::string_view line, TReportFieldTable& fields, TReportRows& rows, int offset,
                        const TReportSymbol* symbol);

// Builds the report: the layout lines with their fields registered, then the value lines, repeat
// fields once per symbol. `shown` sees every layout line written (its line number and text).
// Returns the number of report lines.
int GenerateReport(const TReportTemplate& report, const std::vector<TReportSymbol>& symbols,
                   TReportFieldTable& fields, TReportRows& rows,
                   const std::function<void(int line, const std::string& text)>& shown = {});

}  // namespace kv
