#pragma once
// The symbol report over a drawing: which symbols of the current list the drawing uses, the report
// file its template is written into, the report's pages on the text console, and its copy into a
// text file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"
#include "platform/files/files.h"
#include "symbols/report/report_template.h"

namespace kv {

inline constexpr std::int16_t kReportMoreBelow = Msg(1749);  // the first page, more lines follow
inline constexpr std::int16_t kReportMoreBoth = Msg(1750);   // earlier and later lines
inline constexpr std::int16_t kReportMoreAbove = Msg(1751);  // the last page
inline constexpr int kReportPageLines = 22;
inline constexpr int kReportShownColumns = 79;

enum class TReportSymbols { kListMissing, kNoneUsed, kFound };

// The entries of the symbol list file, in list order, whose definition (the picked part cut to 63
// characters) the drawing holds and inserts at least once on any layer; each definition once. The
// insert counts of all definitions are counted over all layers and the used marks reset first.
// Each symbol comes with its insert count and the definition's attributes.
TReportSymbols CollectReportedSymbols(std::string_view listFile, std::vector<TReportSymbol>& symbols);

// The report's records in a file of its own: created exclusively under a unique name in the
// temporary folder (path slot 11, else the program's private one), readable by its owner only, removed when the
// object goes however the report ends, so that two running programs never share one and no file
// planted under a known name is ever read.
class TReportFile final : public TReportRows {
 public:
  TReportFile();
  ~TReportFile() override;
  TReportFile(const TReportFile&) = delete;
  TReportFile& operator=(const TReportFile&) = delete;

  bool IsOpen() const { return handle_ != platform::kInvalidHandle; }
  const std::string& Name() const { return name_; }
  int Count() const override { return count_; }
  std::string Read(int row) const override;
  bool Write(int row, const std::string& record) override;

 private:
  platform::THandle handle_ = platform::kInvalidHandle;
  int count_ = 0;
  std::string name_;
};

// Up to 22 lines from `first` (clamped to 0 .. last - 1) on the console at rows 2 .., each cut or
// padded to 79 characters; `last` is the index of the report's last line. The status line tells
// whether lines lie before or after the page.
void ShowReportPage(int last, int& first, const TReportRows& report);

// The report's records without their trailing blanks, one a line.
std::vector<std::string> ReportLines(const TReportRows& report);
// Writes the report as a new text file, lines ending in CR LF. 0 on success, else the file error.
std::int32_t CopyReportToFile(std::string_view name, const TReportRows& report);

// The report's text: its lines, each ending in CR LF.
std::string ReportText(const TReportRows& report);
// The report as one raw job to the printer queue of port LPT1 (the system's default queue when
// the settings name none). 0 when the job was sent.
std::int32_t CopyReportToPrinter(const TReportRows& report);

// Every non-blank line of the report as a text at the point, one text line below the one before,
// on the current layer with the current text settings, drawn and journalled, all in one undo step.
// 0 when every line was stored.
std::int16_t InsertReportAsText(const TVec3& point, const TReportRows& report);

}  // namespace kv
