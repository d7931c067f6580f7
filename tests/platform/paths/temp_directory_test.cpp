/*
 * Checks that system_temp_directory returns TMPDIR exactly as set, even when relative or empty,
 * and /tmp only when it is unset.
 */
#include "platform/paths/temp_directory.hpp"

#include <gtest/gtest.h>

#include "tests/platform/paths/temp_home.hpp"

namespace {

using platform::paths::system_temp_directory;

TEST(SystemTempDirectory, TmpdirAsItIsThenTheSystemDefault) {
  vellumora::testing::TempHome home;
  home.set("TMPDIR", "relative/dir");
  EXPECT_EQ(system_temp_directory(), "relative/dir");
  home.set("TMPDIR", "");
  EXPECT_EQ(system_temp_directory(), "");
  home.set("TMPDIR", std::nullopt);
  EXPECT_EQ(system_temp_directory(), "/tmp");
}

}  // namespace
