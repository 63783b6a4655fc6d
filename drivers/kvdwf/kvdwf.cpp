// KvDwf, our DWF writer: the lines it is handed are written, when the file is closed, as a DWFx
// package, a ZIP holding one fixed page of an XPS document (the lines as paths in their colour
// map's colours on a background rectangle) with the texts as the package's core properties. The
// colour map goes into the package as it came (Documents/1/Resources/ColorMap.bin).
//
// The page spans the lines' extent in device units, one unit to a page pixel, y turned downward;
// a page beyond 4096 units is scaled down to that.
#include <iconv.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "drivers/dwf_abi.h"

// Collects a drawing in one process-wide TWriter and writes it out in one go at the end. DwfOpen
// clears the writer, the other exports fill it, and DwfClose hands it to WritePackage and clears
// it again, so one document is under way at a time and nothing reaches the disk before the close.
// Settings made before DwfOpen are lost. Colours stay map indices until PageXml turns them into
// "#RRGGBB", so the colour map may come before or after the lines.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace abi = kv::dwfabi;

constexpr double kMostPageUnits = 4096;
// Device units added on all four sides before scaling, which leaves room for the stroke of lines
// that run along the edge of the extent.
constexpr int kMargin = 2;

// Coordinates are already clamped to 16 bits by DwfWriteLine; the colour is the index that was
// current when the line came, not yet checked against the map.
struct TLine {
  std::int32_t x1, y1, x2, y2, colour;
};

struct TWriter {
  bool open = false;
  std::string fileName, company, creator, title, keywords;
  abi::TDwfColorMap map{};
  std::int32_t background = 0;
  std::int32_t colour = 0;
  std::vector<TLine> lines;
};
// Built on first use and shared by all exports. There is no lock, so calls must not overlap.
TWriter& W() {
  static TWriter w;
  return w;
}

// ANSI (CP1250) to UTF-8 for the XML parts; a byte that cannot be converted becomes "?".
std::string Utf8(std::string_view ansi) {
  iconv_t converter = iconv_open("UTF-8", "CP1250");
  // Without a converter the text goes through with its bytes unchanged.
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(ansi);
  std::string out;
  char buffer[512];
  char* in = const_cast<char*>(ansi.data());
  std::size_t inLeft = ansi.size();
  while (inLeft > 0) {
    char* target = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(converter, &in, &inLeft, &target, &outLeft);
    out.append(buffer, static_cast<std::size_t>(target - buffer));
    // A round that fails having written nothing stands at a bad byte: it becomes "?" and is
    // skipped. If good text came before it, that round only flushes the text and the next one
    // meets the bad byte. A full buffer also reports failure, but then outLeft has shrunk, and the
    // loop simply goes on with an empty buffer.
    if (done == static_cast<std::size_t>(-1) && inLeft > 0 && outLeft == sizeof buffer) {
      out.push_back('?');
      ++in;
      --inLeft;
    }
  }
  iconv_close(converter);
  return out;
}

// Converts first and escapes afterwards. That order works because the bytes of a multibyte UTF-8
// character are all 0x80 or above and cannot be taken for markup.
std::string Xml(std::string_view text) {
  std::string out;
  for (const char c : Utf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Without the cast a signed char would make bytes from 0x80 up negative, and accented
        // letters would be dropped with the control characters.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out.push_back(c);
    }
  }
  return out;
}

std::string Colour(std::int32_t index) {
  // An index outside the map takes its nearest end, so a negative one draws in colour 0. The
  // fourth byte of an entry is not used.
  const std::uint8_t* rgba = W().map.rgba[std::clamp(index, 0, abi::kColourCount - 1)];
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", rgba[0], rgba[1], rgba[2]);
  return text;
}

// Fixed with two decimals, as printf's "%.2f" writes them (std::to_chars with a precision is
// defined to), appended in place: a page holds four numbers a line for thousands of lines.
void AppendNumber(std::string& out, double v) {
  // PageXml passes values from 0 to 4096, at most seven characters with the decimals, so the
  // buffer is ample.
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 2);
  out.append(text, r.ptr);
}

std::string Number(double v) {
  std::string text;
  AppendNumber(text, v);
  return text;
}

// Takes two passes over the lines: the first finds the extent that fixes page size and scale, the
// second writes the paths. The background path comes first because later paths cover earlier ones.
std::string PageXml() {
  const TWriter& w = W();
  // With no lines this extent stands, giving a page of 5 by 5 units (1 plus two margins of 2) that
  // shows just the background.
  std::int32_t minX = 0, minY = 0, maxX = 1, maxY = 1;
  if (!w.lines.empty()) {
    minX = maxX = w.lines[0].x1;
    minY = maxY = w.lines[0].y1;
    for (const TLine& l : w.lines) {
      minX = std::min({minX, l.x1, l.x2});
      maxX = std::max({maxX, l.x1, l.x2});
      minY = std::min({minY, l.y1, l.y2});
      maxY = std::max({maxY, l.y1, l.y2});
    }
  }
  // The sums are done in 32-bit integers. Clamped coordinates keep a span within 65535 + 4 =
  // 65539, far from overflow.
  const double spanX = maxX - minX + 2 * kMargin, spanY = maxY - minY + 2 * kMargin;
  // One factor for both axes keeps the proportions, and 1.0 as the upper bound means small
  // drawings are not enlarged. A span of 8192 gives 0.5.
  const double scale = std::min(1.0, kMostPageUnits / std::max(spanX, spanY));
  // A long flat drawing could shrink to almost nothing: spans of 65539 by 4 scale to about 4096 by
  // 0.25, and the height is then raised to 1.
  const double width = std::max(1.0, spanX * scale), height = std::max(1.0, spanY * scale);
  // Turns y over by measuring down from maxY: with maxY 100 and scale 1, y 100 lands at 2 and y 0
  // at 102.
  const auto point = [&](std::string& out, std::int32_t x, std::int32_t y) {
    AppendNumber(out, (x - minX + kMargin) * scale);
    out += ',';
    AppendNumber(out, (maxY - y + kMargin) * scale);
  };
  std::string page = "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" xml:lang=\"cs-CZ\" Width=\"" +
                     Number(width) + "\" Height=\"" + Number(height) + "\">\n";
  page += " <Path Fill=\"" + Colour(w.background) + "\" Data=\"M 0,0 L " + Number(width) + ",0 " + Number(width) + "," +
          Number(height) + " 0," + Number(height) + " Z\"/>\n";
  // One path per run of lines of one colour, in the order they came, so later lines stay on top.
  page.reserve(page.size() + w.lines.size() * 48);
  std::size_t i = 0;
  while (i < w.lines.size()) {
    const std::int32_t colour = w.lines[i].colour;
    // The thickness is in page units and does not shrink with the scale, so lines of a scaled
    // drawing keep their visible width.
    page += " <Path Stroke=\"" + Colour(colour) + "\" StrokeThickness=\"1\" StrokeStartLineCap=\"Square\" "
            "StrokeEndLineCap=\"Square\" Data=\"";
    // Carries on the outer loop's i. The first line of a run matches its own colour, so each run
    // takes at least one line and the outer loop moves on.
    for (; i < w.lines.size() && w.lines[i].colour == colour; ++i) {
      const TLine& l = w.lines[i];
      page += "M ";
      point(page, l.x1, l.y1);
      page += " L ";
      point(page, l.x2, l.y2);
      page += ' ';
    }
    // Drops the space after the last segment; a run is never empty, so that is what stands there.
    page.pop_back();
    page += "\"/>\n";
  }
  page += "</FixedPage>\n";
  return page;
}

bool AddPart(zip_t* zip, const char* name, const std::string& content) {
  // libzip keeps the buffer until the archive is closed: it is copied into one of its own.
  void* copy = std::malloc(content.size() + 1);
  // The extra byte keeps an empty part from asking malloc for zero bytes, which may answer null.
  if (copy == nullptr) return false;
  std::memcpy(copy, content.data(), content.size());
  // The final 1 makes libzip free the copy together with the source. Until a source exists the
  // copy is still ours, hence the free below.
  zip_source_t* source = zip_source_buffer(zip, copy, content.size(), 1);
  if (source == nullptr) {
    std::free(copy);
    return false;
  }
  // On success the archive owns the source; on failure it remains ours, and freeing it frees the
  // copy too.
  if (zip_file_add(zip, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
    zip_source_free(source);
    return false;
  }
  return true;
}

// Parts are only queued here; libzip writes the file in zip_close, so a full disk or an unwritable
// path may show up only there.
bool WritePackage() {
  const TWriter& w = W();
  int error = 0;
  zip_t* zip = zip_open(w.fileName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (zip == nullptr) return false;
  // Each part needs its type here, by extension or by name. A part with a new extension needs a
  // new entry, or readers reject the package.
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
      " <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
      " <Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>\n"
      " <Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>\n"
      " <Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>\n"
      " <Default Extension=\"bin\" ContentType=\"application/octet-stream\"/>\n"
      " <Override PartName=\"/docProps/core.xml\" "
      "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>\n"
      "</Types>\n";
  // A reader starts from these relationships. Their targets carry a leading slash, while the same
  // names given to AddPart have none; the two must be changed together.
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
      " <Relationship Id=\"R0\" Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" "
      "Target=\"/FixedDocumentSequence.fdseq\"/>\n"
      " <Relationship Id=\"R1\" "
      "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
      "Target=\"/docProps/core.xml\"/>\n"
      "</Relationships>\n";
  const std::string sequence =
      "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\">\n"
      " <DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/>\n"
      "</FixedDocumentSequence>\n";
  const std::string document =
      "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">\n"
      " <PageContent Source=\"/Documents/1/Pages/1.fpage\"/>\n"
      "</FixedDocument>\n";
  // Core properties have no element for a company, so it goes into the description.
  const std::string core =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      " <dc:title>" + Xml(w.title) + "</dc:title>\n"
      " <dc:creator>" + Xml(w.creator) + "</dc:creator>\n"
      " <dc:description>" + Xml(w.company) + "</dc:description>\n"
      " <cp:keywords>" + Xml(w.keywords) + "</cp:keywords>\n"
      "</cp:coreProperties>\n";
  std::string map(sizeof w.map, '\0');
  std::memcpy(map.data(), &w.map, sizeof w.map);
  // Stops at the first part that fails, and the whole package is then discarded.
  const bool added = AddPart(zip, "[Content_Types].xml", types) && AddPart(zip, "_rels/.rels", rels) &&
                     AddPart(zip, "FixedDocumentSequence.fdseq", sequence) &&
                     AddPart(zip, "Documents/1/FixedDocument.fdoc", document) &&
                     AddPart(zip, "Documents/1/Pages/1.fpage", PageXml()) && AddPart(zip, "docProps/core.xml", core) &&
                     AddPart(zip, "Documents/1/Resources/ColorMap.bin", map);
  if (!added) {
    zip_discard(zip);
    return false;
  }
  return zip_close(zip) == 0;
}

std::string Text(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

// Clears the writer before looking at the name, so even a refused open drops an unclosed document.
// The answer 1 means only that a name was given; the file is not tried until DwfClose.
KV_EXPORT std::int32_t DwfOpen(const char* fileName, const char* company, const char* creator, const char* title) {
  TWriter& w = W();
  w = TWriter();
  if (fileName == nullptr || *fileName == 0) return 0;
  w.open = true;
  w.fileName = fileName;
  w.company = Text(company);
  w.creator = Text(creator);
  w.title = Text(title);
  return 1;
}

KV_EXPORT std::int32_t DwfOpen1(const char* fileName) { return DwfOpen(fileName, "", "", ""); }

// Answers 0 both when nothing is open and when writing fails. The lines are gone either way, so a
// failed close cannot be repeated.
KV_EXPORT std::int32_t DwfClose() {
  TWriter& w = W();
  if (!w.open) return 0;
  const bool written = WritePackage();
  w = TWriter();
  return written ? 1 : 0;
}

// The last map given before the close colours all lines, earlier ones included.
KV_EXPORT void DwfWriteColorMap(abi::TDwfColorMap map) {
  if (W().open) W().map = map;
}

// Applies to the lines that follow; those already stored keep their index.
KV_EXPORT void DwfWriteColorIndex(std::int32_t colour) { W().colour = colour; }

KV_EXPORT void DwfLineWriteAttributes(std::int32_t, std::int32_t) {}

KV_EXPORT void DwfWriteLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  TWriter& w = W();
  if (!w.open) return;
  // Holds coordinates to the 16-bit range, so 40000 becomes 32767. PageXml's integer arithmetic
  // relies on this.
  const auto clamp = [](std::int32_t v) { return std::clamp<std::int32_t>(v, -32768, 32767); };
  w.lines.push_back({clamp(x1), clamp(y1), clamp(x2), clamp(y2), w.colour});
}

KV_EXPORT void DwfWriteKeywords(const char* keywords) { W().keywords = Text(keywords); }

// The last index given before the close counts for the whole page.
KV_EXPORT void DwfWriteBackground(std::int32_t colour) { W().background = colour; }
