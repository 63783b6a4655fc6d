#pragma once
// Where a core text reaches Qt: straight from the OEM code page to UTF-16 and back.
#include <QString>
#include <string>
#include <string_view>

namespace kv::platform {

QString OemToQString(std::string_view oem);
std::string QStringToOem(const QString& text);

}  // namespace kv::platform
