/*
 * Reads each live record of the detail table into one level, with the derived class choosing the
 * columns.
 */
#include "catalogue/items/detail_levels.h"

#include "catalogue/dm/data_module.h"
#include "catalogue/items/catalogue_errors.h"
#include "catalogue/items/catalogue_table.h"
#include "foundation/core/system_variables.h"

namespace kv {

namespace {
constexpr int kDetailTableMessage = 6248;

std::string DetailTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
}  // namespace

void TCommonDetails::Load() {
  items_.clear();
  try {
    TCatalogueTable table(MessageText(kDetailTableMessage));
    dblib::dbRepairMdxFlag(table.Path());
    dblib::dbRemoveStrayMdx(table.Path());
    table.Open(true);
    const TColumns c = Columns();
    const auto column = [&](int i) { return i < 0 ? std::string() : DetailTrimmed(table.FieldText(i)); };
    for (bool more = table.First(); more; more = table.Next()) {
      // The order follows TDetailItem: name, 2D, jamb, wall, cut. For windows these are columns 0,
      // 7, 8, 4 and 9.
      items_.push_back({column(0), column(c.symbol2D), column(c.jamb), column(c.wall), column(c.cut)});
    }
  } catch (const std::exception& e) {
    // A failure halfway leaves no levels at all, rather than a partial list.
    items_.clear();
    throw EDetails(e.what());
  }
}

}  // namespace kv
