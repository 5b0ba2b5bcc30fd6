// The editor on a full phone database (32,767 records): the list, page by
// page with the next key already waiting (what each page costs the editor
// before the terminal draws it), and adding a number the way the add screen
// does (open, look up, store, close).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_host.h"
#include "editor/phone_database_access.h"
#include "editor/phone_list.h"
#include "phone_fixture.h"
#include "shared/phone_database.h"

namespace {

constexpr int kFullDatabase = 32767;

// A directory of its own holding "PHONE.DAT", made the current directory as
// the editor expects.
class EditorDirectory {
 public:
  explicit EditorDirectory(const std::vector<uint8_t>& records)
      : directory_(bench::MakeTempDirectory()) {
    bench::WritePhoneDatabase(directory_, records);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
  }
  ~EditorDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }

 private:
  std::string directory_;
  std::filesystem::path previous_;
};

void BM_PhoneListPage(benchmark::State& state) {
  EditorDirectory directory(bench::MakePhoneRecords(kFullDatabase));
  bench::BenchHost host;
  int64_t pages = 0;
  for (auto _ : state) {
    shared::PhoneDatabase database = editor::OpenEditorDatabase(host);
    const int64_t keysBefore = host.keysRead;
    editor::ShowPhoneList(host, database);
    pages += host.keysRead - keysBefore + 1;  // the last page waits outside the list
    editor::CloseEditorDatabase(database);
  }
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages));
  state.counters["per_page"] = benchmark::Counter(
      static_cast<double>(pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhoneListPage)->Unit(benchmark::kMillisecond);

// Arg 1: the last record is the free slot the number fills; arg 0: no free
// slot, so the add looks at every record and writes nothing.
void BM_AddNumber(benchmark::State& state) {
  const bool lastFree = state.range(0) == 1;
  EditorDirectory directory(bench::MakePhoneRecords(kFullDatabase, lastFree));
  const std::string number = bench::kAbsentNumber;
  bench::BenchHost host;
  for (auto _ : state) {
    shared::PhoneDatabase database = editor::OpenEditorDatabase(host);
    benchmark::DoNotOptimize(database.StorePhoneNumber(number));
    editor::CloseEditorDatabase(database);
    if (lastFree) {
      state.PauseTiming();
      (void)database.Open(shared::PhoneDatabaseMode::kEditor);
      (void)database.ClearPhoneNumber(number);
      (void)database.Close();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_AddNumber)->ArgName("last_free")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
