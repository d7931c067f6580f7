// Cost of admitting one page command against the program's permission table.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "config/permissions/permission_table.hpp"
#include "config/permissions/remote_origin.hpp"
#include "platform/acl/access_check.hpp"
#include "platform/url/url.hpp"

// Every allocation of the process is counted, so each benchmark can report how many one check
// makes.
namespace {
// Process-wide count of calls to the replaced operator new; it is never reset, so run_checks reads
// it before and after the loop and takes the difference.
std::atomic<std::size_t> allocations{0};
}

// Every allocation bumps the counter; a 0-byte request asks malloc for 1 byte so a usable pointer
// comes back, and a failed malloc throws as operator new must.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Both delete forms release through free to match the malloc above; the sized form ignores the
// size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Built once, on first call; a failed build aborts so no benchmark runs against a missing table.
const platform::acl::PermissionTable& table() {
  static const platform::acl::PermissionTable built = [] {
    auto result = vellumora::config::build_permission_table();
    if (!result) std::abort();
    return std::move(*result);
  }();
  return built;
}

// Runs the check in the benchmark loop and reports the allocations per check.
void run_checks(benchmark::State& state, const platform::acl::CallContext& call) {
  // Calling table() first keeps its one-time build and allocations out of the counted span.
  table();
  const std::size_t before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(platform::acl::check_access(table(), call));
  // Allocations made during the loop per iteration, e.g. 3000 allocations over 1000 iterations
  // reports 3.
  state.counters["allocs/check"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_CheckRemotePage(benchmark::State& state) {
  const auto page = platform::url::parse(std::string(vellumora::config::PRODUCTION_ORIGIN) + "/films");
  if (!page) std::abort();
  // &*page points into the local optional, which lives until run_checks returns.
  const platform::acl::CallContext call{"plugin:window|set_title", false, &*page, "main", "main"};
  run_checks(state, call);
}
BENCHMARK(BM_CheckRemotePage);

void BM_CheckLocalPage(benchmark::State& state) {
  const platform::acl::CallContext call{"claude_generate", true, nullptr, "main", "main"};
  run_checks(state, call);
}
BENCHMARK(BM_CheckLocalPage);

void BM_RefuseOtherHost(benchmark::State& state) {
  // A page on a host other than the production origin, taking the refusal path.
  const auto page = platform::url::parse("https://evil.example/films");
  if (!page) std::abort();
  const platform::acl::CallContext call{"plugin:window|set_title", false, &*page, "main", "main"};
  run_checks(state, call);
}
BENCHMARK(BM_RefuseOtherHost);

}  // namespace

BENCHMARK_MAIN();
