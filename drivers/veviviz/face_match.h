#pragma once
// The faces of Windows font requests, found through fontconfig in a configuration of the library's
// own, made once (from FONTCONFIG_FILE when it is set) and kept for the process.
#include <string>
#include <vector>

namespace veviviz {

struct TFaceFile {
  std::string file;
  int index = 0;
  bool embolden = false;  // the request is bold, the face is not
  bool slant = false;     // the request is italic, the face is upright
};

// The best outline face for a family (any, when empty), a Windows weight (100 to 900) and italic;
// false when fontconfig offers none.
bool MatchFace(const std::string& family, int weight, bool italic, TFaceFile& face);

// The regular face of exactly that family (letters compared without case), if one is installed.
bool FindFamilyFace(const std::string& family, TFaceFile& face);

struct TFamily {
  std::string name;
  bool trueType = false;  // TrueType or OpenType outlines
};

// Every family of the configuration once (letters compared without case), by its first name; a
// family counts as TrueType when any face of it has TrueType or OpenType outlines.
std::vector<TFamily> ListFamilies();

struct TFaceEntry {
  std::string family;  // the face's first family name
  std::string style;   // its first style name ("Book", "Bold", ...)
  std::string file;    // the font file, with its folder
  bool outline = false;
};

// Every face of the configuration that a request can select, in fontconfig's order.
std::vector<TFaceEntry> ListFaces();

}  // namespace veviviz
