/*
 * Turns a report document into RTF for a file or into HTML for the printer. Both writers walk the
 * title, the sections and their lines in the same order and pass the texts through an escaping
 * helper, so a text cannot be taken for markup. RTF keeps the ANSI bytes and sets columns by tab
 * stops, while HTML converts to UTF-8 and splits lines into table cells. Saving builds the whole
 * RTF in memory before it touches the disk.
 */
#include "files/properties/rtf_report.h"

#include <cstdio>

#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {

namespace {
namespace rtf_report {

// The text's size in half-points, and the title's: 4 points larger.
constexpr int kTextHalfPoints = 20;
constexpr int kTitleHalfPoints = kTextHalfPoints + 8;
constexpr int kTwipsPerPoint = 20;

// Tab is tested before the control characters, as it is below 32 itself. Byte 0xE9 becomes \'e9;
// the cast to unsigned keeps such bytes from turning negative where char is signed. The space
// after \tab ends the control word and is not printed.
void AppendRtfText(std::string& out, std::string_view ansi) {
  for (const char ch : ansi) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += ch;
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c >= 128 || c < 32) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\'%02x", c);
      out += hex;
    } else {
      out += ch;
    }
  }
}

void AppendParagraph(std::string& out, std::string_view ansi) {
  AppendRtfText(out, ansi);
  out += "\\par\n";
}

// Testing single bytes after the conversion is enough, since the bytes of a multi-byte UTF-8
// letter are all above 127.
void AppendHtmlText(std::string& out, std::string_view ansi) {
  for (const char ch : platform::AnsiToUtf8(ansi)) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch; break;
    }
  }
}

}  // namespace rtf_report
}  // namespace

using namespace rtf_report;

std::string WriteRtfReport(const TReportDocument& document) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}\n";
  out += "\\viewkind4\\uc1\\pard\\f0\\fs" + std::to_string(kTextHalfPoints) + "\n";
  // The title: centred, bold and larger; then an empty line, and left alignment again.
  out += "\\qc\\b\\fs" + std::to_string(kTitleHalfPoints) + " ";
  AppendRtfText(out, document.title);
  out += "\\b0\\fs" + std::to_string(kTextHalfPoints) + "\\par\n\\par\n\\pard\\ql\n";
  for (const TReportSection& section : document.sections) {
    // \pard drops the tab stops of the section before, which would otherwise add to this one's. A
    // stop at 60 points is written as \tx1200.
    out += "\\pard";
    for (const int stop : section.tabStops) out += "\\tx" + std::to_string(stop * kTwipsPerPoint);
    out += "\n\\par\n\\b\\ul ";
    AppendRtfText(out, section.title);
    out += "\\ulnone\\b0\\par\n\\par\n";
    for (const std::string& line : section.lines) AppendParagraph(out, line);
  }
  out += "}\n";
  return out;
}

std::string ReportHtml(const TReportDocument& document) {
  std::string out = "<html><body><h2 align=\"center\">";
  AppendHtmlText(out, document.title);
  out += "</h2>\n";
  for (const TReportSection& section : document.sections) {
    out += "<p><b><u>";
    AppendHtmlText(out, section.title);
    out += "</u></b></p>\n<table cellspacing=\"0\" cellpadding=\"1\">\n";
    for (const std::string& line : section.lines) {
      out += "<tr>";
      std::size_t start = 0;
      // A line with n tabs gives n + 1 cells: "A\t\tB" gives A, an empty cell and B. An empty line
      // still gives one cell, and its &nbsp; keeps the row from collapsing.
      for (;;) {
        const std::size_t tab = line.find('\t', start);
        out += "<td>";
        AppendHtmlText(out, std::string_view(line).substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        out += "&nbsp;</td>";
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      out += "</tr>\n";
    }
    out += "</table>\n";
  }
  out += "</body></html>\n";
  return out;
}

bool SaveRtfReport(const TReportDocument& document, std::string_view fileName) {
  const std::string rtf = WriteRtfReport(document);
  const std::string temporary = std::string(fileName) + ".~rtf";
  const platform::THandle handle =
      platform::OpenFile(temporary, platform::kAccessWrite, 0, platform::TDisposition::kCreateAlways);
  if (handle == platform::kInvalidHandle) return false;
  // A short write counts as a failure. The file is closed in either case, and the rename is tried
  // only after write, flush and close have all succeeded.
  const bool written = platform::WriteFile(handle, rtf.data(), static_cast<std::int64_t>(rtf.size())) ==
                           static_cast<std::int64_t>(rtf.size()) &&
                       platform::FlushFile(handle);
  const bool closed = platform::CloseFile(handle);
  if (!written || !closed || !platform::MoveFile(temporary, fileName, true)) {
    platform::DeleteFile(temporary);
    return false;
  }
  return true;
}

}  // namespace kv
