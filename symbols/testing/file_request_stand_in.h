#pragma once
// A stand-in for the file-name request (mode 505) of the engine harness: each request takes the
// next answer of a list. An answer "#349" ends the request with that key; any other is the name
// typed, whose full name is the request's folder + the name + its extension when the name has none.
// Each request's prompt message and extension are kept for the test to see.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"

namespace kv::testing {

class TFileRequestStandIn {
 public:
  static constexpr std::int16_t kMode = 505;
  TFileRequestStandIn() {
    UnregisterMode(kMode);
    RegisterMode(kMode, DefineMode<char, TSaveFileRequest>(
                            [this](char&, TSaveFileRequest& b) {
                              Answer(b);
                              return kModeLeave;
                            },
                            [](char&, TSaveFileRequest&) { return kModeLeave; }));
  }
  ~TFileRequestStandIn() { UnregisterMode(kMode); }
  TFileRequestStandIn(const TFileRequestStandIn&) = delete;
  TFileRequestStandIn& operator=(const TFileRequestStandIn&) = delete;

  std::deque<std::string> answers;
  std::vector<std::int16_t> prompts;
  std::vector<std::string> extensions;

 private:
  void Answer(TSaveFileRequest& b) {
    prompts.push_back(b.titleMessage);
    extensions.push_back(b.filterText.Str());
    const std::string next = answers.empty() ? "#349" : answers.front();
    if (!answers.empty()) answers.pop_front();
    if (!next.empty() && next[0] == '#') {
      b.status = 2;
      b.key = static_cast<std::int16_t>(std::stoi(next.substr(1)));
      return;
    }
    b.status = 0;
    b.key = 0;
    const std::string folder = b.folder != nullptr ? b.folder->Str() : std::string();
    const std::string extension = next.find('.') == std::string::npos ? b.filterText.Str() : std::string();
    if (b.name != nullptr) *b.name = TShortString(next);
    if (b.fullName != nullptr) *b.fullName = TShortString(folder + next + extension);
  }
};

}  // namespace kv::testing
