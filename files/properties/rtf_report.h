#pragma once
// The drawing properties' report: a title and sections of tab-separated lines, written as a small
// rich-text document (ANSI code page 1250, as any word processor reads it) or laid out for
// printing. Texts are ANSI (CP1250).
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct TReportSection {
  std::string title;
  std::vector<int> tabStops;  // in points, from the left margin
  std::vector<std::string> lines;  // cells joined by TAB; an empty line is an empty paragraph
};

struct TReportDocument {
  std::string title;
  std::vector<TReportSection> sections;
};

// The document as RTF: "\ansicpg1250", the title centred in bold 4 points larger than the text,
// each section's title bold and underlined, its lines with its tab stops ("\tx", twips). Characters
// above 127 are written as "\'hh", and "\", "{" and "}" escaped, so any text stays text.
std::string WriteRtfReport(const TReportDocument& document);

// The same document as HTML for the printer (UTF-8): tabs become the cells of a table, so the
// columns stand as the tab stops would set them.
std::string ReportHtml(const TReportDocument& document);

// Writes the RTF of the document into the file (UTF-8 name), by way of a new file renamed over it;
// false when it cannot be written (the file is then as it was).
bool SaveRtfReport(const TReportDocument& document, std::string_view fileName);

}  // namespace kv
