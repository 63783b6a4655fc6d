#pragma once
// Where a core text reaches Qt: straight from the OEM code page (or the string table's ANSI one) to
// UTF-16 and back.
#include <QString>
#include <string>
#include <string_view>

namespace kv::platform {

QString OemToQString(std::string_view oem);
std::string QStringToOem(const QString& text);
QString AnsiToQString(std::string_view ansi);

}  // namespace kv::platform
