// Build-time tool: makes the prototype drawing that a home directory is seeded with, by the same
// steps as a new drawing made without one, from the shipped message file, default lists and device
// configuration.
//
//   make_prototype MESSAGE_FILE LIST_FOLDER CONFIG_FILE OUTPUT
//
// The prototype must not depend on where or when it was made: no user's folder is looked in for
// lists, and the symbol folder is left empty (the settings repair gives a drawing opened from it the
// user's own). Two runs give the same bytes.
#include <cstdio>
#include <filesystem>
#include <string>

#include "database/drawing/database_links.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "files/list_files.h"
#include "files/open_drawing.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_file.h"
#include "geometry/constants.h"
#include "output/print/print_settings.h"

namespace {

int Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "make_prototype: %s %s\n", what, name.c_str());
  return 1;
}

constexpr float Metres(double m) { return static_cast<float>(m * kv::UnitsPerMetre); }

// The drawing a Czech architect starts from: metric sizes instead of the round inch values a drawing
// made without a prototype has, at 1:100. Its working heights stay flat, so that a plan's outlines are
// not prisms in 3D, hidden lines and DXF; a zone made in it is offered a storey of 2.80 m, which its
// walls take.
bool SetMetricDefaults() {
  using namespace kv;
  TDrawingSettings& d = DrawingSettings();
  d.SetDoubleLineSpacing(Metres(0.30));  // the wall thickness
  d.SetDefaultBase(0);
  d.SetDefaultHeight(0);
  d.SetWindowSillHeight(Metres(0.90));
  d.SetWindowHeadHeight(Metres(2.10));
  d.SetDoorHeadHeight(Metres(2.10));
  // 2.5 mm on paper at the plot scale of 1:100.
  constexpr std::int16_t kScaleOneToHundred = 8;  // its step in the shipped scale list
  d.SetPlotScaleIndex(kScaleOneToHundred);
  d.SetReal(settings_at::kTextHeight, Metres(0.25));
  d.SetReal(settings_at::kDimensionTextHeight, Metres(0.25));
  // A room's label and the other attribute texts show where they are placed.
  d.SetByte(settings_at::kAttributeTextsSwitch, 1);
  TLayerRecord layer;
  if (!ReadCurrentLayer(layer)) return false;
  // Points snap to 10 cm; the grid shows every metre, its second grid every 5 metres.
  layer.snapdivs = TVec3{Metres(0.10), Metres(0.10), 0};
  layer.showdivs = TVec3{Metres(1), Metres(1), 0};
  layer.shw1divs = TVec3{Metres(5), Metres(5), 0};
  return WriteLayer(layer);
}

// New drawings plot on A3 landscape, a paper of the plot paper table, and a user paper chosen
// later starts from the same size.
void SetPrototypePlotPaper() {
  kv::TDrawingSettings& d = kv::DrawingSettings();
  float width = 0, length = 0;
  kv::PaperTableInches(kv::kPaperIndexA3, width, length);
  d.SetPlotPaperIndex(kv::kPaperIndexA3);
  d.SetUserPaperWidth(width);
  d.SetUserPaperLength(length);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kv;
  if (argc != 5) {
    std::fputs("usage: make_prototype MESSAGE_FILE LIST_FOLDER CONFIG_FILE OUTPUT\n", stderr);
    return 2;
  }
  const std::string messages = argv[1], lists = argv[2], config = argv[3], output = argv[4];
  if (!AllocSystemVariables()) return Fail("cannot allocate", "the global records");
  if (!LoadMessageList(messages)) return Fail("cannot read", messages);
  TConfigFile file;
  if (OpenIniFile(file, config) != 0 || ReadIniText(file, "FONTNAME", Dev().fontName) != 0) {
    return Fail("no FONTNAME in", config);
  }
  SetConfiguredPath(kPathSlotLanguage, lists);
  // A folder that is never there: the prototype takes the shipped lists only.
  SetConfiguredPath(kPathSlotUserLists, output + ".no-user-lists");
  if (!AllocRecordStores() || AllocPageCachePages(kDefaultCachePages) != kDefaultCachePages) {
    return Fail("cannot allocate", "the stores");
  }
  const std::string work = output + ".tmp";
  std::filesystem::remove(work);
  TOpenProgress progress;
  const std::int16_t result = CreateNewDrawing(TShortString(output), TShortString(work), progress);
  if (result != 0) {
    CloseRecordStore(DrawingStore(), true);
    return Fail(("cannot make the drawing (" + std::to_string(result) + ")").c_str(), output);
  }
  DrawingSettings().SetString(settings_at::kSymbolFolder, kSymbolFolderMax, "");
  if (!SetMetricDefaults()) {
    CloseRecordStore(DrawingStore(), true);
    return Fail("cannot set the metric defaults of", output);
  }
  SetPrototypePlotPaper();
  // Each kind of the shipped catalogue is linked to its table, with an item of it as the active one.
  struct TPrototypeLink {
    int kindName;  // message of the kind's link name
    const char* table;
    const char* key;
  };
  constexpr TPrototypeLink kCatalogueLinks[] = {{2396, "STENY", "ST-30"},    {2737, "OKNA", "OK-0912"},
                                                {2738, "DVERE", "DV-0820"},  {2748, "OSTOKNA", "OS-W12"},
                                                {2749, "OSTDVERE", "OS-D10"}};
  for (const TPrototypeLink& l : kCatalogueLinks) {
    TDbLink link;
    link.table = TShortString(l.table);
    link.extension = TShortString("dbf");
    link.key = TShortString(l.key);
    if (!WriteDrawingDbLink(MessageText(l.kindName), link, false)) {
      CloseRecordStore(DrawingStore(), true);
      return Fail("cannot link the catalogue table", l.table);
    }
  }
  const bool written = WriteDrawingHeader();
  if (!CloseRecordStore(DrawingStore(), false) || !written) {
    std::filesystem::remove(work);
    return Fail("cannot write", work);
  }
  std::error_code error;
  std::filesystem::rename(work, output, error);
  if (error) return Fail("cannot rename to", output);
  return 0;
}
