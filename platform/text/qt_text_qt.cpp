/*
 * Converts text between the OEM and ANSI code pages and QString by way of UTF-8, the encoding
 * QString's std::string conversions use.
 */
#include "platform/text/qt_text.h"

#include "platform/text/codepages.h"

namespace kv::platform {

QString OemToQString(std::string_view oem) { return QString::fromStdString(OemToUtf8(oem)); }

std::string QStringToOem(const QString& text) { return Utf8ToOem(text.toStdString()); }

QString AnsiToQString(std::string_view ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }

}  // namespace kv::platform
