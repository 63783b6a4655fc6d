#pragma once
// Fakes of the DXF/DWG exchange's ports for its tests.
#include <string>
#include <vector>

#include "dxf/ports/links.h"
#include "foundation/testing/port_fake.h"

namespace kv::testing {

// An office link that is connected (unless told otherwise) and keeps each report as one line
// ("drawing target kind").
class FakeExportOfficeLink final : public TPortFake<TExportOfficeLinkPort> {
 public:
  bool active = true;
  std::vector<std::string> reports;
  bool OfficeLinkActive() override { return active; }
  void ReportWrittenFile(std::string_view drawingName, std::string_view target, int kind) override {
    reports.push_back(std::string(drawingName) + " " + std::string(target) + " " + std::to_string(kind));
  }
};

}  // namespace kv::testing
