/*
 * Gathers the set-up of the 2D commands into one call, so that start-up code need not know the
 * separate command areas. Control passes straight through the area functions, which take no
 * arguments and return nothing, and no state is kept here. What such a call does can be seen in
 * RegisterArcInputModes: it ties a mode number to its enter, step and cancel functions and an echo
 * number to its drawer.
 */
#include "commands2d/commands2d_modes.h"

#include "commands2d/constructions/arc_input.h"
#include "commands2d/corners/corner_modes.h"
#include "commands2d/change/change_modes.h"
#include "commands2d/exchange/exchange_commands.h"
#include "commands2d/groups/file_picker.h"
#include "commands2d/groups/named_sets.h"
#include "commands2d/groups/new_group.h"
#include "commands2d/curves/curve_elements.h"
#include "commands2d/constructions/circle_modes.h"
#include "commands2d/constructions/circle_store.h"
#include "commands2d/constructions/construction_echoes.h"
#include "commands2d/constructions/ellipse_modes.h"
#include "commands2d/transform/move_copy.h"
#include "commands2d/constructions/polygon_mode.h"
#include "commands2d/polylines/curves_menu.h"
#include "commands2d/constructions/tangent_arcs.h"
#include "commands2d/curves/freehand_sketch.h"
#include "commands2d/curves/free_curves.h"
#include "commands2d/polylines/point_sequence.h"
#include "commands2d/polylines/outline_input.h"
#include "commands2d/polylines/polyline_edit.h"
#include "commands2d/polylines/polyline_holes_mode.h"
#include "commands2d/transform/transform_modes.h"
#include "commands2d/curves/arc_by_points.h"
#include "commands2d/geometry/auxiliary_lines.h"
#include "commands2d/geometry/divide_points.h"
#include "commands2d/geometry/geometry_menu.h"
#include "commands2d/geometry/offset_copy.h"
#include "commands2d/trim/cut_to_line.h"
#include "commands2d/trim/extend_trim.h"
#include "commands2d/trim/trim_between.h"
#include "commands2d/junctions/join_lines.h"
#include "commands2d/junctions/junction_modes.h"
#include "commands2d/measure/area_volume.h"
#include "commands2d/measure/length_totals.h"
#include "commands2d/measure/measure_menu.h"
#include "commands2d/parameters/parameters_menu.h"
#include "commands2d/parameters/digitizer_calibration.h"
#include "commands2d/parameters/password_mode.h"
#include "commands2d/parameters/unit_modes.h"
#include "commands2d/parameters/value_lists.h"

namespace kv {

// A new command area needs both its header above and its call below; including the header alone
// registers nothing. The call returns no result, so a caller cannot learn from it whether an area
// was registered. A test can do without this list and register just the mode it needs, as the zone
// table test does with RegisterChange2DMode.
void RegisterCommands2dModes() {
  RegisterConstructionEchoes();
  RegisterCircleStoreModes();
  RegisterCircleModes();
  RegisterEllipseModes();
  RegisterPolygonModes();
  RegisterTangentArcModes();
  // For example, this call binds kArcInputMode and the drawer of kEchoArcInput; requests for that
  // mode and that echo depend on it having run.
  RegisterArcInputModes();
  RegisterMoveCopyModes();
  RegisterTransformModes();
  RegisterChangeModes();
  RegisterNewGroupMode();
  RegisterNamedSetsMode();
  RegisterFilePickerModes();
  RegisterExchangeModes();
  RegisterPointSequenceModes();
  RegisterCurvesMenuModes();
  RegisterOutlineInputModes();
  RegisterPolylineEditModes();
  RegisterPolylineHolesMode();
  RegisterFreeCurveModes();
  RegisterFreehandSketchMode();
  RegisterArcByPointsModes();
  RegisterCurveElementModes();
  RegisterCornerModes();
  RegisterOffsetMode();
  RegisterDividePointModes();
  RegisterAuxiliaryLineMode();
  RegisterGeometryMenuMode();
  RegisterCutToLineMode();
  RegisterTrimBetweenMode();
  RegisterExtendTrimMode();
  RegisterJoinLinesModes();
  RegisterJunctionModes();
  RegisterParametersMenuMode();
  RegisterUnitModes();
  RegisterPasswordMode();
  RegisterDigitizerCalibrationModes();
  RegisterValueListModes();
  RegisterMeasureMenuMode();
  RegisterLengthTotalsMode();
  RegisterAreaVolumeMode();
}

}  // namespace kv
