#include "annotation/annotation_modes.h"

#include "annotation/text/leader_lines.h"
#include "annotation/dimensions/dimension_commands.h"
#include "annotation/dimensions/dimension_inputs.h"
#include "annotation/dimensions/dimension_parameters.h"
#include "annotation/text/text_entry.h"
#include "annotation/text/text_files.h"

namespace kv {

void RegisterAnnotationModes() {
  RegisterTextModes();
  RegisterTextFileModes();
  RegisterLeaderModes();
  RegisterDimensionParameterModes();
  RegisterDimensionInputModes();
  RegisterDimensionCommandModes();
}

}  // namespace kv
