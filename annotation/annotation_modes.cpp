#include "annotation/annotation_modes.h"

#include "annotation/dimensions/dimension_commands.h"
#include "annotation/dimensions/dimension_inputs.h"
#include "annotation/dimensions/dimension_parameters.h"
#include "annotation/text/text_entry.h"

namespace kv {

void RegisterAnnotationModes() {
  RegisterTextModes();
  RegisterDimensionParameterModes();
  RegisterDimensionInputModes();
  RegisterDimensionCommandModes();
}

}  // namespace kv
