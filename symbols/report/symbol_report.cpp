/*
 * Gathers the symbols to report, stores the finished report in fixed-size file records and hands
 * it on to the console, a text file, the printer or the drawing. CollectReportedSymbols fills the
 * vector that GenerateReport takes, and GenerateReport can write through TReportFile because that
 * is a TReportRows. The outputs know only TReportRows, so they work on any row store. The page
 * reads records directly, while the other outputs go through ReportLines and so share the same
 * trimmed lines.
 */
#include "symbols/report/symbol_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/text/text_entry.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_header.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "database/symbols/symbol_walks.h"
#include "database/undo/undo_journal.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "platform/files/files.h"
#include "platform/devices/print_library.h"
#include "symbols/lists/symbol_list_file.h"

namespace kv {
namespace {
namespace symbol_report_impl {

constexpr int kSymbolNameCut = 63;
constexpr int kConsoleStatusRow = 25;
constexpr int kConsoleColumns = 80;
constexpr int kFirstPageRow = 2;
constexpr int kReportPrintPort = 0;                 // LPT1: the queue the settings name for it
constexpr std::int16_t kReportJobName = Msg(369);
constexpr std::int16_t kReportTextsLabel = Msg(3272);  // the undo step of placed texts

// The record's type number decides which member holds the value: 0 gives an integer, 1, 3 and 4 a
// real, 2 and 8 a string. Another number gives a value of kind kNone, for which HasValue is false.
TReportValue AttributeValue(const TAttributeRecord& a) {
  switch (a.typ) {
    case 0: return TReportValue::Integer(a.Int);
    case 1: return TReportValue::Real(a.rl);
    case 3: return TReportValue::Real(a.Dis);
    case 4: return TReportValue::Real(a.Ang);
    case 2:
    case 8: return TReportValue::String(a.str.Str());
    default: return TReportValue{};
  }
}

// The definition's attributes, the chain walk bounded as a damaged chain may loop.
std::vector<TReportSymbol::Attribute> DefinitionAttributes(const TSymbolDefRecord& def) {
  std::vector<TReportSymbol::Attribute> out;
  TEntityAddress at = def.attrHead;
  for (int guard = 0; guard < 4096; ++guard) {
    TAttributeRecord a;
    // A failed read is the regular end of the walk. The next address comes out of the record just
    // read, so it can be taken only after this succeeds.
    if (!ReadAttributeIn(a, def.store != nullptr ? *def.store : DrawingStore(), at)) break;
    out.push_back({a.name.Str(), AttributeValue(a)});
    at = NextAttribute(a);
  }
  return out;
}

// Cuts or pads to the full 80 columns so that nothing of a longer earlier status stays behind.
// Message 0 loads no text and blanks the row.
void WriteStatus(std::int16_t message) {
  TShortString text;
  if (message != 0) AssignMessageText(text, kShortStringMax, message);
  std::string line = text.Str();
  line.resize(kConsoleColumns, ' ');
  TextConsolePort().WriteCrtText(1, kConsoleStatusRow, line);
}

}  // namespace symbol_report_impl
}  // namespace

TReportSymbols CollectReportedSymbols(std::string_view listFile, std::vector<TReportSymbol>& symbols) {
  using namespace symbol_report_impl;
  symbols.clear();
  TSymbolListText list;
  if (!OpenSymbolList(listFile, list) || ReadSymbolListHeader(list) != 0) return TReportSymbols::kListMissing;
  TEntityFilter all;
  InitEntityFilter(all);
  SetFilterScope(all, kFilterScopeAllLayers);
  // Both steps must come before the list is read: the loop relies on fresh insert counts in num,
  // and a mark left from an earlier report would make it skip a symbol as already listed.
  CountSymbolReferences(all);
  ClearSymbolDefMarks();
  TShortString line, shown, picked;
  while (ReadListEntry(list, line, shown, picked)) {
    const std::string name = picked.Str().substr(0, kSymbolNameCut);
    TSymbolDefRecord def;
    if (!FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), name, def)) continue;
    if (def.num <= 0 || def.refFlag) continue;
    // The mark keeps an entry listed twice from being reported twice.
    SetSymbolDefMark(def.store != nullptr ? *def.store : DrawingStore(), def.addr, true);
    symbols.push_back({def.num, DefinitionAttributes(def)});
  }
  return symbols.empty() ? TReportSymbols::kNoneUsed : TReportSymbols::kFound;
}

TReportFile::TReportFile() {
  // The platform's unique file: exclusive, owner-only, the private folder when none is configured.
  handle_ = platform::CreateUniqueFile(GetPath(kPathSlotTemp), "KVREP", ".tmp", name_);
  // Without a handle the object stays usable but empty: Read gives blank records and Write returns
  // false.
  if (handle_ == platform::kInvalidHandle) name_.clear();
}

TReportFile::~TReportFile() {
  if (handle_ == platform::kInvalidHandle) return;
  // Closed before it is deleted, as some systems refuse to delete an open file.
  platform::CloseFile(handle_);
  platform::DeleteFile(name_);
}

std::string TReportFile::Read(int row) const {
  std::string record(kReportRecordSize, ' ');
  if (!IsOpen() || row < 0 || row >= count_) return record;
  // Row 3 starts at byte 768; the row is widened before the multiplication so that a large one
  // cannot overflow int. A short read may have filled part of the buffer, so a fresh blank record
  // is returned instead.
  if (platform::SeekFile(handle_, std::int64_t{row} * kReportRecordSize, SEEK_SET) < 0 ||
      platform::ReadFile(handle_, record.data(), kReportRecordSize) != kReportRecordSize)
    return std::string(kReportRecordSize, ' ');
  return record;
}

bool TReportFile::Write(int row, const std::string& record) {
  if (!IsOpen() || row < 0) return false;
  const auto put = [this](int at, const std::string& full) {
    return platform::SeekFile(handle_, std::int64_t{at} * kReportRecordSize, SEEK_SET) >= 0 &&
           platform::WriteFile(handle_, full.data(), kReportRecordSize) == kReportRecordSize;
  };
  // With 2 rows stored, writing row 5 first puts blanks at 2, 3 and 4. The count rises with each
  // blank written, so after a failure it still covers just the rows that exist.
  for (const std::string blank = ReportRecord({}); count_ < row; ++count_)
    if (!put(count_, blank)) return false;
  // ReportRecord brings the text to exactly 256 characters, which put relies on as it writes that
  // many bytes whatever the string's length.
  if (!put(row, ReportRecord(record))) return false;
  count_ = std::max(count_, row + 1);
  return true;
}

void ShowReportPage(int last, int& first, const TReportRows& report) {
  using namespace symbol_report_impl;
  TTextConsolePort& console = TextConsolePort();
  console.ResetCrtScreen(kCrtClearScreen);
  // The clamped value goes back to the caller, whose next page is reckoned from it.
  first = std::clamp(first, 0, std::max(last - 1, 0));
  const int end = first + kReportPageLines < last ? first + kReportPageLines - 1 : last;
  for (int line = first; line <= end; ++line) {
    std::string text = report.Read(line).substr(0, kReportShownColumns);
    text.resize(kReportShownColumns, ' ');
    console.WriteCrtText(1, line - first + kFirstPageRow, text);
  }
  const bool more = end < last, earlier = first > 0;
  if (more && !earlier) WriteStatus(kReportMoreBelow);
  else if (more && earlier) WriteStatus(kReportMoreBoth);
  else if (earlier) WriteStatus(kReportMoreAbove);
}

std::vector<std::string> ReportLines(const TReportRows& report) {
  std::vector<std::string> lines;
  for (int row = 0; row < report.Count(); ++row) lines.push_back(TrimReportRecord(report.Read(row)));
  return lines;
}

std::string ReportText(const TReportRows& report) {
  std::string text;
  for (const std::string& line : ReportLines(report)) text += line + "\r\n";
  return text;
}

std::int32_t CopyReportToFile(std::string_view name, const TReportRows& report) {
  const std::string text = ReportText(report);
  TDosHandle handle{};
  if (const std::int16_t error = CreateFileHandle(handle, name); error != 0) return error;
  const std::int16_t written = WriteFileBlock(handle, static_cast<std::int32_t>(text.size()), text.data());
  const std::int16_t closed = CloseFileHandle(handle);
  // The handle is closed even after a failed write, and the write's error takes precedence over
  // that of closing.
  return written != 0 ? written : closed;
}

std::int32_t CopyReportToPrinter(const TReportRows& report) {
  using namespace symbol_report_impl;
  platform::TPrintLibrary& library = platform::PrintLibrary();
  TShortString job;
  AssignMessageText(job, kShortStringMax, kReportJobName);
  if (library.pr_open(kReportPrintPort, job.View()) != 0) return 1;
  const std::string text = ReportText(report);
  library.pr_sendC(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::int32_t>(text.size()),
                   kReportPrintPort);
  library.pr_close();
  return 0;
}

std::int16_t InsertReportAsText(const TVec3& point, const TReportRows& report) {
  using namespace symbol_report_impl;
  // From here to EndUndoStep there is no early return, since one would leave the step open; a line
  // that cannot be stored is only counted.
  BeginUndoStep();
  TTextAnchor anchor;
  TVec3 at = point;
  std::int16_t missed = 0;
  bool first = true;
  for (const std::string& line : ReportLines(report)) {
    if (!line.empty()) {
      TNewText text;
      text.text = TShortString(std::string_view(line).substr(0, kShortStringMax));
      text.position = at;
      // True for the first non-blank line, which need not be row 0.
      text.firstLine = first;
      text.justify = false;
      first = false;
      if (!CreateTextEntity(text, anchor)) ++missed;
    }
    // Blank lines move the point too, so the gaps of the report are kept in the drawing.
    at = TextLineFeed(at);
  }
  EndUndoStep(kReportTextsLabel);
  return missed;
}

}  // namespace kv
