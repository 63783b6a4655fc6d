#pragma once
// The Windows fonts by face name and by font file, as the exchange names them. The first system
// read the fonts Windows had installed from the registry (one value per font: its name, as
// "Arial Bold (TrueType)", and its file); here the list is the font library's configuration, so
// that a lookup sees exactly the fonts texts are drawn with. Each face of VEV_ListFontFaces is one
// value: the family, with its style words unless they are the regular ones (Regular, Book, Normal,
// Roman), then " (TrueType)" for an outline font; its data the file name without folder.
//
// Names and files are OEM, as the core keeps texts.
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct TFontValue {
  std::string name;  // "DejaVu Sans Bold (TrueType)"
  std::string data;  // "DejaVuSans-Bold.ttf"
};

// The values of the font library's faces, in its order, each name once; read once a process, as
// the font lists are.
const std::vector<TFontValue>& WindowsFontValues();
// The value name of one face.
std::string FontValueName(std::string_view family, std::string_view style, bool outline);

// The file of a face, upper case and without folder: the value "<face> (TrueType)" when there is
// one, else the first value whose name (before its bracket, without blanks, upper case) equals the
// face without blanks or holds its characters in order. The upper-cased face when none is found.
std::string FontFileForFace(std::string_view face);
std::string FontFileForFaceIn(const std::vector<TFontValue>& values, std::string_view face);

// The face of a font file: the upper-cased name before " (" of the last value whose file is that
// file; the file name itself when none has it ("Roman" for an empty name). A face of 33 characters
// or more is shortened by the table of the faces the first system knew to be too long.
std::string FaceForFontFile(std::string_view fileName);
std::string FaceForFontFileIn(const std::vector<TFontValue>& values, std::string_view fileName);

}  // namespace kv
