// Any input as a symbol report template, evaluated over a fixed set of used symbols with integer,
// real and string attributes. What must hold for any input: no crash, no undefined behaviour,
// every row of the report exactly one record long, and the report no longer than the template's
// layout lines allow.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/lists/symbol_list_file.h"
#include "symbols/report/report_template.h"

namespace {

using namespace kv;

void CheckThat(bool condition) {
  if (!condition) std::abort();
}

std::vector<TReportSymbol> FixedSymbols() {
  std::vector<TReportSymbol> symbols;
  const char* names[] = {"DOOR", "WINDOW-WITH-A-NAME-LONGER-THAN-ITS-FIELD", "", "STAIR"};
  std::int16_t inserts = 1;
  for (const char* name : names) {
    TReportSymbol s;
    s.inserts = inserts;
    inserts = static_cast<std::int16_t>(inserts * 181);
    s.attributes.push_back({"NAME", TReportValue::String(name)});
    s.attributes.push_back({"WIDTH", TReportValue::Real(0.875 * inserts)});
    s.attributes.push_back({"LEAVES", TReportValue::Integer(static_cast<std::int16_t>(-inserts))});
    s.attributes.push_back({"EMPTY", TReportValue{}});
    symbols.push_back(s);
  }
  return symbols;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<TReportSymbol> symbols = FixedSymbols();
  if (data == nullptr && size != 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TReportTemplate parsed = ParseReportTemplate(SplitTextLines(text));
  std::size_t most = 0;
  for (const auto& line : parsed.layout) most += line.repeat ? symbols.size() : 1;
  TReportFieldTable fields;
  TReportMemoryRows rows;
  const int lines = GenerateReport(parsed, symbols, fields, rows);
  CheckThat(lines >= 0 && static_cast<std::size_t>(lines) <= most);
  CheckThat(rows.Count() == lines);
  for (int r = 0; r < rows.Count(); ++r) CheckThat(rows.Read(r).size() == std::size_t{kReportRecordSize});
  return 0;
}
