/*
 * Turns the reader's text, attribute and paragraph records into text entities of the program. Each
 * converter resolves the style name to a font, puts font, size and slant on the prepared record,
 * converts the characters, and then measures them to align or wrap the text before storing it.
 * That order matters, since a width is measured with the font number, size and aspect already on
 * the record. Blank texts are dropped, and a converter returns whether it stored an entity. Font
 * lookups share answers held in the context while KeepDxfFontAnswers has them kept.
 */
#include "dxf/import/text_import.h"

#include <cmath>
#include <vector>

#include "annotation/fonts/windows_font_attributes.h"
#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/ports/annotation.h"
#include "dxf/mapping/font_factor.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/import_driver.h"
#include "dxf/import/record_reading.h"
#include "dxf/mapping/font_files.h"
#include "foundation/core/context.h"
#include "geometry/matrices.h"
#include "platform/text/codepages.h"

namespace kv {

namespace {

// Bounds a converted text and a paragraph run alike. Conversion puts out at most one character for
// each one it reads, so a full run is never cut by it.
constexpr std::size_t kDxfTextMax = 255;

// Changes the letters a to z alone; bytes above 127 stay as they are, so accented names match only
// in the same case.
std::string UpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// Keeps NaN and infinities of the record out of sizes and angles, where they would spread through
// every later sum.
float Finite(float v, float fallback = 0) { return std::isfinite(v) ? v : fallback; }

// The program's own symbols and the German letters, where the file's code page names them.
int OwnTextCode(unsigned char c) {
  // The two tables pair by position: 228, seventh in the first, becomes 132, seventh in the
  // second.
  static constexpr unsigned char kFrom[] = {167, 176, 196, 214, 220, 223, 228, 246, 252};
  static constexpr unsigned char kTo[] = {133, 127, 142, 153, 154, 225, 132, 148, 129};
  for (std::size_t i = 0; i < sizeof kFrom; ++i)
    if (kFrom[i] == c) return kTo[i];
  // No code of its own: the caller falls back on the general code page conversion.
  return -1;
}

// The record must already carry its font number, size and aspect, or the width is that of another
// text.
float MeasureDxfText(const std::string& text, const TEntityRecord& e) {
  return TextWidthOf(TShortString(text), e.fontNum, e.txtsiz, e.aspect);
}

// An empty text counts as blank too, as nothing but blanks is found in it.
bool IsBlankDxfText(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// One text entity of the prepared record at the point; blank texts are not stored.
bool StoreDxfTextPiece(const TEntityRecord& prepared, const std::string& text, const TVec3& at,
                       const TDxfTextFont& font) {
  if (IsBlankDxfText(text)) return false;
  // Works on a copy, so the caller can use the prepared record again for its next piece.
  TEntityRecord t = prepared;
  t.txt = TShortString(text);
  t.start = at;
  if (font.windowsFont) t.WinFontNum = 1;
  if (!StoreImportedEntity(t)) return false;
  if (font.windowsFont) CreateImportTextStyle(font.reference, t);
  return true;
}

// The text's size and width from the record through the font factors.
void SizeDxfText(TEntityRecord& e, const TDxfTextFont& font, float height, float width) {
  float w = Finite(width, 1);
  // Needs the font name already on the record, so ApplyDxfTextFont has to run before this. A
  // height or width that is not finite counts as 1.
  e.txtsiz = DxfFontFactor(e.font.View(), 1, font.windowsFont, w, font.reference, Finite(height, 1));
  e.aspect = w;
}

// Moves the point by the alignment of a text of width w.
void AlignDxfText(TVec3& p, int horizontal, int vertical, float w, float a, float size, float oblique) {
  // The text's height as seen along y. With size 10 and no rotation or slant it is 10, so vertical
  // 2 lowers the point by 5 and vertical 3 by 10.
  const float v = size * std::cos(a - oblique);
  // The point given is the aligned one, while the text is stored by its start. For a width of 20
  // at angle 0, x = 100 becomes 90 when centred (1) and 80 when right-aligned (2); values not
  // named here leave the point alone.
  if (horizontal == 1) {
    p.x -= w / 2 * std::cos(a);
    p.y -= w / 2 * std::sin(a);
  } else if (horizontal == 2) {
    p.x -= w * std::cos(a);
    p.y -= w * std::sin(a);
  } else if (horizontal == 4) {
    p.x -= w / 2 * std::cos(a);
    p.y -= w / 2 * std::sin(a) + v / 2;
  }
  // Vertical 0 and 1 keep the point where it is.
  if (vertical == 2) p.y -= v / 2;
  if (vertical == 3) p.y -= v;
}

// Shared by texts and attributes: the prepared record's font, size, slant and rotation.
struct TDxfTextPlacement {
  TDxfTextFont font;
  TVec3 point{};
};

// Texts and attributes keep their style name at different offsets, hence styleAt; the rotation is
// the caller's, as the two work it out differently. Font comes before size here because the size
// depends on it.
TDxfTextPlacement PrepareDxfText(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, const TMat4& m,
                                 std::size_t styleAt, float rotation) {
  TDxfTextPlacement out;
  out.font = ResolveDxfTextFont(DxfRecordText(r, styleAt, dxfin::kTextSize));
  ApplyDxfTextFont(out.font, e);
  out.point = TransformPoint(DxfRecordVec(r, dxfin::at::kTextPoint), m);
  e.ang = rotation;
  e.slant = Finite(DxfRecordValue<float>(r, dxfin::at::kTextOblique));
  SizeDxfText(e, out.font, DxfRecordValue<float>(r, dxfin::at::kTextHeight),
              DxfRecordValue<float>(r, dxfin::at::kTextWidth));
  return out;
}

}  // namespace

TDxfTextFont ResolveDxfTextFont(std::string_view styleName) {
  TDxfTextFont f;
  std::string name = UpperText(styleName);
  if (name.empty()) name = "ROMAN";
  // The first entry that matches without regard to case wins, and its program font replaces the
  // file's name.
  for (const auto& [file, program] : DxfImportLists().fonts)
    if (UpperText(file) == name) {
      name = program;
      break;
    }
  // A dot marks a font file, so ARIAL.TTF goes this way and ROMAN the other.
  if (name.find('.') != std::string::npos) {
    f.windowsFont = true;
    const std::string face = "T" + FaceForFontFile(name);
    // Room for "T" and a face of 31 characters; for a longer face the file's name stands in.
    f.reference = face.size() > 32 ? "T" + name : face;
    // A Windows text still gets a vector font, since its number is what the text is measured with.
    f.vectorFont = "ROMAN";
  } else {
    // Ten characters or more give ROMAN; a shorter name is cut to kFontNameMax.
    f.vectorFont = name.size() < 10 ? name.substr(0, kFontNameMax) : "ROMAN";
  }
  return f;
}

namespace {

struct TDxfFontAnswers {
  // While false, ApplyDxfTextFont looks up each font anew and stores no answer.
  bool kept = false;
  struct TAnswer {
    std::string asked;
    TShortString name;  // as the lookup leaves it: cut and lower-cased
    std::int16_t number = 0;
  };
  std::vector<TAnswer> answers;
};
TDxfFontAnswers& FontAnswers() { return Ctx().State<TDxfFontAnswers>(); }

}  // namespace

void KeepDxfFontAnswers(bool keep) {
  FontAnswers() = TDxfFontAnswers{keep, {}};
  KeepFontFactorLines(keep);
}

void ApplyDxfTextFont(const TDxfTextFont& font, TEntityRecord& text) {
  TDxfFontAnswers& kept = FontAnswers();
  if (kept.kept) {
    for (const TDxfFontAnswers::TAnswer& a : kept.answers)
      if (a.asked == font.vectorFont) {
        // Restores the name as the lookup left it, so a remembered answer gives the same record as
        // a fresh one.
        text.font = a.name;
        text.fontNum = a.number;
        return;
      }
  }
  text.font = TShortString(font.vectorFont);
  text.fontNum = VectorFontPort().FindVectorFont(text.font);
  // Filed under the name asked for, because the lookup may have changed text.font and a later
  // search by that would miss.
  if (kept.kept) kept.answers.push_back({font.vectorFont, text.font, text.fontNum});
}

// Walks the bytes once, resolving a code where it starts: "%%c50" becomes 237 followed by "50". A
// caret at the very end, or "%%" with nothing after it, is kept as plain text.
std::string ConvertDxfText(std::string_view in) {
  std::string out;
  const auto put = [&](int code) {
    if (out.size() < kDxfTextMax) out.push_back(static_cast<char>(code));
  };
  const std::size_t n = in.size();
  for (std::size_t i = 0; i < n && out.size() < kDxfTextMax; ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c == '^' && i + 1 < n) {
      const auto next = static_cast<unsigned char>(in[i + 1]);
      if (next == ' ') {
        put('^');
        ++i;
        continue;
      }
      if (next >= 'A' && next <= 'Z') {
        // "^J" gives 74 - 64 = 10. The control code goes out as it is; only control bytes read
        // directly from the input become blanks.
        put(next - 64);
        ++i;
        continue;
      }
      continue;  // the caret goes; the next character is read as it is
    }
    if (c == '%' && i + 2 < n && in[i + 1] == '%') {
      const char code = in[i + 2];
      const char lower = code >= 'A' && code <= 'Z' ? static_cast<char>(code + 32) : code;
      if (lower == 'd' || lower == 'p' || lower == 'c') {
        // The degree, plus-minus and diameter signs in the program's own codes.
        put(lower == 'd' ? 248 : lower == 'p' ? 241 : 237);
        i += 2;
        continue;
      }
      if (code == '%') {
        put('%');
        i += 2;
        continue;
      }
      // Overline and underline switches leave no trace in the text.
      if (lower == 'o' || lower == 'u') {
        i += 2;
        continue;
      }
      // Up to three digits name a character in the program's codes, with no code page conversion:
      // "%%065" gives 65, and "%%1234" gives 123 and then a plain 4.
      if (code >= '0' && code <= '9') {
        int value = 0;
        std::size_t k = i + 2;
        while (k < n && k < i + 5 && in[k] >= '0' && in[k] <= '9') value = value * 10 + (in[k++] - '0');
        // Keeps the code within a byte: 999 becomes 231.
        put(value & 0xFF);
        // The loop's own step then lands on the first character after the digits.
        i = k - 1;
        continue;
      }
      i += 1;  // the "%%" goes; the character after it is read as it is
      continue;
    }
    if (c < 32) {
      put(' ');
    } else if (c < 128) {
      put(c);
    } else if (const int own = OwnTextCode(c); own >= 0) {
      // Asked before the general conversion, which would otherwise decide these codes.
      put(own);
    } else {
      // Converted byte by byte with only the first byte of the answer taken, so one character
      // stays one character.
      const std::string oem = platform::AnsiToOem(std::string_view(in.data() + i, 1));
      put(oem.empty() ? '?' : static_cast<unsigned char>(oem[0]));
    }
  }
  return out;
}

void CreateImportTextStyle(std::string_view reference, TEntityRecord& text) {
  TLogFont lf;
  lf.weight = 400;
  // The name is the sole source for the slant: a reference with "Italic" in any case sets it.
  lf.italic = UpperText(reference).find("ITALIC") != std::string::npos ? 1 : 0;
  lf.charSet = 1;
  // A Windows LOGFONT face name has 32 places, the last for its ending zero.
  const std::string_view face = reference.substr(0, 31);
  std::memcpy(lf.faceName, face.data(), face.size());
  // The Windows-font flag lies in a different field for each of these entity types; other types
  // get none here.
  if (text.type == TEntityType::chars) text.WinFontNum = 1;
  if (text.type == TEntityType::disTxt) text.WinFont = 1;
  WriteTextStyleAttributes(text, true, "STANDARD", reference, lf);
}

bool ConvertDxfTextEntity(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, const TMat4& m) {
  // The text's direction is the plan direction of the plane's x axis turned by the rotation.
  TMat4 turned;
  MulMatrix(MakeRotation(2, Finite(DxfRecordValue<float>(r, dxfin::at::kTextRotation))), m, turned);
  const float a = std::atan2(turned.m[1], turned.m[0]);
  TDxfTextPlacement p = PrepareDxfText(r, e, m, dxfin::at::kTextStyle, a);
  // Alignment needs the width of the whole line, so the pieces are converted and measured first
  // and stored in a second pass.
  std::vector<std::string> pieces;
  float total = 0;
  for (const std::string& raw : DxfTextList(r, dxfin::at::kTextList)) {
    pieces.push_back(ConvertDxfText(raw));
    total += MeasureDxfText(pieces.back(), e);
  }
  AlignDxfText(p.point, DxfRecordValue<std::int16_t>(r, dxfin::at::kHorizontal),
               DxfRecordValue<std::int16_t>(r, dxfin::at::kVertical), total, a, e.txtsiz, e.slant);
  e.base = p.point.z;
  // Thickness raises the top: z = 2 with thickness 3 gives base 2 and hite 5.
  e.hite = p.point.z + Finite(r.thickness);
  bool any = false;
  for (const std::string& piece : pieces) {
    any |= StoreDxfTextPiece(e, piece, p.point, p.font);
    // A blank piece is not stored but still moves the point on, which keeps the gap between its
    // neighbours.
    const float w = MeasureDxfText(piece, e);
    p.point.x += w * std::cos(a);
    p.point.y += w * std::sin(a);
  }
  return any;
}

bool ConvertDxfAttribute(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, const TMat4& m) {
  const std::int16_t definition = DxfRecordValue<std::int16_t>(r, dxfin::at::kIsDefinition);
  if (DxfRecordValue<std::int16_t>(r, dxfin::at::kVisible) != 1) return false;
  // A definition comes in only when its not-constant field is 1; an attribute skips this test.
  if (definition == 1 && DxfRecordValue<std::int16_t>(r, dxfin::at::kNotConstant) != 1) return false;
  const float a = Finite(DxfRecordValue<float>(r, dxfin::at::kTextRotation));
  TDxfTextPlacement p = PrepareDxfText(r, e, m, dxfin::at::kAttributeStyle, a);
  const std::vector<std::string> first = DxfTextList(r, dxfin::at::kFirstText);
  const std::vector<std::string> second = DxfTextList(r, dxfin::at::kSecondText);
  // The two lists swap roles: a definition has its tag first and the shown text second, an
  // attribute the reverse. Only the first text of each list is used, and an empty list gives an
  // empty text.
  const std::string shownRaw = definition == 1 ? (second.empty() ? "" : second[0]) : (first.empty() ? "" : first[0]);
  const std::string tagRaw = definition == 1 ? (first.empty() ? "" : first[0]) : (second.empty() ? "" : second[0]);
  const std::string shown = ConvertDxfText(shownRaw);
  AlignDxfText(p.point, DxfRecordValue<std::int16_t>(r, dxfin::at::kHorizontal),
               DxfRecordValue<std::int16_t>(r, dxfin::at::kVertical), MeasureDxfText(shown, e), a, e.txtsiz, e.slant);
  e.base = p.point.z;
  e.hite = p.point.z + Finite(r.thickness);
  // Tested before the attributes are added, as StoreDxfTextPiece would refuse the text only after
  // them.
  if (IsBlankDxfText(shown)) return false;
  AddImportAttribute("VX_ATTDEF", definition);
  AddImportStringAttribute("VX_TAG", ConvertDxfText(tagRaw));
  return StoreDxfTextPiece(e, shown, p.point, p.font);
}

// ---- Paragraph texts ------------------------------------------------------------------------

namespace {

// A stretch of paragraph text in one format. Codes inside the stream change only colour and font;
// height, width and slant stay those of the whole paragraph.
struct TDxfRun {
  std::string text;
  std::int16_t colour = 0;
  float height = 0, width = 1, oblique = 0;
  std::string font;
};

// The stream split into runs by its format codes.
std::vector<TDxfRun> SplitDxfParagraph(const std::string& s, const TDxfRun& first) {
  std::vector<TDxfRun> runs;
  TDxfRun run = first;
  // The format stays in run after the text is cleared, so the next run carries on with it.
  const auto end = [&] {
    runs.push_back(run);
    run.text.clear();
  };
  const auto put = [&](char c) {
    run.text.push_back(c);
    // A full run is closed and the text goes on in another of the same format.
    if (run.text.size() >= kDxfTextMax) end();
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      put(s[i]);
      continue;
    }
    const char code = s[++i];
    if (code == 'P' || code == '~') {
      // A paragraph end becomes a blank like the hard space, so lines break by width alone.
      put(' ');
    } else if (code == '\\' || code == '{' || code == '}') {
      put(code);
    } else if (code == 'L' || code == 'l' || code == 'O' || code == 'o' || code == 'K' || code == 'k') {
      // Underline, overline and strike-through switches take no value: nothing of the text goes.
    } else if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) {
      // Other letters take a value up to the next semicolon, or to the end of the stream if there
      // is none. In "ab\C1;cd" the value is "1", leaving the runs "ab" and "cd".
      const std::size_t stop = s.find(';', i + 1);
      const std::string value = s.substr(i + 1, stop == std::string::npos ? std::string::npos : stop - i - 1);
      i = stop == std::string::npos ? s.size() : stop;
      // Closed before the change, so the text so far keeps its old format.
      end();
      if (code == 'C') {
        run.colour = static_cast<std::int16_t>(std::atoi(value.c_str()));
      } else if (code == 'F' || code == 'f') {
        // Only the face before the first bar is used: "Arial|b0|i0" gives "Arial".
        run.font = value.substr(0, value.find('|'));
      }
    } else {
      put(code);
    }
  }
  // Pushed even when empty, so there is at least one run; empty runs store nothing later.
  end();
  return runs;
}

}  // namespace

bool ConvertDxfParagraph(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, const TMat4& m) {
  std::string stream;
  // Joined before splitting, since a format code may begin in one piece and end in the next.
  for (const std::string& piece : DxfTextList(r, dxfin::at::kMTextList)) stream += piece;
  TDxfRun first;
  first.colour = r.colour;
  first.height = Finite(DxfRecordValue<float>(r, dxfin::at::kMTextHeight), 1);
  const float divisor = Finite(DxfRecordValue<float>(r, dxfin::at::kMTextWidthDivisor), 1);
  // The record holds a divisor: 0.8 gives a width of 1.25. One too near zero gives 1.
  first.width = std::fabs(divisor) > 1e-6f ? 1 / divisor : 1;
  first.oblique = Finite(DxfRecordValue<float>(r, dxfin::at::kMTextOblique));
  first.font = DxfRecordText(r, dxfin::at::kMTextStyle, dxfin::kTextSize);
  const float rotation = Finite(DxfRecordValue<float>(r, dxfin::at::kMTextRotation));
  const float lineWidth = std::fabs(Finite(DxfRecordValue<float>(r, dxfin::at::kMTextWidth)));
  std::vector<TDxfRun> runs = SplitDxfParagraph(stream, first);
  // Each run has its own copy of the record, so it is measured and stored in its own font, size
  // and colour.
  struct TSizedRun {
    TDxfRun run;
    TDxfTextFont font;
    TEntityRecord text;
  };
  std::vector<TSizedRun> sized;
  for (const TDxfRun& run : runs) {
    TSizedRun s{run, ResolveDxfTextFont(run.font), e};
    ApplyDxfTextFont(s.font, s.text);
    SizeDxfText(s.text, s.font, run.height, run.width);
    s.text.color = run.colour;
    s.text.slant = run.oblique;
    s.text.ang = rotation;
    sized.push_back(s);
  }
  if (sized.empty()) return false;
  // One line height at right angles to the text, tilted by the slant. At height 10 with no
  // rotation or slant it is (0, 10), and subtracting it goes down a line.
  const auto step = [&](float height, float oblique) {
    const float d = rotation - oblique;
    return MakeVec(-std::sin(d) * height, std::cos(d) * height, 0);
  };
  TVec3 lineStart = TransformPoint(DxfRecordVec(r, dxfin::at::kTextPoint), m);
  // The record's point is taken as the top of the first line, while texts are stored by their
  // baseline.
  lineStart = SubVec(lineStart, step(sized[0].text.txtsiz, sized[0].run.oblique));
  TVec3 point = lineStart;
  float remaining = lineWidth;
  bool lineHasRun = false;
  bool any = false;
  const auto store = [&](TSizedRun& s, const std::string& text) {
    s.text.base = s.text.hite = point.z;
    any |= StoreDxfTextPiece(s.text, text, point, s.font);
  };
  const auto newLine = [&](const TSizedRun& s) {
    // The drop is the size of the run that broke the line.
    lineStart = SubVec(lineStart, step(s.text.txtsiz, s.run.oblique));
    point = lineStart;
    remaining = lineWidth;
    lineHasRun = false;
  };
  for (TSizedRun& s : sized) {
    // The run's characters as the program's, its codes resolved, once its format codes are gone.
    std::string text = ConvertDxfText(s.run.text);
    while (!text.empty()) {
      std::size_t fit = text.size();
      if (lineWidth > 0) {
        // Finds the longest beginning that fits into what is left of the line; without a line
        // width the whole text fits.
        for (std::size_t k = 1; k <= text.size(); ++k)
          if (MeasureDxfText(text.substr(0, k), s.text) > remaining) {
            fit = k - 1;
            break;
          }
      }
      if (fit == text.size()) {
        store(s, text);
        const float w = MeasureDxfText(text, s.text);
        point.x += w * std::cos(rotation);
        point.y += w * std::sin(rotation);
        // Carried over to the next run, so runs of different formats share a line.
        remaining -= w;
        lineHasRun = true;
        break;
      }
      // The character that overflows counts: a blank there ends the line too.
      const std::size_t blank = text.rfind(' ', fit);
      // With "AB CD EF" and room for four characters, fit is 4 and the blank at 2 is found: "AB "
      // is stored and "CD EF" goes to the next line. With room for five, the blank at 5 is found
      // and "AB CD " is stored.
      if (blank != std::string::npos) {
        store(s, text.substr(0, blank + 1));
        text.erase(0, blank + 1);
        newLine(s);
      } else if (lineHasRun) {
        // The same text is tried again on an empty line. lineHasRun is false by then, so this
        // cannot repeat without end.
        newLine(s);
      } else {
        // A word wider than the whole line stays on it.
        store(s, text);
        const float w = MeasureDxfText(text, s.text);
        point.x += w * std::cos(rotation);
        point.y += w * std::sin(rotation);
        // May fall below zero, so what follows in the next run moves to a new line.
        remaining -= w;
        lineHasRun = true;
        break;
      }
    }
  }
  return any;
}

}  // namespace kv
