#pragma once
// The user's decimal separator, for the few places that read numbers typed into dialog fields.
// Everything else reads and writes "." whatever the locale. The process locale is never changed:
// Qt sets it at start-up and the core's own formatters do not depend on it.

namespace kv::platform {

// The separator in effect: the one set by SetDecimalSeparator, else the user's (read once).
char DecimalSeparator();
// Overrides the user's separator (tests use it to act as a ',' or '.' locale).
void SetDecimalSeparator(char c);
// Back to the user's separator.
void ResetDecimalSeparator();
// Reads the user's separator from the environment now (LC_ALL, LC_NUMERIC, LANG), without caching;
// '.' when the locale cannot be loaded or its separator is not one byte.
char ReadSystemDecimalSeparator();

}  // namespace kv::platform
