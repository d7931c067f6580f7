// Cost of admitting one page command against the program's permission table.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "config/permissions/permission_table.hpp"
#include "config/permissions/remote_origin.hpp"
#include "platform/acl/access_check.hpp"
#include "platform/url/url.hpp"

namespace {

const platform::acl::PermissionTable& table() {
  static const platform::acl::PermissionTable built = [] {
    auto result = vellumora::config::build_permission_table();
    if (!result) std::abort();
    return std::move(*result);
  }();
  return built;
}

void BM_CheckRemotePage(benchmark::State& state) {
  const auto page = platform::url::parse(std::string(vellumora::config::PRODUCTION_ORIGIN) + "/films");
  if (!page) std::abort();
  const platform::acl::CallContext call{"plugin:window|set_title", false, &*page, "main", "main"};
  for (auto _ : state) benchmark::DoNotOptimize(platform::acl::check_access(table(), call));
}
BENCHMARK(BM_CheckRemotePage);

void BM_CheckLocalPage(benchmark::State& state) {
  const platform::acl::CallContext call{"claude_generate", true, nullptr, "main", "main"};
  for (auto _ : state) benchmark::DoNotOptimize(platform::acl::check_access(table(), call));
}
BENCHMARK(BM_CheckLocalPage);

void BM_RefuseOtherHost(benchmark::State& state) {
  const auto page = platform::url::parse("https://evil.example/films");
  if (!page) std::abort();
  const platform::acl::CallContext call{"plugin:window|set_title", false, &*page, "main", "main"};
  for (auto _ : state) benchmark::DoNotOptimize(platform::acl::check_access(table(), call));
}
BENCHMARK(BM_RefuseOtherHost);

}  // namespace

BENCHMARK_MAIN();
