#pragma once
// A writer module that records every call it is given as a line of text, for the export's tests:
// the binding's wrappers reach it as they would reach the loaded module.
#include <cstring>
#include <string>
#include <vector>

#include "drivers/dxf_writer_abi.h"
#include "dxf/export/writer_dll.h"

namespace kv::testing {

class TLineTypeRecorder final : public TDxfOutDll {
 public:
  TLineTypeRecorder() {
    Handle = this;  // loaded, as far as the wrappers ask; never freed as a module
    AddComplexLinetype = &Record;
    Calls().clear();
  }
  ~TLineTypeRecorder() override { Handle = nullptr; }

  static std::vector<dxfout::TDxfOutLineType>& Calls() {
    static std::vector<dxfout::TDxfOutLineType> calls;
    return calls;
  }

 private:
  static void Record(dxfout::TDxfOutLineType lineType) { Calls().push_back(lineType); }
};

}  // namespace kv::testing
