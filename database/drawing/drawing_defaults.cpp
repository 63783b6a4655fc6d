#include "database/drawing/drawing_defaults.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/drawing/drawing_state.h"
#include "database/ports/output.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"

namespace kv {
namespace {

// ---- The defaults as data ----------------------------------------------------------------------
// Offsets in the record; every field not named here is 0 in a new drawing.

struct TByteDefault {
  std::int16_t at;
  std::uint8_t value;
};
struct TShortDefault {
  std::int16_t at;
  std::int16_t value;
};
struct TRealDefault {
  std::int16_t at;
  float value;
};
struct TTextDefault {
  std::int16_t at;
  std::int16_t capacity;
  const char* text;
};

constexpr TByteDefault kSettingsBytes[] = {
    {78, 1},  {79, 1},  {80, 1},  {146, 1}, {195, 1}, {227, 1}, {236, 1}, {263, 1},
    {288, 1}, {362, 1}, {366, 1}, {684, 1}, {703, 1}, {740, 1}, {741, 1}, {742, 1},
    {743, 1}, {746, 1}, {768, 1}, {778, 1}, {931, 1}, {967, 1}, {1019, 1},
    {1020, 1},  // as the repair leaves the group 968..1020 when it resets it
    {1382, 1},  // cuts into 2D walls split their lines
    {settings_at::kDimensionPoints, 1},  // dimensions drawn: without it a new drawing hides every one
    {settings_at::kTextsAsText, 1},   // texts drawn as texts, not as placeholder boxes
    {settings_at::kDirectTyping, 1},  // texts typed straight onto the drawing
    // Dimensions: texts above the line and placed by themselves, chains stepped without asking,
    // one entity each, extension lines in DIN style.
    {settings_at::kDimTextAbove, 1},   {settings_at::kDimAutoTextPlace, 1}, {settings_at::kDimBaselineAuto, 1},
    {settings_at::kDimAsEntity, 1},    {settings_at::kDimDinStyle, 1},
};

constexpr TShortDefault kSettingsShorts[] = {
    {16, 3},   {60, 10},  {62, 12},  {64, 1},    {86, 15},    {172, 2},  {174, 1},  {212, 4},
    {224, 12},                                   // 4..72
    {260, 2},  {266, 50}, {304, 10},
    {306, 3},                                    // length unit system: metres
    {358, 3},  {364, 5},                         // autosave every 5 minutes
    {368, 18},                                   // every zoom step usable
    {372, 2},  {374, 4},  {644, 2},  {646, 2},   {728, 15},   {730, 3},  {748, 1},  {750, 2},
    {758, 1},                                    // line width of dimension texts
    {950, 64},
    {958, 2},                                    // decimals
    {980, 1},  {982, 1},                         // 1..15, else the repair resets their group
    {1016, 1}, {1114, 2},
    {1350, 1}, {1428, 300},                      // what the repair puts in place of 0
    {settings_at::kJobPixelSize, 5},             // plot job: the pixel size
    {settings_at::kPlotCopies, 1},
    {settings_at::kDimDirection, 2},             // dimensions aligned with their points
    {settings_at::kDimChainKind, 1},             // continuous chains
    {settings_at::kDimTickWeight, 3},
};

constexpr TRealDefault kSettingsReals[] = {
    {90, 384},    {94, 384},    {128, 96},  // dimension text height, as the general one
    {138, 3},     {148, HalfPi}, {152, 128}, {156, 48},   {160, 1152}, {186, 200},  {200, 3072},
    {218, 0.5f},  {228, 32},    {238, 64},   {242, 32},   {246, 24},   {272, 96},   {282, 1},
    {314, 1},     {620, 384 * 5.3333f},      {654, 2560}, {658, 1280}, {662, 2560}, {716, 42},   {720, 30},
    {774, 1},     // aspect of dimension texts
    {settings_at::kPanFraction, kDefaultPanFraction},
    {896, 1},     {946, 32},    {960, 2},    {1138, 384},
    {settings_at::kTextLineFactor, 1.5f},  // line distance of typed texts: 1.5 text heights
    // Dimensions: arrows of half the text size, gaps of 6 inches, stacked 2 feet apart.
    {settings_at::kDimArrowSize, 0.5f},  {settings_at::kDimCentreMark, 96},    {settings_at::kDimExtOffset, 192},
    {settings_at::kDimExtOffsetCurrent, 192}, {settings_at::kDimExtBeyond, 96}, {settings_at::kDimBaselineIncrement, 768},
    {settings_at::kDimTextOffset, 96},
};

constexpr TTextDefault kSettingsTexts[] = {
    {settings_at::kHatchPattern, kHatchPatternNameMax, "steel"},
    {1142, 3, "---"},
};

constexpr std::int16_t kSettingsNilAddresses[] = {
    settings_at::kCurrentLayer, settings_at::kAnchorA,       settings_at::kAnchorB,
    settings_at::kAttributeHead, settings_at::kAttributeTail,
};

// The fields that take the default font of the device settings.
constexpr std::int16_t kSettingsFonts[] = {
    settings_at::kTextFont, settings_at::kDimensionTextFont, settings_at::kText2Font, settings_at::kSearchFont,
};

constexpr TShortDefault kViewShorts[] = {
    {4, 24},  {6, 24},  {18, 12}, {112, 12}, {114, 12}, {view_at::kRotateAxis, 2}, {154, 1},   {254, 1},
    {256, 1}, {312, 1}, {320, 1}, {322, 1},  {432, 12}, {view_at::kTerrainDivisionsX, 20}, {view_at::kTerrainDivisionsY, 20},
};

constexpr TByteDefault kViewBytes[] = {
    {view_at::kTerrainBase, 1},
    {view_at::kTerrainSmoothing, 50},
    {view_at::kTerrainDiagonalSections, 1},
    // No parallel, oblique or perspective view has been made yet.
    {view_at::kViewSlotFlags + 1, 1}, {view_at::kViewSlotFlags + 2, 1}, {view_at::kViewSlotFlags + 3, 1},
};
constexpr TRealDefault kViewReals[] = {
    {view_at::kGlobeCentreX, 0.175f}, {view_at::kGlobeCentreY, 0.8f}, {view_at::kGlobeRadius, 0.12f},
    {view_at::kPerspectiveTilt, -HalfPi},
    // The perspective from eye height at the origin towards a point 25 feet ahead, and the steps of
    // the rotation panel and the walk-through.
    {view_at::kWalkEye + 8, 1920}, {view_at::kWalkTarget + 4, 9600}, {view_at::kWalkTarget + 8, 1920},
    {view_at::kViewRotationStep, Pi / 12}, {view_at::kWalkStep, 384}, {view_at::kWalkSideStep, 384},
    {view_at::kWalkTurnAngle, Pi / 18}, {view_at::kWalkTiltStep, Pi / 36},
    {view_at::kTerrainBaseDepth, 3840},  // ten feet
};

// ---- Applying them -----------------------------------------------------------------------------

class TNoPlotterPens final : public TPlotterPensPort {
 public:
  bool PlotterHasSeveralPens() override { return false; }
};

TNoPlotterPens noPlotterPens;

template <class TImage>
void ApplyBytes(TImage& image, const auto& table) {
  for (const auto& d : table) image.SetByte(d.at, d.value);
}
template <class TImage>
void ApplyShorts(TImage& image, const auto& table) {
  for (const auto& d : table) image.SetShort(d.at, d.value);
}

// The first three characters of a message, as a string of 3.
TShortString MessagePrefix(int n) {
  const std::string text = MessageText(n);
  return TShortString(std::string_view(text).substr(0, 3));
}

}  // namespace

template <>
TPlotterPensPort& DefaultPort<TPlotterPensPort>() {
  return noPlotterPens;
}

std::int16_t DefaultPenMode() { return PlotterPensPort().PlotterHasSeveralPens() ? 1 : 2; }

void DefaultSelectionSetName(int n, char (&name)[kSelectionSetNameLength]) {
  const std::string text = MessageText(Msg(1384)) + std::to_string(n + 1);
  std::memset(name, ' ', kSelectionSetNameLength);
  std::memcpy(name, text.data(), std::min<std::size_t>(text.size(), kSelectionSetNameLength));
}

TShortString DefaultSymbolFolder() {
  const std::string folder = GetPath(2);
  return folder.size() <= static_cast<std::size_t>(kSymbolFolderMax) ? TShortString(folder) : TShortString();
}

void DefaultDrawingSettings(TDrawingSettings& settings, TViewState& view) {
  settings = TDrawingSettings();
  ApplyBytes(settings, kSettingsBytes);
  ApplyShorts(settings, kSettingsShorts);
  for (const auto& d : kSettingsReals) settings.SetReal(d.at, d.value);
  for (const auto& d : kSettingsTexts) settings.SetString(d.at, d.capacity, d.text);
  TEntityAddress nil;
  SetNilAddress(nil);
  for (std::int16_t at : kSettingsNilAddresses) settings.SetAddress(at, nil);

  const TShortString font = HasSystemVariables() ? Dev().fontName : TShortString();
  for (std::int16_t at : kSettingsFonts) settings.SetString(at, kSettingsFontNameMax, font.View());
  for (int n = 0; n < 8; ++n) {
    char name[kSelectionSetNameLength];
    DefaultSelectionSetName(n, name);
    settings.SetSelectionSetName(n, name);
  }
  settings.SetString(settings_at::kTextFileExtension, 3, MessagePrefix(Msg(627)).View());
  settings.SetString(settings_at::kPenTableExtension, 3, MessagePrefix(Msg(2889)).View());
  settings.SetShort(settings_at::kPenMode, DefaultPenMode());
  settings.SetString(settings_at::kSymbolFolder, kSymbolFolderMax, DefaultSymbolFolder().View());

  view.SetReal(672, 0.0f);
  view.SetString(view_at::kViewName, kViewNameMax, MessageText(Msg(1849)));
}

void DefaultDrawingSettings(TDrawingSettings& settings) { DefaultDrawingSettings(settings, ViewState()); }

void DefaultViewState(TViewState& view) {
  view = TViewState();
  ApplyShorts(view, kViewShorts);
  ApplyBytes(view, kViewBytes);
  for (const auto& d : kViewReals) view.SetReal(d.at, d.value);
  view.SetString(view_at::kViewName, kViewNameMax, MessageText(Msg(1849)));
}

bool AllocDrawingSettings() {
  DefaultViewState(ViewState());
  DefaultDrawingSettings(DrawingSettings(), ViewState());
  return true;
}

}  // namespace kv
