// Every port of the system: the listing names each with its asking folder and implementer, says
// whether it runs on its default, and leaves none out.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "annotation/ports/port_list.h"
#include "building/ports/port_list.h"
#include "catalogue/ports/port_list.h"
#include "commands2d/ports/port_list.h"
#include "macro/ports/port_list.h"
#include "output/ports/port_list.h"
#include "render/ports/port_list.h"
#include "symbols/ports/port_list.h"
#include "walls/ports/port_list.h"
#include "database/testing/fake_ports.h"
#include "dxf/ports/port_list.h"
#include "engine/testing/fake_ports.h"
#include "files/file_layer_hooks.h"
#include "foundation/core/port.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/source_dir.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

// The listing of the program: the lower folders' and the 2D commands', which main adds.
TPortList AllPorts() {
  // The list starts with the lower folders' ports, and each call then adds one higher folder's.
  // The calls keep the order in which the asking folders follow each other in the table of
  // expected ports below, from commands2d and building to annotation and walls. A folder that gets
  // its first port needs its call here, or EveryDeclaredPortIsListed reports the port as unlisted.
  TPortList list = ListAllPorts();
  ListCommands2dPorts(list);
  ListBuildingPorts(list);
  ListDxfPorts(list);
  ListCataloguePorts(list);
  ListSymbolsPorts(list);
  ListOutputPorts(list);
  ListRenderPorts(list);
  ListMacroPorts(list);
  ListAnnotationFolderPorts(list);
  ListWallPorts(list);
  return list;
}

// Every port class that a header declares (it names its implementer), as "folder TName".
std::set<std::string> DeclaredPorts() {
  // The ports are found by reading the headers' text, not through the listing, so the result can
  // show what the listing forgot.
  std::set<std::string> found;
  // The match is strict about form: the class name starts with T and ends with Port, no base class
  // or "final" stands before the brace, and kImplementer is the first thing after "public:". A
  // port written in another way is not found here and, once listed, is reported as declared
  // nowhere. A fake that derives from a port doesn't match, as its name is followed by a colon.
  const std::regex port(R"(class (T\w+Port) \{\s*public:\s*static constexpr std::string_view kImplementer)");
  for (const auto& entry : fs::recursive_directory_iterator(kv::testing::SourceDir())) {
    const std::string rel = fs::relative(entry.path(), kv::testing::SourceDir()).string();
    if (kv::testing::IsBuildFolder(rel) || rel[0] == '.' || !entry.is_regular_file()) continue;
    // Headers below a testing folder, such as foundation/testing/fake_ports.h, declare no ports of
    // the program and are left out. The search is for "/testing/" with both slashes, so it applies
    // to a testing folder inside another folder.
    if (entry.path().extension() != ".h" || rel.find("/testing/") != std::string::npos) continue;
    std::ifstream in(entry.path());
    // A declaration runs over several lines, so the whole header is read into one string; the
    // pattern's \s* then crosses the line ends, which a search line by line could not do.
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), port), end; it != end; ++it) {
      // The folder is the part of the path before the first slash: a TIconBarPort declared
      // anywhere under engine/ becomes "engine TIconBarPort". This is the same form that the test
      // below builds from a listed port's asker and name, so the two sets can be compared as plain
      // strings.
      found.insert(rel.substr(0, rel.find('/')) + " " + (*it)[1].str());
    }
  }
  return found;
}

// The listing and the headers are compared in both directions. A port listed under the wrong
// asking folder fails twice: its declared pair is unlisted, and its listed pair is declared
// nowhere. Being sets, the two sides hide a port that is listed twice.
TEST(Ports, EveryDeclaredPortIsListed) {
  std::set<std::string> listed;
  for (const TPortEntry& p : AllPorts()) listed.insert(std::string(p.asker) + " " + std::string(p.name));
  const std::set<std::string> declared = DeclaredPorts();
  std::set<std::string> unlisted, gone;
  // std::set_difference needs both ranges sorted in the same order, which std::set already gives.
  // The results go into sets through an inserter, since a set has no push_back.
  std::set_difference(declared.begin(), declared.end(), listed.begin(), listed.end(),
                      std::inserter(unlisted, unlisted.end()));
  // The same comparison with the sides exchanged finds entries whose port was renamed, moved to
  // another top folder or removed while its listing stayed.
  std::set_difference(listed.begin(), listed.end(), declared.begin(), declared.end(), std::inserter(gone, gone.end()));
  EXPECT_EQ(unlisted, std::set<std::string>{}) << "declared but missing from the folder's List...Ports";
  EXPECT_EQ(gone, std::set<std::string>{}) << "listed but declared nowhere";
}

// No start-up of the program exists yet, so every port runs on its default. When a subsystem's
// start-up installs its implementations, its ports leave the default here: the table says which.
TEST(Ports, TheListingOfTodaysPortsAllOnTheirDefaults) {
  // This stands before the listing is taken, because the last field of an entry depends on what is
  // installed at that moment.
  testing::FreshContext fresh;
  // The fields are the port's name, the folder that asks through it and declares it, the folder
  // that implements it, and whether it runs on its default. So TIconBarPort is declared in engine
  // and implemented by shell. The two folders may be the same, as for TPathPort. The rows are
  // grouped by asking folder in the order in which AllPorts adds them, so a new port needs its row
  // in its folder's group as well as its entry in that folder's listing.
  const TPortList expected = {
      {"TBreakPort", "foundation", "engine", true},
      {"TDisplayPort", "foundation", "display", true},
      {"TEnginePort", "foundation", "foundation", true},
      {"TInputLinePort", "foundation", "shell", true},
      {"TJournalDrawingPort", "foundation", "database", true},
      {"TKeyMenuWindowPort", "foundation", "shell", true},
      {"TMessageBoxPort", "foundation", "shell", true},
      {"TPathPort", "foundation", "foundation", true},
      {"TShellPort", "foundation", "shell", true},
      {"TStatusPort", "foundation", "shell", true},
      {"TTextConsolePort", "foundation", "shell", true},
      {"TAutomationPort", "database", "automation", true},
      {"TCataloguePort", "database", "catalogue", true},
      {"TChildChainPort", "database", "database", true},
      {"TDisplayListPort", "database", "display", true},
      {"TDrawingWindowPort", "database", "display", true},
      {"TEditDisplayPort", "database", "display", true},
      {"TEntityHeightsPort", "database", "building", true},
      {"TEntityWindowPort", "database", "engine", true},
      {"TExtentsPort", "database", "database", true},
      {"TFaceSinkPort", "database", "render", true},
      {"THatchHeaderPort", "database", "symbols", true},
      {"TLayerDisplayPort", "database", "display", true},
      {"TLayerNamePort", "database", "database", true},
      {"TLayerShellPort", "database", "shell", true},
      {"TLayerStatusPort", "database", "shell", true},
      {"TPlotterPensPort", "database", "output", true},
      {"TRasterImagePort", "database", "render", true},
      {"TReferenceReloadPort", "database", "files", true},
      {"TSolidKernelPort", "database", "model3d", true},
      {"TStyleInfoPort", "database", "display", true},
      {"TSymbolDefPort", "database", "database", true},
      {"TSymbolMembersPort", "database", "database", true},
      {"TSymbolServicesPort", "database", "symbols", true},
      {"TTextMeasurePort", "database", "annotation", true},
      {"TUndoShellPort", "database", "shell", true},
      {"TValueTextPort", "database", "database", true},
      {"TVectorFontPort", "database", "annotation", true},
      {"TVectoriserPort", "database", "display", true},
      {"TViewDisplayPort", "database", "display", true},
      {"TViewPort", "database", "display", true},
      {"TWallServicesPort", "database", "walls", true},
      {"TAbortResetsPort", "engine", "engine", true},
      {"TCursorViewPort", "engine", "display", true},
      {"TCriteriaFilesPort", "engine", "files", true},
      {"TDrawingFilesPort", "engine", "files", true},
      {"THelpViewerPort", "engine", "shell", true},
      {"TIconBarPort", "engine", "shell", true},
      {"TInputEventPort", "engine", "engine", true},
      {"TKeyMenuPort", "engine", "foundation", true},
      {"TMacroDialogItemPort", "engine", "macro", true},
      {"TMacroModePort", "engine", "macro", true},
      {"TProgramStatePort", "engine", "shell", true},
      {"TReplayBreakPort", "engine", "display", true},
      {"TImageSlotPort", "engine", "render", true},
      {"TMacroDialogPort", "engine", "macro", true},
      {"TPixelZoomPort", "engine", "display", true},
      {"TScreenDrawPort", "engine", "display", true},
      {"TScreenStatusPort", "engine", "shell", true},
      {"TAutosavePort", "engine", "files", true},
      {"TBirdsEyeWindowPort", "engine", "shell", true},
      {"TDigitizerStatePort", "engine", "engine", true},
      {"THardCopyPort", "engine", "output", true},
      {"TImageSlotAreaPort", "engine", "render", true},
      {"TMacroDialogAreaPort", "engine", "macro", true},
      {"TScreenCursorPort", "engine", "engine", true},
      {"TScreenLayoutPort", "engine", "display", true},
      {"TEchoDrawPort", "engine", "display", true},
      {"TSnapOptionsPort", "engine", "shell", true},
      {"TElementSheetPort", "engine", "walls", true},
      {"TWallSelectionPort", "engine", "walls", true},
      {"TDisplayModePort", "engine", "display", true},
      {"TSymbolGridPort", "engine", "symbols", true},
      {"TPointInputShellPort", "engine", "shell", true},
      {"TGlobalViewPort", "engine", "display", true},
      {"TGlobalShellPort", "engine", "shell", true},
      {"TOfficeLinkPort", "engine", "links", true},
      {"TShadingPort", "engine", "render", true},
      {"TPlotSelectionPort", "engine", "output", true},
      {"TProjectPropertiesPort", "engine", "files", true},
      {"TPlotterSetupPort", "engine", "output", true},
      {"TFontServicesPort", "engine", "annotation", true},
      {"TLineTypePort", "display", "symbols", true},
      {"THatchPort", "display", "symbols", true},
      {"TPlotStreamPort", "display", "output", true},
      {"TXrefDisplayPort", "display", "files", true},
      {"TComputedTextsPort", "display", "annotation", true},
      {"TFillPort", "display", "symbols", true},
      {"TDisplayShellPort", "display", "shell", true},
      {"TRenderDisplayPort", "display", "render", true},
      {"TDisplayEventsPort", "display", "automation", true},
      {"TPolygonSplitPort", "display", "model3d", true},
      {"TPaneLayoutPort", "display", "display", true},
      {"TBirdsEyePort", "display", "shell", true},
      {"TOutputSelectionPort", "display", "output", true},
      {"TShadedViewPort", "display", "render", true},
      {"TTextFontPort", "display", "annotation", true},
      {"TExportWriterPort", "display", "dxf", true},
      {"TWallDimLayoutPort", "display", "display", true},
      {"TWallDisplayPort", "display", "walls", true},
      {"TMainFileCommandsPort", "shell", "files", true},
      {"TXrefMenuPort", "shell", "files", true},
      {"TTextStyleBarPort", "shell", "annotation", true},
      {"TPrintSetupDialogPort", "shell", "output", true},
      {"TComponentBrowserMenuPort", "shell", "catalogue", true},
      {"TRoofTimberPort", "shell", "building", true},
      {"TLinkMenuPort", "shell", "links", true},
      {"TRecognizerPort", "shell", "links", true},
      {"TExchangeMenuPort", "shell", "dxf", true},
      {"TAutomationClientPort", "files", "automation", true},
      {"TPrintingStatePort", "files", "output", true},
      {"TOfficeHistoryPort", "files", "links", true},
      {"TUrlDownloadPort", "files", "links", true},
      {"TPofPreviewPort", "files", "render", true},
      {"TSymbolFilesPort", "files", "symbols", true},
      {"TTextPlacementPort", "commands2d", "annotation", true},
      {"TTextChangePort", "commands2d", "annotation", true},
      {"TZoneTableEditorPort", "commands2d", "building", true},
      {"TRoofKernelPort", "building", "model3d", true},
      {"TObjectUpdatePort", "building", "links", true},
      {"TExportOfficeLinkPort", "dxf", "links", true},
      {"TCatalogueEditorPort", "catalogue", "catalogue", true},
      {"TDownloadPort", "catalogue", "links", true},
      {"TPenFileNamePort", "symbols", "output", true},
      {"TTableNavigatorPort", "output", "catalogue", true},
      {"TOfficePlotPort", "output", "links", true},
      {"TImageOfficeLinkPort", "render", "links", true},
      {"TMacroDatabasePort", "macro", "catalogue", true},
      {"TMacroPlotDriverPort", "macro", "output", true},
      {"TParadoxTablesPort", "macro", "catalogue", true},
      {"TTableLookupPort", "annotation", "catalogue", true},
      {"TTableChooserPort", "walls", "catalogue", true},
      {"TElementCataloguePort", "walls", "catalogue", true},
      {"TComponentEditorPort", "walls", "catalogue", true},
      {"TLayerScenePort", "walls", "links", true},
  };
  // The entries are compared whole, so a changed implementer or default fails here even though
  // EveryDeclaredPortIsListed, which looks at asker and name only, still passes.
  EXPECT_EQ(AllPorts(), expected);
}

// The three fakes belong to ports of three folders: status to foundation, vectoriser to database
// and icon bar to engine. The test thus covers the listing of each of these folders. No call
// installs them: constructing a fake is enough.
TEST(Ports, InstalledFakesShowAndAResetBringsBackEveryDefault) {
  // Declared before the fakes, so they install themselves into this context and are destroyed
  // before it ends.
  testing::FreshContext fresh;
  testing::FakeStatus status;
  testing::FakeVectoriser vectoriser;
  testing::FakeIconBar iconBar;
  // Each call takes the listing anew, so the same lambda shows the state before and after the
  // reset. It returns names without their folders.
  const auto installed = [] {
    std::set<std::string> names;
    for (const TPortEntry& p : AllPorts()) {
      // The name is copied into a string of its own, so the set doesn't depend on the listing,
      // which is gone after the loop.
      if (!p.onDefault) names.insert(std::string(p.name));
    }
    return names;
  };
  // The comparison is exact: it fails if a fake is missing and also if installing one takes some
  // other port off its default.
  EXPECT_EQ(installed(), (std::set<std::string>{"TIconBarPort", "TStatusPort", "TVectoriserPort"}));
  // The fakes are still alive here, so it is the reset and not their destructors that must bring
  // the defaults back.
  ResetContext();
  // An empty set means that every listed port is on its default again, not just the three that had
  // fakes.
  EXPECT_EQ(installed(), std::set<std::string>{});
}

}  // namespace
}  // namespace kv
