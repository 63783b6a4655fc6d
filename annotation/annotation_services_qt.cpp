/*
 * Hands the installing of the annotation forms to the text style dialog.
 */
#include "annotation/annotation_services.h"
#include "annotation/styles/text_style_dialog_qt.h"

namespace kv {

void InstallAnnotationForms() { InstallTextStyleForm(); }

}  // namespace kv
