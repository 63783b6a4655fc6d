// The element values over 10,000 walls with two openings each: values per second by code (goal:
// code 9, an opening's measured area, at least 20,000 a second; the others at least 1,000,000),
// and one element search over them in milliseconds.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "database/access/element_values.h"
#include "database/drawing/drawing_lengths.h"
#include "database/selection/selection_sets.h"
#include "engine/ports/selection.h"
#include "engine/selection/element_search.h"
#include "foundation/text/length_parse.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace {

using namespace kv;
using testing::Fresh;
using testing::TWallFixture;

constexpr int kWalls = 10000;

struct TValueDrawing {
  TValueDrawing() {
    InstallWallServices();
    // In the drawing's units, as the search sheet's numbers are read.
    double unit = 0;
    // A failed parse may leave any value in unit, so it is set back to 1 and the sizes below stay
    // unscaled.
    if (!ParseLengthInput("1", CurrentLengthUnitSystem(), unit)) unit = 1;
    const auto u = [unit](float x) { return static_cast<float>(x * unit); };
    // The remainder i % 3 sets the wall's thickness (20, 25, 30) and its first opening's length
    // (80, 90, 100) together, so only remainder 1 gives an opening under 95 in a wall of 25; the
    // second opening, 120 long, never does.
    for (int i = 0; i < kWalls; ++i) {
      TWallAxis axis = TWallFixture::AlongX(0, u(1000), u(20 + float(i % 3) * 5));
      axis.vecx = 0;
      axis.vecy = 1;
      axis.dis = u(float(i) * 50);
      TEntityRecord wall = d.AddWall(axis);
      d.AddItem(wall, TWallFixture::Opening(wall, 1, u(100), u(80 + float(i % 3) * 10)));
      d.AddItem(wall, TWallFixture::Opening(wall, 3, u(500), u(120)));
      // The copy at hand dates from before the two openings were added, so the wall is fetched
      // again before it is kept and its items are listed.
      wall = Fresh(wall);
      walls.push_back(wall);
      for (const TEntityRecord& item : WallItemsOf(wall, TEntityType::wallOpen)) openings.push_back(item);
    }
  }
  TWallFixture d;
  std::vector<TEntityRecord> walls, openings;
};

// Built at the first call and shared by both benchmarks, which call it before their timed loops,
// so filling the drawing is not measured there.
TValueDrawing& Drawing() {
  static TValueDrawing drawing;
  return drawing;
}

void BM_ElementValue(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  const bool ofOpenings = state.range(1) != 0;
  const std::vector<TEntityRecord>& elements = ofOpenings ? Drawing().openings : Drawing().walls;
  std::size_t i = 0;
  double sum = 0;
  for (auto _ : state) {
    double x = 0;
    if (GetElementValue(code, elements[i], x)) sum += x;
    // Wraps round the list, which must not be empty; calls that yield no value still count as
    // processed items.
    i = (i + 1) % elements.size();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
// The first product runs six codes on walls, the second nine on openings; codes 6, 7 and 9 are
// measured on openings only.
BENCHMARK(BM_ElementValue)
    ->ArgNames({"code", "opening"})
    ->ArgsProduct({{3, 4, 5, 8, 10, 11}, {0}})
    ->ArgsProduct({{3, 4, 5, 6, 7, 8, 9, 10, 11}, {1}});

class TSearchSheet final : public TElementSheetPort {
 public:
  // An item that is not in the map reads as an empty text.
  void DataSheetItemValue(int item, TShortString& text) override {
    const auto found = items.find(item);
    text = TShortString(found == items.end() ? std::string() : found->second);
  }
  bool DataSheetBlock(int, TElementAttributeBlock&) override { return false; }
  std::map<int, std::string> items;
};

// The doors narrower than 95 (row 8, the opening's length), then those in walls 25 thick (row 11).
void BM_ElementSearch(benchmark::State& state) {
  TValueDrawing& drawing = Drawing();
  TSearchSheet sheet;
  sheet.items = {{17, "<"}, {18, "95"}, {25, "="}, {26, "25"}};
  // The operators are parsed without being handed a sheet, so the port has to be in place first.
  InstallPort<TElementSheetPort>(&sheet);
  TCompareOperators operators;
  ParseCompareOperators(operators);
  for (auto _ : state) {
    // The search works on set 8 and its result is counted there, so each pass seeds the set afresh
    // with one opening, outside the measured time.
    state.PauseTiming();
    ClearSelectionSet(8);
    AddToSelectionSet(8, drawing.openings.front());
    state.ResumeTiming();
    SelectByElementData(operators, 8);
    benchmark::DoNotOptimize(CountSelection(8));
  }
  // The port holds a pointer to the local sheet and must be cleared before that goes out of scope.
  InstallPort<TElementSheetPort>(nullptr);
}
BENCHMARK(BM_ElementSearch)->Unit(benchmark::kMillisecond);

}  // namespace
