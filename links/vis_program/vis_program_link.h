#pragma once
// The link to the visualisation program KAVRELvis: the drawing's 3D faces go into the program as
// parts, one per colour (0..256) of every visible layer, grouped per layer and for the drawing and
// inserted into its world; each face gets a material of its palette colour (equal RGB share one)
// and a texture name and scale from the texture file, an INI file whose sections are layer names
// ("Farbe" + n, "Skalierung" + n). A second command reads the program's material assignments back
// into that file.
//
// When the program cannot be reached, nothing is sent and the user is told so (message 6665).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

namespace platform {
class TIniFile;
}

inline constexpr std::int16_t kVisSceneQuestion = Msg(6655);
inline constexpr std::int16_t kVisStartText = Msg(6656);
inline constexpr std::int16_t kVisSendingText = Msg(6657);
inline constexpr std::int16_t kVisPartName = Msg(6658);
inline constexpr std::int16_t kVisGroupName = Msg(6659);
inline constexpr std::int16_t kVisMissingText = Msg(6665);
inline constexpr std::int16_t kVisReadingText = Msg(6672);
inline constexpr std::int16_t kVisTextureTitle = Msg(6673);
inline constexpr std::int16_t kVisTextureFilter = Msg(6674);

inline constexpr int kVisColours = 257;
inline constexpr const char* kVisOptionSection = "KAVRELVIS";
inline constexpr const char* kVisOptionKey = "TextureFile";

// ---- The texture file -------------------------------------------------------------------------------

struct TVisColourEntry {
  std::string texture;  // as the file holds it, at most 255 characters
  double scale = 1;
};
using TVisColourTable = std::array<TVisColourEntry, kVisColours>;

// The colour table of one layer from its section (defaults "Dummy" + n and 1).
void VisColourSettings(const platform::TIniFile& file, std::string_view section, TVisColourTable& table);
// Asks for the texture file in the save dialog and keeps it in the option file; empty when left.
std::string VisTextureFileSetting();
// The stored texture file, or the dialog's answer when none is stored.
std::string LookUpVisTextureFile();
// The part of a name the program gives that may go into the file: up to its first control character.
std::string VisFileSafeName(std::string_view name);

// u and v of a point (metres) on a face with the unit normal, for the texture scale.
void VisTextureUV(const TVec3& normal, double scale, double x, double y, double z, double& u, double& v);

// ---- The two commands ----------------------------------------------------------------------------

struct TVisSendRun {
  bool programFound = false;
  bool cancelled = false;
  int parts = 0;        // parts that received geometry
  int layerGroups = 0;  // layer groups made (a layer of one part makes none)
  bool inserted = false;
};

TVisSendRun SendOvrinOemScene();

// Creating it runs the transfer (the menu item "Spustit" and command 124 of mode 3003).
class TViewOvrinOEM {
 public:
  TViewOvrinOEM() : run(SendOvrinOemScene()) {}
  TVisSendRun run;
};

// Reads the program's material assignments into the texture file; the number of names written.
int StartOvrinOem();

}  // namespace kv
