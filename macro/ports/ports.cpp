// The port defaults of the macro language, and their listing.
#include "macro/ports/catalogue.h"
#include "macro/ports/output.h"
#include "macro/ports/port_list.h"

namespace kv {
namespace {
namespace macro_ports {

// Holds no state, so one shared object can answer every caller. Apart from PickFromTable, the
// calls leave their reference arguments exactly as they came in and report their result through
// the return value alone.
class TNoMacroDatabase final : public TMacroDatabasePort {
 public:
  int PickFromTable(TMacroTablePick& pick) override {
    // The return value here is 0, unlike the 1 of the field calls, so a caller learns from
    // pick.cancel, not from the result, that nothing was chosen.
    pick.cancel = 1;
    pick.keyCode = 27;
    return 0;
  }
  int ReadDbfFieldValue(std::string_view, std::string_view, std::int32_t, std::string_view, std::string_view,
                        std::string&) override {
    // The output string is not touched, so a caller that overlooks the 1 goes on with whatever the
    // string held before.
    return 1;
  }
  int ReadDbfFieldByKey(std::string_view, std::string_view, std::int32_t, std::string_view, std::string&) override {
    return 1;
  }
  int WriteDbfFieldValue(std::string_view, std::string_view, std::int32_t, std::string_view, std::string_view,
                         std::string_view) override {
    return 1;
  }
  int QueryDbfTable(std::string_view, std::string_view, std::string&, int&) override { return 1; }
  bool GetDbfFieldInfo(std::string_view, int, int&, int&, int&, std::string&, std::string&) override { return false; }
  int RewriteDbfHeader(std::string&, int) override { return 2; }
  int PatchDbfFieldDef(std::string&, int, std::string_view, std::string_view, int, int) override { return 1; }
  int DeleteDbfRecord(std::string_view, std::string&, std::int32_t, std::string_view) override { return 1; }
  void ResetCatalogueCache() override {}
};
TNoMacroDatabase noMacroDatabase;

class TNoMacroPlotDriver final : public TMacroPlotDriverPort {
 public:
  void PlotDriverLoop(std::span<std::uint8_t, kMacroPlotRecordSize>, std::int32_t) override {}
  std::string PlotDriverText(std::int32_t) override { return {}; }
};
TNoMacroPlotDriver noMacroPlotDriver;
class TNoParadoxTables final : public TParadoxTablesPort {
 public:
  int BrowseParadoxTable(std::string&, std::string_view, std::string_view, std::int16_t& lastKey, bool& notEnter, bool,
                         std::string&, std::int16_t&, std::int16_t&, std::string_view, std::uint16_t) override {
    // Both outputs are set before the 1 is returned, so a caller that looks at the key or the flag
    // does not act on values left from an earlier call.
    lastKey = 27;
    notEnter = true;
    return 1;
  }
  int ReadParadoxFieldByKey(std::string_view, std::string_view, std::string& result, std::string_view,
                            std::string_view, std::int16_t&) override {
    // Emptied even though the read fails, unlike in ReadDbfFieldValue, so no earlier text can pass
    // for a field value.
    result.clear();
    return 1;
  }
  int WriteParadoxFieldByKey(std::string_view, std::string_view, std::string_view, std::string_view, std::string_view,
                             std::int16_t&) override {
    return 1;
  }
  bool ReadParadoxFieldInfo(std::string_view, int, int&, std::string&, int&, int&) override { return false; }
};

TNoParadoxTables noParadoxTables;

}  // namespace macro_ports
}  // namespace

// A full specialisation is an ordinary function and may have only one definition in the program.
// The reference stays good for as long as the static object behind it.
template <>
TMacroDatabasePort& DefaultPort<TMacroDatabasePort>() {
  return macro_ports::noMacroDatabase;
}

template <>
TMacroPlotDriverPort& DefaultPort<TMacroPlotDriverPort>() {
  return macro_ports::noMacroPlotDriver;
}

template <>
TParadoxTablesPort& DefaultPort<TParadoxTablesPort>() {
  return macro_ports::noParadoxTables;
}

// Each name is spelled by hand beside its type, so renaming a port means changing both. A port
// added to this file needs its line here as well as its DefaultPort.
void ListMacroPorts(TPortList& list) {
  ListPort<TMacroDatabasePort>(list, "TMacroDatabasePort", "macro");
  ListPort<TMacroPlotDriverPort>(list, "TMacroPlotDriverPort", "macro");
  ListPort<TParadoxTablesPort>(list, "TParadoxTablesPort", "macro");
}

}  // namespace kv
