/*
 * Connects the wall code to the ports and hooks through which other parts of the program reach it.
 * Two adapter classes forward port calls to the free wall functions, converting flags, copying
 * records or rebuilding walk state where the signatures differ. The adapters keep no data of their
 * own, so whatever lasts between calls lives in the caller's records and iterator. One function
 * installs the adapters, the display, the faces and the file hooks; a separate one registers the
 * command modes, and neither calls the other.
 */
#include "walls/wall_services.h"

#include "annotation/wall_dimensions/wall_dim_association.h"
#include "database/ports/walls.h"
#include "engine/ports/selection.h"
#include "files/drawing_files.h"
#include "walls/core/junctions.h"
#include "walls/data_sheet/edit_data_editor.h"
#include "walls/core/wall_joins.h"
#include "walls/core/wall_queries.h"
#include "walls/core/wall_references.h"
#include "walls/core/wall_relink.h"
#include "walls/core/wall_selection.h"
#include "walls/drawing/walls_mode.h"
#include "walls/edit/repair_junctions.h"
#include "walls/edit/roof_cuts.h"
#include "walls/edit/stretch_wall.h"
#include "walls/edit/trim_at_line.h"
#include "walls/edit/wall_edit_modes.h"
#include "walls/faces/wall_faces.h"
#include "walls/generate/generate_2d.h"
#include "walls/generate/generate_3d.h"
#include "walls/lines2d/cut_wall_lines.h"
#include "walls/lines2d/openings_2d.h"
#include "walls/measure/opening_measure.h"
#include "walls/lines2d/wall_cut_mode.h"
#include "walls/lines2d/walls2d_menu.h"
#include "walls/menus/architecture_menu.h"
#include "walls/menus/wall_work_mode.h"
#include "walls/openings/openings_mode.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/library_symbols.h"
#include "walls/outline/wall_display_port.h"
#include "walls/outline/wall_outline.h"

namespace kv {

namespace {

// The wall dimensions are found and rebuilt by the wall dimensioning's association.
class TWallServices final : public TWallServicesPort {
 public:
  bool FindWallDimension(TEntityRecord& record, const char (&layerName)[kLayerNameLength],
                         std::int32_t number) override {
    return FindWallDimByLink(record, layerName, number);
  }
  bool UpdateWallDimension(const char (&layerName)[kLayerNameLength], std::int32_t number,
                           std::int16_t mode) override {
    return UpdateLinkedWallDimension(layerName, number, mode);
  }

  // The layer name is a reference to an array of exactly kLayerNameLength characters, so a plain
  // pointer does not compile. Short names are padded with blanks: the test looks up L0 as those
  // two characters followed by six blanks.
  bool FindEntityByLayerAndIndex(TEntityRecord& record, const char (&layerName)[kLayerNameLength],
                                 std::int32_t number) override {
    return FindEntityByReference(record, layerName, number);
  }
  void RemoveWallDimLink(TEntityRecord& wall, const TEntityRecord& dimension) override {
    // The dimension arrives const, so the link routine gets a local copy; anything it writes there
    // is dropped, while its changes to the wall reach the caller.
    TEntityRecord named = dimension;
    // The kv:: prefix is needed: without it the name would resolve to this member, which would
    // then call itself without end. The same holds for the other forwards to a function of the
    // same name.
    kv::RemoveWallDimLink(wall, named);
  }
  void AddWallDimLink(TEntityRecord& wall, const TEntityRecord& dimension) override {
    TEntityRecord named = dimension;
    kv::AddWallDimLink(wall, named);
  }

  bool FindJunctionPartner(const TEntityRecord& junction, TEntityRecord& partner, TEntityRecord& back) override {
    return kv::FindJunctionPartner(junction, partner, back);
  }
  bool FindJunctionBack(const TEntityRecord& wall, const TEntityRecord& junction, TEntityRecord& partner,
                        TEntityRecord& back) override {
    return FindStaleBackJunction(wall, junction, partner, back);
  }
  void SetJunctionPartnerKey(TEntityRecord& junction, TEntityRecord& wall) override {
    SetJunctionPartner(junction, wall);
  }
  void UpdateWallJunctions(TEntityRecord& wall, std::int16_t level, std::int16_t journal,
                           std::int16_t report) override {
    // Any nonzero flag counts as true. Journal comes before report here, but JoinWallsAtCorner
    // takes report first: a trailing 1, 0 means journal without report here and report without
    // journal there.
    kv::UpdateWallJunctions(wall, level, journal != 0, report != 0);
  }
  bool RelinkMirroredWall(TEntityRecord& wall) override { return kv::RelinkMirroredWall(wall); }
  void UpdateAllWallJunctions(std::int16_t set) override { kv::UpdateAllWallJunctions(set); }
  bool JoinWallsAtCorner(TEntityRecord& a, TEntityRecord& b, const TVec3& corner, std::int16_t report,
                         std::int16_t journal) override {
    return kv::JoinWallsAtCorner(a, b, corner, report != 0, journal != 0);
  }

  // The iterator between the calls holds only the piece count: the box and its caps are built
  // again from the wall for every piece.
  void BeginWallOutline(const TEntityRecord&, TWallOutlineIterator& iterator) override { iterator = {}; }
  bool NextWallBoxSegment(const TEntityRecord& wall, TWallOutlineIterator& iterator, TEntityRecord& piece) override {
    TWallOutlineState state;
    kv::BeginWallOutline(wall, state);
    // The saved count replaces the one the fresh state starts with, so the walk resumes where the
    // last call stopped. It is stored back below even when no piece is left. The wall must stay
    // unchanged between calls, since the box is rebuilt from it. For the test's wall, 100 long and
    // 20 thick, six calls give a piece and the seventh returns false.
    state.boxStep = static_cast<std::int16_t>(iterator.step);
    const bool more = kv::NextWallBoxSegment(wall, state, piece);
    iterator.step = state.boxStep;
    return more;
  }
  void ForEachWallOutlineSegment(const TEntityRecord& wall, std::uint8_t mergeTJoins,
                                 const std::function<bool(const TEntityRecord&)>& visit) override {
    TWallOutlineState state;
    kv::BeginWallOutline(wall, state);
    TEntityRecord record;
    // The order of the test matters: the visitor runs only after a segment was produced, and its
    // false ends the walk early. One state serves the whole walk, unlike the piecewise calls
    // above. The same record is refilled for each segment, so a visitor that keeps one must copy
    // it.
    while (NextWallOutlineSegment(wall, state, record, mergeTJoins) && visit(record)) {
    }
  }
  void NumberNewWall(TEntityRecord& wall) override {
    char name[kLayerNameLength];
    std::int32_t number = 0;
    // Called for its effect on the wall, whose index is above zero afterwards; the name and number
    // it also returns are not needed.
    GetEntityReference(wall, name, number);
  }
  bool StretchWall(TEntityRecord& wall, const TStretchArea& area, const TVec3& vector, bool write) override {
    return kv::StretchWall(wall, area, vector, write);
  }
  bool WallMeanLength(const TEntityRecord& wall, float& length) override { return GetWallMeanLength(wall, length); }
  bool WallVolume(const TEntityRecord& wall, float& volume) override { return ComputeWallVolume(wall, volume); }
  bool OpeningArea(const TEntityRecord& opening, float& area) override {
    TOpeningMeasure measure;
    // Cleared before measuring, so a failed measurement leaves the caller with 0 rather than an
    // old value.
    area = 0;
    if (!MeasureOpening(opening, false, measure)) return false;
    area = measure.Area;
    return true;
  }

 private:
  static TWallServicesPort& Default() { return DefaultPort<TWallServicesPort>(); }
};

class TWallSelection final : public TWallSelectionPort {
 public:
  bool CollectWallSelection(TEntityFilter& filter, const TVec3& pickedPoint, int n, bool junctions, bool openings,
                            const TWallItemPick& pick) override {
    return SelectWallItemsAt(filter, pickedPoint, n, junctions, openings, pick);
  }
};

}  // namespace

void InstallWallServices() {
  // The ports are handed the addresses of these objects, so they must outlive this call. Being
  // static, they are built once, and a repeated call installs the same two objects again.
  static TWallServices services;
  static TWallSelection selection;
  InstallEditorCriteriaSheet();
  InstallWallServicesPort(&services);
  InstallPort<TWallSelectionPort>(&selection);
  InstallWallDisplay();
  // Walls sit above the display: their faces join its face table from here.
  RegisterWallFaceGenerators();
  // The wall code includes the drawing file code, so these two routines are handed over as hooks.
  DrawingFileHooks().rejoinMarkedWalls = RejoinMarkedWallsCommand;
  DrawingFileHooks().forgetMissingSymbols = ForgetMissingSymbols;
}

void RegisterWallModes() {
  RegisterRepairJunctionsMode();
  RegisterWallEditModes();
  RegisterTrimWallsAtLineMode();
  RegisterRoofCutsMode();
  RegisterWallsMode();
  RegisterWallOpeningsMode();
  RegisterArchitectureMenuMode();
  RegisterWallWorkMode();
  RegisterWalls2DMenuMode();
  RegisterWallCutMode();
  RegisterCutWallLinesMode();
  RegisterOpenings2DModes();
  RegisterGenerate2DMode();
  RegisterGenerate3DMode();
}

}  // namespace kv
