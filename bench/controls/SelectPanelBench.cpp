// Filling a selection panel's list from a lookup window: one AddItem per row, in random
// order with some duplicates, into a list that is kept sorted, free of case-insensitive
// duplicates and with columns sized to their texts. The time per row should hardly grow
// with the number of rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "controls/SelectPnl.h"
#include "platform/vcl/Forms.h"

namespace {

using Row = std::vector<vcl::AnsiString>;

// `count` rows of a department code, a name and a head count, in random order. One row in
// ten repeats the code of another, half of them in the other case.
std::vector<Row> LookupRows(int count) {
  std::mt19937 rng(static_cast<unsigned>(count));
  const int distinct = count - count / 10;
  std::vector<std::string> codes;
  for (int i = 0; i < distinct; ++i) codes.push_back("DP" + std::to_string(100000 + i));
  for (int i = distinct; i < count; ++i) {
    std::string code = codes[rng() % static_cast<unsigned>(distinct)];
    if (rng() % 2) code[0] = 'd', code[1] = 'p';
    codes.push_back(code);
  }
  std::shuffle(codes.begin(), codes.end(), rng);
  std::vector<Row> rows;
  rows.reserve(codes.size());
  for (const std::string& code : codes)
    rows.push_back({code, "Department " + code.substr(2), std::to_string(rng() % 500)});
  return rows;
}

void BM_SelectPanelAddItem(benchmark::State& state) {
  const std::vector<Row> rows = LookupRows(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<vcl::TForm>(nullptr);
    auto* panel = new kv::TSelectPanel(form.get());
    panel->SetParent(form.get());
    panel->SetStyle(kv::sp_Discrete);
    panel->SetCheckDuplicate(kv::cd_CaseInsensitive);
    panel->SetColumnsAutoSize(true);
    state.ResumeTiming();
    for (const Row& row : rows) panel->ListBox()->AddItem(row);
    benchmark::DoNotOptimize(panel->ListBox()->Items()->Count());
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_SelectPanelAddItem)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
