/*
 * Gathers the mode registrations of the text, leader, dimension and wall dimensioning units behind
 * one function, so that start-up needs a single call. The calls pass no values and return no
 * result here; a further annotation unit joins by adding its own call.
 */
#include "annotation/annotation_modes.h"

#include "annotation/text/leader_lines.h"
#include "annotation/dimensions/dimension_commands.h"
#include "annotation/dimensions/dimension_inputs.h"
#include "annotation/dimensions/dimension_parameters.h"
#include "annotation/dimensions/dimension_styles.h"
#include "annotation/text/text_entry.h"
#include "annotation/text/text_files.h"
#include "annotation/text/text_parameter_sets.h"
#include "annotation/wall_dimensions/wall_dim_command.h"

namespace kv {

void RegisterAnnotationModes() {
  RegisterTextModes();
  RegisterTextFileModes();
  RegisterLeaderModes();
  RegisterDimensionParameterModes();
  RegisterDimensionInputModes();
  RegisterDimensionCommandModes();
  RegisterTextParameterSetModes();
  RegisterDimensionStyleModes();
  RegisterWallDimensioningMode();
}

}  // namespace kv
