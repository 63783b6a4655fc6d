#pragma once
// The prompt of the point-by-point inputs: "Enter the 3rd point of the <name>." on the command input
// line. Whether the number gets an ordinal suffix is the message file's choice (message 5046
// beginning with "*"), so that a language without suffixes keeps the plain form.
#include <cstdint>
#include <string_view>

namespace kv {

// n is the number of the point asked for; the name is what the points build, as a text or as the
// message that holds it.
void OrdinalPointPrompt(int n, std::string_view name);
void OrdinalPointPrompt(int n, std::int16_t nameMessage);

}  // namespace kv
