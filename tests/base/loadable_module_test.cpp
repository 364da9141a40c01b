// Tests of loading a module of the program on demand.
#include "base/loadable_module.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrik {
namespace {

TEST(LoadableModule, LoadsAModuleAndFindsItsFunctions) {
  std::string error;
  const auto module = LoadableModule::Open(TOVRIK_TEST_MODULE_DIR, "tovrik_test_module.so", error);
  ASSERT_NE(module, nullptr) << error;
  const auto answer = module->Function<int()>("TovrikTestModuleAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(module->Symbol("NoSuchFunction"), nullptr);
}

// A missing module is a message naming where it was looked for, never a crash; and the name
// is taken as a file in the folder, not searched for on the library path.
TEST(LoadableModule, AMissingModuleIsSaidWithItsPath) {
  std::string error;
  EXPECT_EQ(LoadableModule::Open(TOVRIK_TEST_MODULE_DIR, "tovrik-none.so", error), nullptr);
  EXPECT_NE(error.find(std::string(TOVRIK_TEST_MODULE_DIR) + "/tovrik-none.so"), std::string::npos)
      << error;
  error.clear();
  EXPECT_EQ(LoadableModule::Open("/nonexistent-folder", "libc.so.6", error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(LoadableModule, TheModuleFolderIsBesideTheProgramsFolder) {
  const std::filesystem::path folder = ModuleFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.filename(), "tovrik-decoder");
}

}  // namespace
}  // namespace tovrik
