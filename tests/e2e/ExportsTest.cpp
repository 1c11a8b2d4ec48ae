// The built program exports the eight Base64 functions: their names stand in its dynamic symbol
// table as defined global functions, and a process that finds them there by name, as another
// program would, gets working functions. ELF reads a decorated name "_b64EncryptW@16" as the
// symbol "_b64EncryptW" of version "16".

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "ChildProcess.h"

namespace {

const std::string kProgram = std::string(TRADELARK_BIN_DIR) + "/TradeLark";

const char* const kExports[] = {"b64_EncryptW",    "b64_DecryptW",    "b64_EncryptA",
                                "b64_DecryptA",    "_b64EncryptW@16", "_b64DecryptW@16",
                                "_b64EncryptA@12", "_b64DecryptA@12"};

// The dynamic symbol table as readelf reads it from the file, name (with "@version" where the
// symbol has one) to its "type bind visibility section" columns.
std::map<std::string, std::string> DynamicSymbols(const std::string& path) {
  std::map<std::string, std::string> symbols;
  FILE* readelf = popen(("readelf --dyn-syms -W '" + path + "' 2>/dev/null").c_str(), "r");
  if (!readelf) return symbols;
  char line[4096];
  while (std::fgets(line, sizeof line, readelf)) {
    std::istringstream fields(line);
    std::string number, value, size, type, bind, visibility, section, name;
    if (fields >> number >> value >> size >> type >> bind >> visibility >> section >> name)
      symbols[name] =
          type + " " + bind + " " + visibility + " " + (section == "UND" ? "UND" : "defined");
  }
  pclose(readelf);
  return symbols;
}

TEST(ExportsTest, TheProgramsDynamicSymbolTableHoldsTheEightFunctions) {
  const auto symbols = DynamicSymbols(kProgram);
  ASSERT_FALSE(symbols.empty()) << "no dynamic symbols read from " << kProgram;
  for (const char* name : kExports) {
    const auto found = symbols.find(name);
    ASSERT_NE(found, symbols.end()) << name;
    EXPECT_EQ(found->second, "FUNC GLOBAL DEFAULT defined") << name;
  }
}

TEST(ExportsTest, AProcessThatLoadsTheProgramCallsThemByName) {
  setenv("LD_PRELOAD", TRADELARK_EXPORTS_PROBE, 1);
  ChildProcess program({kProgram});
  unsetenv("LD_PRELOAD");
  ASSERT_TRUE(program.Started());
  const std::string where = " " + std::filesystem::canonical(kProgram).string();
  // U+00E9 is C3 A9 in UTF-8 ("w6k=") and E9 as one byte ("6Q=="); "abc" is "YWJj".
  const std::pair<const char*, std::string> expected[] = {
      {"b64_EncryptW", "4 77,36,6b,3d"}, {"_b64EncryptW@16", "4 36,51,3d,3d"},
      {"b64_DecryptW", "1 e9"},          {"_b64DecryptW@16", "2 c3,a9"},
      {"b64_EncryptA", "4 59,57,4a,6a"}, {"_b64EncryptA@12", "4 59,57,49,3d"},
      {"b64_DecryptA", "3 61,62,63"},    {"_b64DecryptA@12", "2 61,62"},
  };
  for (const auto& [name, result] : expected) {
    const auto line = program.WaitForLine(std::string("probe ") + name + " ");
    ASSERT_TRUE(line) << name;
    EXPECT_EQ(*line, result + where) << name;
  }
  EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
