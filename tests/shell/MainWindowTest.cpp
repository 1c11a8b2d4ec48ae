#include <gtest/gtest.h>

#include "shell/CTradeLarkMainWnd.h"
#include "win32/Window.h"

namespace {

// A system window that cannot be made leaves no window object behind: start-up then ends with
// exit code 1 instead of running a loop that nothing could end.
TEST(MainWindowTest, AFailedCreationGivesNoWindowAndKeepsNone) {
  // The class name is taken already, so the kit cannot register its own and Create fails.
  static const WNDCLASSW taken{0, &DefWindowProcW, nullptr, nullptr, u"TradeLarkwnd"};
  ASSERT_NE(RegisterClassW(&taken), 0);
  EXPECT_EQ(CTradeLarkMainWnd::CreateInstance(0), nullptr);
  EXPECT_EQ(CTradeLarkMainWnd::GetInstance(), nullptr);
}

}  // namespace
