/*
 * Turns a report template and a list of symbols into fixed-width text rows. ParseReportTemplate
 * splits the template into layout and value lines; GenerateReport lays out the rows, learns from
 * the '@' markers where each field stands, and then runs the value lines through
 * EvaluateReportLine. The field table is the shared state: layout must fill it before any value
 * line runs, and each result is kept there for later lines. A value line that cannot be evaluated
 * writes nothing and does not stop the report.
 */
#include "symbols/report/report_template.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {
namespace {
namespace report_template_impl {

using Kind = TReportValue::Kind;

bool FitsInt16(std::int64_t v) {
  return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

double AsReal(const TReportValue& v) { return v.kind == Kind::kInteger ? v.integer : v.real; }

bool IsNumber(const TReportValue& v) { return v.kind == Kind::kInteger || v.kind == Kind::kReal; }

// One operator; false for a division by zero.
template <class T>
bool Apply(char op, T x, T y, T& r) {
  // Whatever is not '+', '-' or '*' divides, so callers must pass one of the four operators only.
  // For integers the division drops the fraction: 7 / 2 is 3.
  switch (op) {
    case '+': r = x + y; return true;
    case '-': r = x - y; return true;
    case '*': r = x * y; return true;
    default:
      if (y == 0) return false;
      r = x / y;
      return true;
  }
}

// Integer with integer stays integer while the result fits 16 bits; any real, or a result past the
// 16-bit range, makes a real (a wrapped count would be a plainly wrong number).
bool Combine(const TReportValue& a, char op, const TReportValue& b, TReportValue& out) {
  // Strings and missing values cannot be calculated with. The callers pass the same object as a
  // and out, so the result is worked out completely before out is set.
  if (!IsNumber(a) || !IsNumber(b)) return false;
  if (a.kind == Kind::kInteger && b.kind == Kind::kInteger) {
    // Calculating in 64 bits keeps any result of two 16-bit operands exact: 300 * 200 gives 60000,
    // which is past 32767 and goes on as a real.
    std::int64_t r = 0;
    if (!Apply(op, std::int64_t{a.integer}, std::int64_t{b.integer}, r)) return false;
    if (FitsInt16(r)) {
      out = TReportValue::Integer(static_cast<std::int16_t>(r));
      return true;
    }
    out = TReportValue::Real(static_cast<double>(r));
    return true;
  }
  double r = 0;
  if (!Apply(op, AsReal(a), AsReal(b), r) || !std::isfinite(r)) return false;
  out = TReportValue::Real(r);
  return true;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds the letters A to Z only; all other bytes must match exactly.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Reads one value line's tokens left to right.
class Evaluator {
 public:
  // Keeps a view of the text and a reference to the table, so both must outlive the evaluator.
  Evaluator(std::string_view text, const TReportFieldTable& fields, const TReportSymbol* symbol)
      : text_(text), fields_(fields), symbol_(symbol) {}

  TReportAlign align() const { return align_; }
  bool alignGiven() const { return alignGiven_; }

  // The first value of the line when it is a string, else none (the position stays).
  bool LeadingString(TReportValue& out) {
    // An expression may start with the same token, so the position goes back when no string is
    // found. Alignment already read stays set, which does no harm as Expression reads the same
    // tokens again.
    const std::size_t start = pos_;
    SkipLayout();
    TReportValue v;
    if (Value(v) && v.kind == Kind::kString) {
      out = std::move(v);
      return true;
    }
    pos_ = start;
    return false;
  }

  bool Expression(TReportValue& out) {
    if (!Term(out)) return false;
    for (;;) {
      SkipLayout();
      // Any other character ends the expression successfully, and what follows it is ignored at
      // the top level; inside brackets Factor then insists on ')'. Products are taken by Term
      // first, so 2+3*4 adds 12 to 2.
      if (AtEnd() || (Peek() != '+' && Peek() != '-')) return true;
      const char op = Take();
      TReportValue rhs;
      if (!Term(rhs) || !Combine(out, op, rhs, out)) return false;
    }
  }

 private:
  // An exclamation mark ends the line for the evaluator. Inside quotes it is ordinary text, since
  // Value looks for the closing quote directly.
  bool AtEnd() const { return pos_ >= text_.size() || text_[pos_] == '!'; }
  char Peek() const { return text_[pos_]; }
  char Take() { return text_[pos_++]; }

  // Blanks and alignment tokens may stand anywhere between tokens.
  void SkipLayout() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t') {
        ++pos_;
      } else if (c == '\\' && pos_ + 1 < text_.size() &&
                 (text_[pos_ + 1] == 'L' || text_[pos_ + 1] == 'R' || text_[pos_ + 1] == 'C' ||
                  text_[pos_ + 1] == 'l' || text_[pos_ + 1] == 'r' || text_[pos_ + 1] == 'c')) {
        const char a = text_[pos_ + 1];
        // With several alignment tokens the last one read wins.
        align_ = (a == 'R' || a == 'r') ? TReportAlign::kRight
                 : (a == 'C' || a == 'c') ? TReportAlign::kCentre
                                          : TReportAlign::kLeft;
        alignGiven_ = true;
        pos_ += 2;
      } else {
        return;
      }
    }
  }

  bool Term(TReportValue& out) {
    if (!Factor(out)) return false;
    for (;;) {
      SkipLayout();
      if (AtEnd() || (Peek() != '*' && Peek() != '/')) return true;
      const char op = Take();
      TReportValue rhs;
      if (!Factor(rhs) || !Combine(out, op, rhs, out)) return false;
    }
  }

  bool Factor(TReportValue& out) {
    SkipLayout();
    if (AtEnd()) return false;
    if (Peek() == '(') {
      ++pos_;
      if (++depth_ > 200) return false;  // a deep nest is no report, and the stack must hold
      if (!Expression(out)) return false;
      --depth_;
      SkipLayout();
      if (AtEnd() || Peek() != ')') return false;
      ++pos_;
      return true;
    }
    // Only numbers may take part in a calculation. There is no sign before a value either, so a
    // negative number is written as 0-5.
    return Value(out) && IsNumber(out);
  }

  bool Value(TReportValue& out) {
    if (AtEnd()) return false;
    const char c = Peek();
    // Digits and the point are tested before field names, so a token starting with one of them is
    // read as a number.
    if ((c >= '0' && c <= '9') || c == '.') return Number(out);
    if (c == '\'') {
      const std::size_t end = text_.find('\'', pos_ + 1);
      // A string without its closing quote runs to the end of the line.
      const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
      out = TReportValue::String(std::string(text_.substr(pos_ + 1, stop - pos_ - 1)));
      pos_ = end == std::string_view::npos ? text_.size() : end + 1;
      return true;
    }
    if (c == '<') {
      const std::size_t end = text_.find('>', pos_ + 1);
      if (end == std::string_view::npos) return false;
      const std::string_view name = text_.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      // Lines outside the repeated part are evaluated without a symbol, so an attribute makes them
      // fail.
      if (symbol_ == nullptr) return false;
      if (name == "#") {
        out = TReportValue::Integer(symbol_->inserts);
        return true;
      }
      // The first attribute of that name decides; if it has no value, the line fails. A name the
      // symbol does not have gives an empty string instead, which succeeds.
      for (const auto& a : symbol_->attributes)
        if (SameName(a.name, name)) {
          out = a.value;
          return out.HasValue();
        }
      out = TReportValue::String({});
      return true;
    }
    if (c == '[') {
      // The brackets hold exactly one field character, as in [A], and give the field's running
      // total instead of its last value.
      if (pos_ + 2 >= text_.size() || text_[pos_ + 2] != ']' || !TReportFieldTable::IsFieldCharacter(text_[pos_ + 1]))
        return false;
      out = fields_[text_[pos_ + 1]].total;
      pos_ += 3;
      return out.HasValue();
    }
    // The operators and brackets are kept out of the field names here, as Expression, Term and
    // Factor need them.
    if (TReportFieldTable::IsFieldCharacter(c) && c != '+' && c != '-' && c != '*' && c != '/' && c != '(' &&
        c != ')') {
      ++pos_;
      out = fields_[c].last;
      // A field that has had no result yet makes the line fail instead of counting as zero.
      return out.HasValue();
    }
    return false;
  }

  bool Number(TReportValue& out) {
    std::size_t end = pos_;
    while (end < text_.size() && ((text_[end] >= '0' && text_[end] <= '9') || text_[end] == '.')) ++end;
    const std::string digits(text_.substr(pos_, end - pos_));
    pos_ = end;
    // Five digits are at most 99999, which fits a long. 32767 stays an integer, while 32768 and
    // numbers of six or more digits become reals and are later shown with two decimals.
    if (digits.find('.') == std::string::npos && digits.size() <= 5) {
      const long v = std::strtol(digits.c_str(), nullptr, 10);
      if (FitsInt16(v)) {
        out = TReportValue::Integer(static_cast<std::int16_t>(v));
        return true;
      }
    }
    char* stop = nullptr;
    const double v = std::strtod(digits.c_str(), &stop);
    // strtod must use up every character, so "1.2.3" and a lone point are refused.
    if (stop != digits.c_str() + digits.size() || !std::isfinite(v)) return false;
    out = TReportValue::Real(v);
    return true;
  }

  std::string_view text_;
  const TReportFieldTable& fields_;
  const TReportSymbol* symbol_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  TReportAlign align_ = TReportAlign::kLeft;
  bool alignGiven_ = false;
};

void AddToTotal(TReportField& field, const TReportValue& v, bool first) {
  // The first row starts the total anew. Later a value that cannot be added leaves the total as it
  // was.
  if (first || !field.total.HasValue()) {
    field.total = v;
    return;
  }
  TReportValue sum;
  if (Combine(field.total, '+', v, sum)) field.total = sum;
}

}  // namespace report_template_impl
}  // namespace

std::string FormatReportValue(const TReportValue& value) {
  switch (value.kind) {
    case TReportValue::Kind::kNone: return {};
    case TReportValue::Kind::kString: return value.text;
    case TReportValue::Kind::kInteger: return std::to_string(value.integer);
    case TReportValue::Kind::kReal: break;
  }
  if (!std::isfinite(value.real)) return {};
  const double hundredths = std::nearbyint(std::fabs(value.real) * 100.0);  // halves to even
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", hundredths);
  std::string digits(buffer);
  // At least three digits are needed to place the point: 0.05 gives "5", then "005" and "0.05".
  // The sign is left out until the end so that the zeros go between it and the digits.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  digits.insert(digits.size() - 2, 1, '.');
  return std::signbit(value.real) && value.real != 0 ? "-" + digits : digits;
}

int TReportFieldTable::RepeatFieldCount() const {
  return static_cast<int>(std::count_if(fields_.begin(), fields_.end(), [](const TReportField& f) { return f.repeat; }));
}

std::string ReportRecord(std::string_view text) {
  // Cuts or pads to the fixed record size, which the column arithmetic in WriteReportField depends
  // on.
  std::string record(text.substr(0, kReportRecordSize));
  record.resize(kReportRecordSize, ' ');
  return record;
}

std::string TrimReportRecord(std::string_view record) {
  const std::size_t end = record.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(record.substr(0, end + 1));
}

std::string TReportMemoryRows::Read(int row) const {
  // A row outside the stored ones reads as a blank record, so a field can be written to a row that
  // does not exist yet.
  return row >= 0 && row < Count() ? rows_[static_cast<std::size_t>(row)] : ReportRecord({});
}

bool TReportMemoryRows::Write(int row, const std::string& record) {
  if (row < 0) return false;
  // Rows skipped by a write further down are filled with blank records.
  if (row >= Count()) rows_.resize(static_cast<std::size_t>(row) + 1, ReportRecord({}));
  rows_[static_cast<std::size_t>(row)] = ReportRecord(record);
  return true;
}

TReportTemplate ParseReportTemplate(const std::vector<std::string>& lines) {
  TReportTemplate result;
  std::size_t n = 0;
  int stars = 0;
  for (; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (!line.empty() && line[0] == '-') break;
    if (!line.empty() && line[0] == '*') {
      ++stars;
      continue;
    }
    if (line.empty()) continue;
    // Only lines between the first and the second star line repeat; after the second one stars is
    // 2 and lines are single again.
    result.layout.push_back({line, stars == 1});
  }
  // Steps over the '-' line itself. After it every line counts as a value line, even one starting
  // with '*' or '-'.
  for (++n; n < lines.size(); ++n) result.values.push_back(lines[n]);
  return result;
}

void WriteReportField(TReportRows& rows, const TReportField& field, int row, std::string_view text,
                      TReportAlign align) {
  if (field.width <= 0 || row < 0) return;
  const std::string_view shown = text.substr(0, static_cast<std::size_t>(field.width));
  long start = field.column;
  // The text ends where the field ends: column 10, width 6 and "2.50" start at 10 + 6 - 4 = 12 and
  // fill columns 12 to 15.
  if (align == TReportAlign::kRight) start = long{field.column} + field.width - static_cast<long>(text.size());
  std::size_t skip = 0;
  if (start < 0) {
    // A right-aligned text far longer than its field loses what would lie before the first column.
    skip = static_cast<std::size_t>(-start);
    start = 0;
  }
  if (skip >= shown.size() || start >= kReportRecordSize) return;
  std::string record = rows.Read(row);
  const std::string_view piece = shown.substr(skip);
  const std::size_t room = static_cast<std::size_t>(kReportRecordSize - start);
  // Replaces as many characters as it puts in, so the record keeps its size and text past its end
  // is cut off.
  record.replace(static_cast<std::size_t>(start), std::min(piece.size(), room), piece.substr(0, room));
  rows.Write(row, record);
}

bool EvaluateReportLine(std::string_view line, TReportFieldTable& fields, TReportRows& rows, int offset,
                        const TReportSymbol* symbol) {
  using namespace report_template_impl;
  if (line.size() < 3 || line[1] != '=' || !TReportFieldTable::IsFieldCharacter(line[0])) return false;
  const char name = line[0];
  Evaluator evaluator(line.substr(2), fields, symbol);
  // The field's last value changes only after the evaluation, so A=A+1 works with the result of
  // the line before.
  TReportField& field = fields[name];
  TReportValue text;
  // A string takes the line at once: anything after it, an alignment token included, is not read,
  // and it does not enter the total.
  if (evaluator.LeadingString(text)) {
    WriteReportField(rows, field, field.row + offset, text.text, evaluator.align());
    field.last = std::move(text);
    return true;
  }
  TReportValue result;
  if (!evaluator.Expression(result)) return false;
  // Numbers stand right in their field unless the line says otherwise; strings above stand left.
  const TReportAlign align = evaluator.alignGiven() ? evaluator.align() : TReportAlign::kRight;
  WriteReportField(rows, field, field.row + offset, FormatReportValue(result), align);
  field.last = result;
  if (field.repeat) AddToTotal(field, result, offset == 0);
  return true;
}

int GenerateReport(const TReportTemplate& report, const std::vector<TReportSymbol>& symbols,
                   TReportFieldTable& fields, TReportRows& rows,
                   const std::function<void(int line, const std::string& text)>& shown) {
  using namespace report_template_impl;
  // The limit keeps the count within int and the rows of the repeated lines bounded.
  const int count = static_cast<int>(std::min<std::size_t>(symbols.size(), 30000));
  int line = 0;
  for (const auto& layout : report.layout) {
    std::string text = layout.text.substr(0, kReportRecordSize);
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
      // A marker is '@' and a field character, which may be repeated to widen the field. "@AAA" at
      // column 5 gives column 5 and width 4, as the '@' counts too. An '@' without a valid name
      // stays in the text.
      const char name = at + 1 < text.size() ? text[at + 1] : ' ';
      if (!TReportFieldTable::IsFieldCharacter(name) || name == '@') {
        ++at;
        continue;
      }
      std::size_t end = at + 2;
      while (end < text.size() && text[end] == name) ++end;
      TReportField& field = fields[name];
      field.column = static_cast<std::int16_t>(at);
      // This is the row of the first copy; the k-th symbol's value goes k rows below it.
      field.row = static_cast<std::int16_t>(std::min(line, 32767));
      field.width = static_cast<std::int16_t>(end - at);
      field.repeat = layout.repeat;
      // The marker is blanked before the row is written, so a field that gets no value leaves
      // spaces.
      std::fill(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(end), ' ');
      at = end;
    }
    // Each repeated line is copied for all symbols before the next layout line comes. Two such
    // lines and three symbols fill rows 0 to 2 and 3 to 5, and no symbols leave no copies.
    const int copies = layout.repeat ? count : 1;
    for (int k = 0; k < copies && line < 32767; ++k, ++line) {
      rows.Write(line, ReportRecord(text));
      if (shown) shown(line, text);
    }
  }
  const int repeatFields = fields.RepeatFieldCount();
  std::vector<std::string_view> collected;
  for (const auto& value : report.values) {
    if (value.size() < 3 || value[1] != '=' || !TReportFieldTable::IsFieldCharacter(value[0])) continue;
    // Single fields are evaluated at once, so a line that uses a total must come after the
    // repeating lines that build it.
    if (!fields[value[0]].repeat) {
      EvaluateReportLine(value, fields, rows, 0, nullptr);
      continue;
    }
    collected.push_back(value);
    // Repeating lines wait until there are as many as repeating fields, and a smaller group is not
    // evaluated. The group then runs symbol by symbol, so a line can use what an earlier line of
    // the group gave for the same symbol.
    if (static_cast<int>(collected.size()) < repeatFields) continue;
    for (int k = 0; k < count; ++k)
      for (const auto& c : collected) EvaluateReportLine(c, fields, rows, k, &symbols[static_cast<std::size_t>(k)]);
    collected.clear();
  }
  // Value lines can write below the laid-out lines, so the larger of the two counts is the
  // report's length.
  return std::max(line, rows.Count());
}

}  // namespace kv
