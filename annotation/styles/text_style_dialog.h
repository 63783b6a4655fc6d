#pragma once
// The text style dialog as the openers see it: who asks (the caller number, which decides the
// controls that are hidden or disabled and how styles compare), the style file and the style to
// show in; the style as the user left it, the file the dialog ended on and, for the change
// commands, the ticked change boxes out. The form itself is installed by the program; without it
// every opening answers Cancel.
#include <cstdint>
#include <string>

#include "annotation/styles/text_styles.h"

namespace kv {

// Callers of the dialog.
inline constexpr std::int16_t kStyleCallerMacro = 0;
inline constexpr std::int16_t kStyleCallerTexts = 1;
inline constexpr std::int16_t kStyleCallerChange = 2;
inline constexpr std::int16_t kStyleCallerDimensions = 3;
inline constexpr std::int16_t kStyleCallerChangeToo = 4;
inline constexpr std::int16_t kStyleCallerWallDimensions = 5;
inline constexpr std::int16_t kStyleCallerRoomLabels = 6;

// Bits of the masks, one per control; the disabled mask uses bits 0 to 20 only.
enum TStyleControlBit : int {
  kStyleBitStyleName = 0,
  kStyleBitFaceName = 1,
  kStyleBitHeight = 2,
  kStyleBitByPlotScale = 3,
  kStyleBitBold = 4,
  kStyleBitItalic = 5,
  kStyleBitWidth = 6,
  kStyleBitItalicAngle = 7,
  kStyleBitAspect = 8,
  kStyleBitLineDistFixed = 9,
  kStyleBitLineDistFree = 10,
  kStyleBitLineDistCombo = 11,
  kStyleBitLineDistance = 12,
  kStyleBitPreview = 13,
  kStyleBitSave = 14,
  kStyleBitSaveAs = 15,
  kStyleBitRename = 16,
  kStyleBitDelete = 17,
  kStyleBitOk = 18,
  kStyleBitCancel = 19,
  kStyleBitHelp = 20,
  kStyleBitChangeFontname = 21,
  kStyleBitChangeHeight = 22,
  kStyleBitChangeWeight = 23,
  kStyleBitChangeSlant = 24,
  kStyleBitChangeAspect = 25,
  kStyleBitLineDistLabel = 26,
  kStyleBitChangeHint = 27,
  kStyleBitBevel1 = 28,
  kStyleBitBevel2 = 29,
};

struct TStyleControlMasks {
  std::uint32_t disabled = 0;
  std::uint32_t hidden = 0;
};
// The masks a caller starts with (caller 0, the macro language, sets its own: none here).
TStyleControlMasks InitialControlMasks(std::int16_t caller);

// The ticked change boxes of callers 2 and 4.
struct TStyleChangeFlags {
  bool fontName = false;
  bool height = false;
  bool weight = false;
  bool slant = false;
  bool aspect = false;
};

struct TTextStyleDialogInput {
  std::int16_t caller = kStyleCallerMacro;
  TStyleControlMasks masks;
  std::string styleFile;
  // The caller's current values, shown as the style of their name (which the file may lack).
  TStyleData shownStyle;
  // Offered when bold or italic is switched on for a vector font.
  std::string lastWeight = "4";
  std::string lastSlant = "0";

  // The weight when it is an integer above 1 and the slant (radians, shown in the drawing's angle
  // unit) when it is above 0 become the values offered; others leave the offer as it is.
  void SetBoldItalicDefault(std::int16_t weight, double slant);
};

struct TTextStyleDialogOutput {
  std::string styleFile;  // the file the dialog ended on: the user may have switched files
  TStyleData editedStyle;
  TStyleChangeFlags changes;
};

class TTextStyleDialogView {
 public:
  virtual ~TTextStyleDialogView() = default;
  // Shows the dialog modally; true when it closed with OK, output then filled.
  virtual bool RunTextStyleDialog(const TTextStyleDialogInput& input, TTextStyleDialogOutput& output) = 0;
};

// The dialog the openers show; nullptr gives back the headless one, which answers Cancel. Answers
// the one it replaced.
TTextStyleDialogView* InstallTextStyleDialogView(TTextStyleDialogView* view);
TTextStyleDialogView& TextStyleDialogView();

}  // namespace kv
