#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Under CTest the display is the fixture's Xvfb (tests/xvfb-fixture.sh), named in a file; with
// no name there the tests see no display rather than the user's own.
void UseFixtureDisplay() {
  const char* file = std::getenv("TRADELARK_DISPLAY_FILE");
  if (!file) return;
  std::ifstream in(file);
  std::string name;
  if (std::getline(in, name) && !name.empty())
    setenv("DISPLAY", name.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  UseFixtureDisplay();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
