/*
 * The constructor makes a fresh temporary folder with mkdtemp and sets the overridden module file
 * name to "TradeLark" inside it. The destructor clears the override and removes the folder with
 * everything written there.
 */
#include "support/TempExeFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "win32/ModulePath.h"

TempExeFolder::TempExeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tradelark-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  m_path = pattern + "/";
  OverrideModuleFileName(m_path + "TradeLark");
}

TempExeFolder::~TempExeFolder() {
  OverrideModuleFileName("");
  std::error_code ignored;
  // The error_code form keeps remove_all from throwing out of a destructor.
  std::filesystem::remove_all(m_path, ignored);
}

std::string TempExeFolder::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void TempExeFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(File(name), std::ios::binary) << bytes;
}
