// VEVIVIZ: the selected font (one face opened by FreeType, with its scales, slant, emboldening and
// turn), its extents and its outlines. Glyphs are loaded in font units, without hinting, and
// every transformation is ours: x and y scales, the slant of a synthetic italic, the turn of the
// escapement.
#include "drivers/veviviz/veviviz.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "drivers/veviviz/face_match.h"
#include "drivers/veviviz/outline_fit.h"

// Keeps one selected font in a single process-wide TLibrary and answers extents, outlines and
// glyph indices from it. SetWindowsFont must succeed first: it matches a request to a font file,
// opens the face and turns the requested sizes into a TSelection of scales, turn, slant and
// emboldening. GetTextExtent and CalcPoly then read glyphs in font units and apply that selection,
// and CalcPoly passes the transformed contours through TWalk to FitPolygons. VEV_GetFaceMetrics
// and the two list functions work without a selection and leave it as it is.
#define VEV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using std::int32_t;
using veviviz::TFaceFile;

// The slant of a synthetic italic, as FreeType's own oblique has it.
constexpr double kSlant = 0x0366A / 65536.0;
// A coordinate or an advance further out than this is refused, so that a point moved by a few of
// them still fits 32 bits.
constexpr double kFarthest = 1 << 30;

struct TFaceMetrics {
  double cellHeight = 0;  // font units
  double averageWidth = 0;
};

// Takes the cell height and average width from the OS/2 table, then fills whatever is not
// positive: the height from ascender minus descender (the descender is normally negative), then
// from the em, and the width as half the em. Both results are therefore above zero, which
// SetWindowsFont needs because it divides by them.
TFaceMetrics MetricsOf(FT_Face face) {
  TFaceMetrics m;
  const double em = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a font without an OS/2 table by version 0xFFFF, so the pointer alone doesn't
  // tell.
  if (os2 && os2->version != 0xFFFF) {
    m.cellHeight = static_cast<double>(os2->usWinAscent) + os2->usWinDescent;
    m.averageWidth = os2->xAvgCharWidth;
  }
  if (!(m.cellHeight > 0)) m.cellHeight = static_cast<double>(face->ascender) - face->descender;
  if (!(m.cellHeight > 0)) m.cellHeight = em;
  if (!(m.averageWidth > 0)) m.averageWidth = em / 2;
  return m;
}

struct TSelection {
  double scaleX = 0, scaleY = 0;  // pixels per font unit
  double cosine = 1, sine = 0;
  double slant = 0;            // x moved by slant * y
  // Added to each advance before scaling, and used to thicken the outline while it is still in
  // font units; 0 leaves both alone.
  FT_Pos emboldenStrength = 0;  // font units
  double cellPixels = 0;
};

class TLibrary {
 public:
  ~TLibrary() {
    // The face goes before the library, since FT_Done_FreeType also destroys the faces still open
    // in it.
    CloseFace();
    if (library_) FT_Done_FreeType(library_);
  }

  FT_Face Face() const { return face_; }
  // True only while face_ is open and font describes it: SetWindowsFont clears it before touching
  // the face and sets it last, and ReleaseWindowsFont clears it before closing. The glyph
  // functions rely on this and don't test the face for null.
  bool selected = false;
  TSelection font;

  // The face of a file, kept open while it stays the one in use.
  FT_Face OpenFace(const TFaceFile& file) {
    if (face_ && file.file == faceFile_ && file.index == faceIndex_) return face_;
    CloseFace();
    if (!library_ && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    if (!library_) return nullptr;
    if (FT_New_Face(library_, file.file.c_str(), file.index, &face_) != 0) {
      face_ = nullptr;
      return nullptr;
    }
    faceFile_ = file.file;
    faceIndex_ = file.index;
    return face_;
  }

  // Clearing the file name along with the face keeps OpenFace from taking a closed face for the
  // current one. The FreeType library stays up for the next open.
  void CloseFace() {
    if (face_) FT_Done_Face(face_);
    face_ = nullptr;
    faceFile_.clear();
  }

  // A face opened apart from the selected one, for a moment.
  FT_Face OpenOtherFace(const TFaceFile& file) {
    // The caller owns the returned face and must end it with FT_Done_Face, as neither CloseFace
    // nor the destructor knows of it.
    if (!library_ && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    FT_Face face = nullptr;
    if (!library_ || FT_New_Face(library_, file.file.c_str(), file.index, &face) != 0) return nullptr;
    return face;
  }

  // The last request and what it matched: texts select the same font run after run.
  struct TRequest {
    std::string family;
    int weight = 0;
    bool italic = false;
    bool operator==(const TRequest&) const = default;
  };
  // Tells an empty cache from a real one, because a default TRequest could otherwise pass for an
  // earlier request.
  bool haveMatch = false;
  TRequest lastRequest;
  TFaceFile lastMatch;
  bool lastFound = false;

  // The flag is false for a family with no matching, openable and scalable face, so failed lookups
  // are remembered too.
  std::map<std::string, std::pair<bool, TFaceMetrics>> familyMetrics;  // by lower-case family

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::string faceFile_;
  int faceIndex_ = 0;
};

TLibrary& Library() {
  static TLibrary library;
  return library;
}

int WindowsWeight(int32_t weight) { return weight <= 0 ? 400 : std::min(weight, 1000); }

// A failed match is cached like a found one, so repeating the same request doesn't search again.
// face is filled in either case and means something only when the answer is true.
bool MatchRequest(TLibrary& lib, const TLibrary::TRequest& request, TFaceFile& face) {
  if (!lib.haveMatch || !(lib.lastRequest == request)) {
    lib.lastFound = veviviz::MatchFace(request.family, request.weight, request.italic, lib.lastMatch);
    lib.lastRequest = request;
    lib.haveMatch = true;
  }
  face = lib.lastMatch;
  return lib.lastFound;
}

struct TPoint {
  double x = 0, y = 0;
};

// Scales first, then slants, then turns. The slant uses the scaled y, so stretching the width
// doesn't change how many pixels a stem leans. With both scales 1 and a slant of about 0.2126, the
// point (1339, 1493) moves right by about 317 to x 1656.
TPoint Place(const TSelection& s, FT_Pos x, FT_Pos y) {
  const double px = static_cast<double>(x) * s.scaleX + s.slant * static_cast<double>(y) * s.scaleY;
  const double py = static_cast<double>(y) * s.scaleY;
  return {px * s.cosine - py * s.sine, px * s.sine + py * s.cosine};
}

// FreeType's outline walk, gathering the contours in pixels.
struct TWalk {
  const TSelection* selection = nullptr;
  std::vector<veviviz::TPathContour> contours;
  bool tooFar = false;

  veviviz::TPathPoint Point(const FT_Vector* v) {
    const TPoint p = Place(*selection, v->x, v->y);
    // Written as a negated "less than" so that a NaN also counts as too far. The flag stays set
    // for the rest of the walk, and CalcPoly refuses the whole glyph.
    if (!(std::fabs(p.x) < kFarthest && std::fabs(p.y) < kFarthest)) tooFar = true;
    return {p.x, p.y};
  }
  static TWalk& Of(void* user) { return *static_cast<TWalk*>(user); }
  static int MoveTo(const FT_Vector* to, void* user) {
    TWalk& w = Of(user);
    // A contour opens with no pieces and the later callbacks append to the last one. Returning 0
    // lets FT_Outline_Decompose go on; any other value would stop it.
    w.contours.push_back({w.Point(to), {}});
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    TWalk& w = Of(user);
    if (!w.contours.empty()) w.contours.back().pieces.push_back({1, {}, {}, w.Point(to)});
    return 0;
  }
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    TWalk& w = Of(user);
    if (!w.contours.empty()) w.contours.back().pieces.push_back({2, w.Point(control), {}, w.Point(to)});
    return 0;
  }
  static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    TWalk& w = Of(user);
    if (!w.contours.empty()) w.contours.back().pieces.push_back({3, w.Point(c1), w.Point(c2), w.Point(to)});
    return 0;
  }
};

// The advance of a glyph in pixels, unturned.
bool AdvancePixels(FT_Face face, const TSelection& s, FT_UInt glyph, double& pixels) {
  FT_Fixed advance = 0;
  if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance) != 0) return false;
  // The emboldening widens the advance in font units, before the scale: at 2048 units to the em it
  // adds 85 units, whatever the pixel size.
  pixels = (static_cast<double>(advance) + static_cast<double>(s.emboldenStrength)) * s.scaleX;
  return std::fabs(pixels) < kFarthest;
}

bool IsCharacter(int32_t code) { return code >= 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF); }

std::string LowerCase(std::string s) {
  // std::tolower is undefined for negative values, which bytes above 127 become where char is
  // signed, hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

VEV_EXPORT int32_t SetWindowsFont(std::intptr_t, int32_t height, int32_t width, int32_t escapement, int32_t weight,
                                  int32_t italic, int32_t, int32_t, int32_t, int32_t, const char* faceName) {
  TLibrary& lib = Library();
  lib.selected = false;
  // Magnitudes in 64 bits: the most negative 32-bit value has none in 32.
  if (std::llabs(std::int64_t{height}) > kVevMaxPixels || std::llabs(std::int64_t{width}) > kVevMaxPixels) return 0;
  TFaceFile file;
  const TLibrary::TRequest request{faceName ? faceName : "", WindowsWeight(weight), italic != 0};
  if (!MatchRequest(lib, request, file)) return 0;
  FT_Face face = lib.OpenFace(file);
  if (!face || !FT_IS_SCALABLE(face) || face->units_per_EM == 0) return 0;

  const TFaceMetrics metrics = MetricsOf(face);
  TSelection& s = lib.font;
  // Starts from a clean selection, as slant and emboldenStrength are set only when the match asks
  // for them and would otherwise carry over from the font before.
  s = TSelection();
  // For a cell of 2384 units and an em of 2048, heights 2384 and -2048 both give a scale of 1. The
  // negation is done in double.
  s.scaleY = height >= 0 ? height / metrics.cellHeight : -static_cast<double>(height) / face->units_per_EM;
  // With an average width of 1038 units, a width of 2076 or -2076 gives a scale of 2.
  s.scaleX = width != 0 ? std::fabs(static_cast<double>(width)) / metrics.averageWidth : s.scaleY;
  s.cellPixels = metrics.cellHeight * s.scaleY;
  const double angle = escapement / 10.0 * std::numbers::pi / 180.0;
  s.cosine = std::cos(angle);
  s.sine = std::sin(angle);
  if (file.slant) s.slant = kSlant;
  if (file.embolden) s.emboldenStrength = face->units_per_EM / 24;
  lib.selected = true;
  return 1;
}

VEV_EXPORT int32_t GetTextExtent(const char16_t* text, TVevSize* size) {
  if (size) *size = {0, 0};
  TLibrary& lib = Library();
  if (!text || !size || !lib.selected) return 0;
  std::int64_t sum = 0;
  for (const char16_t* p = text; *p; ++p) {
    char32_t code = *p;
    // p[0] is not zero here, so p[1] is at worst the terminator. A surrogate without its partner
    // is looked up as a code of its own.
    if (code >= 0xD800 && code <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      // For example 0xDBFF 0xDFFD: 0x10000 + 0xFFC00 + 0x3FD = 0x10FFFD.
      code = 0x10000 + ((code - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    }
    double advance = 0;
    if (!AdvancePixels(lib.Face(), lib.font, FT_Get_Char_Index(lib.Face(), code), advance)) return 0;
    // Each advance is rounded before it is added, to agree with a caller placing glyphs one by
    // one: three advances of 10.4 make 30, not 31.
    sum += std::llround(advance);
    if (sum > INT32_MAX) return 0;
  }
  *size = {static_cast<int32_t>(sum), static_cast<int32_t>(std::lround(lib.font.cellPixels))};
  return 1;
}

VEV_EXPORT int32_t CalcPoly(int32_t* contourCount, int32_t maxContours, int32_t* contourSizes, int32_t maxPoints,
                            int32_t* points, int32_t code, int32_t* advanceX, int32_t* advanceY) {
  if (contourCount) *contourCount = 0;
  if (advanceX) *advanceX = 0;
  if (advanceY) *advanceY = 0;
  TLibrary& lib = Library();
  if (!contourCount || !contourSizes || !points || !advanceX || !advanceY || !lib.selected || !IsCharacter(code)) {
    return -1;
  }
  FT_Face face = lib.Face();
  const TSelection& s = lib.font;
  const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    return -1;
  }
  FT_Outline& outline = face->glyph->outline;
  // Changes the outline inside the face's glyph slot, which the next FT_Load_Glyph replaces, so
  // the thickening doesn't build up over calls.
  if (s.emboldenStrength != 0) FT_Outline_EmboldenXY(&outline, s.emboldenStrength, s.emboldenStrength);

  TWalk walk;
  walk.selection = &s;
  // The two zeros are the shift and delta of FreeType's walk: coordinates reach the callbacks
  // unchanged, in font units.
  const FT_Outline_Funcs funcs{&TWalk::MoveTo, &TWalk::LineTo, &TWalk::ConicTo, &TWalk::CubicTo, 0, 0};
  double advance = 0;
  // All that can fail comes before the first write to contourSizes and points, so a refused glyph
  // leaves both buffers untouched.
  if (FT_Outline_Decompose(&outline, &funcs, &walk) != 0 || walk.tooFar ||
      !AdvancePixels(face, s, glyph, advance)) {
    return -1;
  }
  const veviviz::TPolygons polygons = veviviz::FitPolygons(walk.contours, maxContours, maxPoints);
  // The copies check no sizes themselves; they depend on FitPolygons keeping to maxContours and
  // maxPoints.
  std::copy(polygons.sizes.begin(), polygons.sizes.end(), contourSizes);
  std::copy(polygons.xy.begin(), polygons.xy.end(), points);
  *contourCount = static_cast<int32_t>(polygons.sizes.size());
  *advanceX = static_cast<int32_t>(std::lround(advance * s.cosine));
  *advanceY = static_cast<int32_t>(-std::lround(advance * s.sine));
  return static_cast<int32_t>(polygons.xy.size() / 2);
}

VEV_EXPORT int32_t GetGlyphIndex(int32_t code) {
  const TLibrary& lib = Library();
  if (!lib.selected || !IsCharacter(code)) return 0;
  return static_cast<int32_t>(FT_Get_Char_Index(lib.Face(), static_cast<FT_ULong>(code)));
}

VEV_EXPORT void ReleaseWindowsFont() {
  TLibrary& lib = Library();
  lib.selected = false;
  lib.CloseFace();
}

VEV_EXPORT int32_t VEV_GetFaceMetrics(const char* faceName, int32_t* cellHeight, int32_t* averageWidth) {
  if (cellHeight) *cellHeight = 0;
  if (averageWidth) *averageWidth = 0;
  if (!faceName || !cellHeight || !averageWidth) return 0;
  TLibrary& lib = Library();
  const std::string key = LowerCase(faceName);
  auto known = lib.familyMetrics.find(key);
  if (known == lib.familyMetrics.end()) {
    std::pair<bool, TFaceMetrics> entry{false, {}};
    TFaceFile file;
    if (veviviz::FindFamilyFace(faceName, file)) {
      // Opened beside the selected face, so asking for metrics doesn't disturb the font in use.
      // The metrics are copied out before the face is closed.
      if (FT_Face face = lib.OpenOtherFace(file)) {
        entry = {FT_IS_SCALABLE(face) != 0, MetricsOf(face)};
        FT_Done_Face(face);
      }
    }
    known = lib.familyMetrics.emplace(key, entry).first;
  }
  if (!known->second.first) return 0;
  *cellHeight = static_cast<int32_t>(std::lround(known->second.second.cellHeight));
  *averageWidth = static_cast<int32_t>(std::lround(known->second.second.averageWidth));
  return 1;
}

VEV_EXPORT int32_t VEV_ListFamilies(char* buffer, int32_t size) {
  std::string list;
  for (const veviviz::TFamily& family : veviviz::ListFamilies()) {
    // A zero byte inside a name would end its entry early and shift everything after it for the
    // reader.
    if (family.name.find('\0') != std::string::npos) continue;
    list += family.trueType ? 'T' : 'W';
    list += family.name;
    list += '\0';
  }
  // An empty list is thus a single zero byte, and the size answered is at least 1.
  list += '\0';
  const auto needed = static_cast<int32_t>(list.size());
  if (buffer && size >= needed) std::memcpy(buffer, list.data(), list.size());
  return needed;
}

VEV_EXPORT int32_t VEV_ListFontFaces(char* buffer, int32_t size) {
  std::string list;
  for (const veviviz::TFaceEntry& face : veviviz::ListFaces()) {
    // Gathered in the order they are written, so that one test covers all three and a face is left
    // out whole, never with a field missing.
    const std::string fields[] = {face.family, face.style, face.file};
    if (std::any_of(std::begin(fields), std::end(fields),
                    [](const std::string& s) { return s.find('\0') != std::string::npos; })) {
      continue;
    }
    list += face.outline ? '1' : '0';
    for (const std::string& field : fields) {
      list += field;
      list += '\0';
    }
  }
  list += '\0';
  const auto needed = static_cast<int32_t>(list.size());
  if (buffer && size >= needed) std::memcpy(buffer, list.data(), list.size());
  return needed;
}
