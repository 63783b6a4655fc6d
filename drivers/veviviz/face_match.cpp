/*
 * Turns font requests into font files, and lists the installed families and faces, by querying one
 * fontconfig configuration that is loaded on first use. MatchFace and FindFamilyFace both go
 * through Match, which builds the request pattern, and FileOf, which reads the file and index out
 * of the answer. Strings read from a pattern belong to it, so they are copied before the pattern
 * or font set is destroyed.
 */
#include "drivers/veviviz/face_match.h"

#include <fontconfig/fontconfig.h>

#include <utility>

namespace veviviz {

namespace {

// Our own configuration, apart from the one Qt uses, so that the program's fonts are the same
// whatever the toolkit has loaded.
class TFontConfig {
 public:
  TFontConfig() : config_(FcInitLoadConfigAndFonts()) {}
  ~TFontConfig() {
    if (config_) FcConfigDestroy(config_);
  }
  // A copy would destroy the same configuration twice.
  TFontConfig(const TFontConfig&) = delete;
  TFontConfig& operator=(const TFontConfig&) = delete;
  FcConfig* Get() const { return config_; }

 private:
  FcConfig* config_;
};

// Null when fontconfig could not load; the callers then report no match or an empty list. A failed
// load is not tried again.
FcConfig* Config() {
  static const TFontConfig config;
  return config.Get();
}

// The pointer is good only as long as s is alive and unchanged.
const FcChar8* Text(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// The match of a request, or null; the caller destroys it.
FcPattern* Match(const std::string& family, int fcWeight, int fcSlant, bool substitute) {
  FcConfig* config = Config();
  if (!config) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, Text(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight);
  FcPatternAddInteger(pattern, FC_SLANT, fcSlant);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Applies the configuration's aliases and replacement families. Without this step the request
  // keeps to the family asked for, but FcFontMatch still returns the nearest font it has, so a
  // match alone does not prove that the family exists.
  if (substitute) FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

// A pattern without an index counts as face 0 of its file; one without a file is a failure.
bool FileOf(FcPattern* match, TFaceFile& face) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
  face.file = reinterpret_cast<const char*>(file);
  int index = 0;
  face.index = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
  return true;
}

}  // namespace

bool MatchFace(const std::string& family, int weight, bool italic, TFaceFile& face) {
  FcPattern* match = Match(family, FcWeightFromOpenType(weight), italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN, true);
  if (!match) return false;
  // Clears what an earlier request left in face, since the flags below are set only in some cases.
  face = TFaceFile();
  const bool found = FileOf(match, face);
  int matchedWeight = 0, matchedSlant = 0;
  // A face of a weight range (a variable font) is taken as it comes.
  if (weight >= 600 && FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight) == FcResultMatch) {
    // Both weights are compared on the Windows scale: asked for 700 and given a regular face of
    // 400, embolden is set; given one of 600, it is not.
    face.embolden = FcWeightToOpenType(matchedWeight) < 600;
  }
  if (italic && FcPatternGetInteger(match, FC_SLANT, 0, &matchedSlant) == FcResultMatch) {
    // An oblique face already leans, so only an upright one is marked for slanting.
    face.slant = matchedSlant == FC_SLANT_ROMAN;
  }
  FcPatternDestroy(match);
  return found;
}

// Match may answer with another family, so the result counts only if one of its names is the one
// asked for. All names are tried, as a font can carry several, for instance in different
// languages.
bool FindFamilyFace(const std::string& family, TFaceFile& face) {
  if (family.empty()) return false;
  FcPattern* match = Match(family, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, false);
  if (!match) return false;
  bool found = false;
  FcChar8* name = nullptr;
  for (int i = 0; !found && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    found = name && FcStrCmpIgnoreCase(name, Text(family)) == 0;
  }
  face = TFaceFile();
  found = found && FileOf(match, face);
  FcPatternDestroy(match);
  return found;
}

std::vector<TFamily> ListFamilies() {
  std::vector<TFamily> families;
  FcConfig* config = Config();
  if (!config) return families;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
  // Runs only when both parts were made; otherwise the loop is skipped and whatever was made is
  // still released below.
  FcFontSet* set = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    FcChar8* format = nullptr;
    const bool trueType = FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch && format &&
                          (FcStrCmpIgnoreCase(format, Text("TrueType")) == 0 ||
                           FcStrCmpIgnoreCase(format, Text("CFF")) == 0);
    TFamily* known = nullptr;
    for (TFamily& f : families) {
      if (FcStrCmpIgnoreCase(Text(f.name), family) == 0) known = &f;
    }
    // A family comes up once for each kind of pattern listed, so later ones only add to the entry:
    // one TrueType or CFF face is enough to set trueType for good.
    if (known) {
      known->trueType = known->trueType || trueType;
    } else {
      families.push_back({reinterpret_cast<const char*>(family), trueType});
    }
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return families;
}

std::vector<TFaceEntry> ListFaces() {
  std::vector<TFaceEntry> faces;
  FcConfig* config = Config();
  if (!config) return faces;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_OUTLINE, nullptr);
  FcFontSet* set = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    // A face without a family or a file is left out, while one without a style is kept with an
    // empty style.
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    TFaceEntry face;
    face.family = reinterpret_cast<const char*>(family);
    face.file = reinterpret_cast<const char*>(file);
    FcChar8* style = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style) == FcResultMatch && style) {
      face.style = reinterpret_cast<const char*>(style);
    }
    FcBool outline = FcFalse;
    face.outline = FcPatternGetBool(set->fonts[i], FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
    faces.push_back(std::move(face));
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return faces;
}

}  // namespace veviviz
