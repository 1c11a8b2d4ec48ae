/*
 * Registers a builtin module exporting Answer. LoadLibraryW must find it in any letter case,
 * GetProcAddress must resolve Answer and nothing else, and an unknown module must fail to load.
 */
#include <gtest/gtest.h>

#include "win32/Module.h"

namespace {

int Answer() { return 42; }

const BuiltinModule kTestModule("TestOnly.dll", {{"Answer", AsFarProc(&Answer)}});

}  // namespace

TEST(ModuleTest, LoadsBuiltinModulesWithoutCaseAndFindsTheirFunctions) {
  HMODULE module = LoadLibraryW(u"testonly.DLL");
  ASSERT_NE(module, nullptr);
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "Answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(module, "Missing"), nullptr);
  EXPECT_EQ(LoadLibraryA("Nowhere.dll"), nullptr);
}
