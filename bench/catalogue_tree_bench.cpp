// Building the catalogue tree of a large kind: 5,000 items in 50 categories (two levels). Goal:
// under 100 ms a build, so that a rebuild after each change goes unnoticed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "catalogue/browser/tree_model.h"

namespace kv {
namespace {

class BenchWindowItems final : public TKindItems<TWindowItem, TWindowDetails, 2> {
 public:
  BenchWindowItems() {
    Categories = std::make_unique<TCategories>();
    for (int c = 1; c <= 50; ++c) {
      auto category = std::make_unique<TCategoryItem>();
      category->ID = c;
      category->ParentID = c <= 10 ? 0 : 1 + c % 10;
      category->Name = "Kategorie " + std::to_string((c * 37) % 50);
      Categories->Add(std::move(category));
    }
    for (int i = 0; i < 5000; ++i) {
      auto item = std::make_unique<TWindowItem>();
      item->ID = "W" + std::to_string(i);
      item->Name = "Okno " + std::to_string((i * 7919) % 5000);
      item->Category = 1 + i % 50;
      Add(std::move(item));
    }
  }
  ~BenchWindowItems() override { Categories.reset(); }
};

void BM_CatalogueTreeBuild(benchmark::State& state) {
  TWindowTreeView tree;
  tree.SetItems(std::make_unique<BenchWindowItems>());
  for (auto _ : state) {
    // A fresh order each round, as after a rename, so that the sort is measured too.
    tree.Items()->SortOrder = 0;
    tree.Items()->Categories->SortOrder = 0;
    tree.Rebuild();
    benchmark::DoNotOptimize(tree.Root());
  }
}
BENCHMARK(BM_CatalogueTreeBuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
