// The macro folder's port defaults and listing.
#include "macro/ports/catalogue.h"
#include "macro/ports/port_list.h"

namespace kv {
namespace {
namespace macro_ports {

class TNoParadoxTables final : public TParadoxTablesPort {
 public:
  int BrowseParadoxTable(std::string&, std::string_view, std::string_view, std::int16_t& lastKey, bool& notEnter, bool,
                         std::string&, std::int16_t&, std::int16_t&, std::string_view, std::uint16_t) override {
    lastKey = 27;
    notEnter = true;
    return 1;
  }
  int ReadParadoxFieldByKey(std::string_view, std::string_view, std::string& result, std::string_view,
                            std::string_view, std::int16_t&) override {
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

template <>
TParadoxTablesPort& DefaultPort<TParadoxTablesPort>() {
  return macro_ports::noParadoxTables;
}

void ListMacroPorts(TPortList& list) { ListPort<TParadoxTablesPort>(list, "TParadoxTablesPort", "macro"); }

}  // namespace kv
