#include "annotation/annotation_services.h"

namespace kv {

void InstallAnnotationServices() {}

}  // namespace kv
