/*
 * Converts through UTF-8 both ways: the codepages calls handle OEM, QString handles UTF-16.
 */
#include "platform/qt_text.h"

#include "platform/codepages.h"

namespace kv::platform {

QString OemToQString(std::string_view oem) { return QString::fromStdString(OemToUtf8(oem)); }

std::string QStringToOem(const QString& text) { return Utf8ToOem(text.toStdString()); }

}  // namespace kv::platform
