#include "platform/text/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace kv::platform {
namespace {

// 0 while no override is set; the design is single-threaded.
char overrideSeparator = 0;

}  // namespace

char ReadSystemDecimalSeparator() {
  // A private locale object: setlocale would change the process for everyone.
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return '.';
  char result = '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  // A separator of several bytes (a UTF-8 sign of some locales) cannot stand in a byte text.
  if (radix != nullptr && std::strlen(radix) == 1) result = radix[0];
  freelocale(loc);
  return result;
}

char DecimalSeparator() {
  if (overrideSeparator != 0) return overrideSeparator;
  static const char system = ReadSystemDecimalSeparator();
  return system;
}

void SetDecimalSeparator(char c) { overrideSeparator = c; }

void ResetDecimalSeparator() { overrideSeparator = 0; }

}  // namespace kv::platform
