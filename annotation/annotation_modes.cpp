#include "annotation/annotation_modes.h"

#include "annotation/text/text_entry.h"

namespace kv {

void RegisterAnnotationModes() { RegisterTextModes(); }

}  // namespace kv
