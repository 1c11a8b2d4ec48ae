// Both layouts of the skin archive: what their Window elements set, where their controls go, every
// control the program looks up found below the container it looks it up in, and the browser
// module loaded only with the first browser control.

#include <fstream>
#include <map>
#include <sstream>

#include "KitCanvas.h"
#include "duilib/BrowserModule.h"
#include "support/FreshProcess.h"

namespace kit_test {
namespace {

// One line of the lookups file: the layout, a container name or "-", the control's name, and the
// file line number used in messages.
struct Lookup {
  std::string layout, container, name;
  int line;
};

// If the file is missing, the result is empty, and the count check in CheckLookups then fails.
std::vector<Lookup> ReadLookups() {
  std::ifstream file(TRADELARK_KIT_TESTS_DIR "/layout-lookups.txt");
  std::vector<Lookup> lookups;
  std::string text;
  // Skipped lines still advance the counter, so every lookup keeps its real line number in the
  // file.
  for (int line = 1; std::getline(file, text); ++line) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    Lookup lookup{{}, {}, {}, line};
    fields >> lookup.layout >> lookup.container >> lookup.name;
    lookups.push_back(lookup);
  }
  return lookups;
}

// Widens byte by byte, so only ASCII names keep their meaning.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Tells whether a library is mapped by scanning this process's memory map for a fragment of its
// path.
bool MapsContain(const std::string& what) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(what) != std::string::npos) return true;
  return false;
}

// Builds a layout by its name in the archive, where Layout takes the XML text itself, and attaches
// the root when the build succeeds.
class SkinLayout {
 public:
  explicit SkinLayout(const char16_t* name) {
    CDialogBuilder builder;
    m_root = builder.Create(name, nullptr, nullptr, &m_manager);
    if (m_root) m_manager.AttachDialog(m_root);
  }
  CPaintManagerUI m_manager;
  CControlUI* m_root = nullptr;
};

// Each lookup as the program makes it; a container is the control an earlier line found.
void CheckLookups(const std::string& layoutName, CPaintManagerUI& manager) {
  // Maps names to the controls found by earlier lines, so that a later line can search inside
  // them.
  std::map<std::string, CControlUI*> found;
  int count = 0;
  for (const Lookup& lookup : ReadLookups()) {
    if (lookup.layout != layoutName) continue;
    ++count;
    CControlUI* control = nullptr;
    // "-" means a search of the whole tree through the manager.
    if (lookup.container == "-") {
      control = manager.FindControl(Wide(lookup.name).c_str());
    } else {
      // The container must have been found on an earlier line and must answer to the Container
      // interface. Otherwise the assertion ends this check.
      auto* container = static_cast<CContainerUI*>(
          found.count(lookup.container) ? found[lookup.container]->GetInterface(u"Container")
                                        : nullptr);
      ASSERT_NE(container, nullptr)
          << "line " << lookup.line << ": no container " << lookup.container;
      control = container->FindSubControl(Wide(lookup.name).c_str());
      if (control) {
        bool below = false;
        // Walks up the parents to the root to confirm that the control really lies inside the
        // container.
        for (CControlUI* up = control->GetParent(); up; up = up->GetParent())
          below |= up == container;
        EXPECT_TRUE(below) << "line " << lookup.line;
      }
    }
    EXPECT_NE(control, nullptr) << "line " << lookup.line << ": " << lookup.container << " / "
                                << lookup.name;
    // The first control found under a name is the one later lines use as their container.
    if (control && !found.count(lookup.name)) found[lookup.name] = control;
  }
  // Keeps a missing file or a misspelt layout name from passing with nothing checked.
  EXPECT_GT(count, 0);
}

TEST(LayoutTest, TheMainLayoutHoldsEveryControlTheProgramLooksUp) {
  UseSkinArchive();
  SkinLayout main(u"TradeLarkMain.xml");
  ASSERT_NE(main.m_root, nullptr);
  CheckLookups("TradeLarkMain.xml", main.m_manager);

  CPaintManagerUI& pm = main.m_manager;
  // These values come from the Window element: its size, its minimum and maximum, a 40-pixel
  // caption and ten fonts, with -1 giving the default 12-pixel font.
  EXPECT_EQ(pm.GetInitSize().cx, 384);
  EXPECT_EQ(pm.GetInitSize().cy, 480);
  EXPECT_EQ(pm.GetMinInfo().cx, 384);
  EXPECT_EQ(pm.GetMaxInfo().cy, 480);
  EXPECT_EQ(pm.GetCaptionRect().bottom, 40);
  ASSERT_EQ(pm.GetFonts().Count(), 10u);
  EXPECT_EQ(pm.GetFonts().Get(4).size, 16);
  EXPECT_TRUE(pm.GetFonts().Get(8).bold);
  EXPECT_TRUE(pm.GetFonts().Get(1).underline);
  EXPECT_EQ(pm.GetFonts().Get(-1).size, 12);

  RECT root = main.m_root->GetPos();
  EXPECT_EQ(root.right, 384);
  EXPECT_EQ(root.bottom, 480);
  // Floating controls are placed relative to their parent: prize_4 of lotteryUI of lotteryAllUI.
  auto* lottery = static_cast<CContainerUI*>(pm.FindControl(u"lotteryAllUI"));
  CControlUI* prize4 = lottery->FindSubControl(u"prize_4");
  // Positions add up through the parents: 0 + 52 + 188 across and 40 + 139 + 92 down.
  EXPECT_EQ(prize4->GetPos().left, 0 + 52 + 188);
  EXPECT_EQ(prize4->GetPos().top, 40 + 139 + 92);
  EXPECT_EQ(prize4->GetWidth(), 86);
  EXPECT_EQ(prize4->GetHeight(), 73);
}

TEST(LayoutTest, TheMainLayoutNeedsNoBrowser) {
  // A fresh process guarantees that no earlier test has loaded the browser library before the main
  // layout is built.
  InAFreshProcess([] {
    UseSkinArchive();
    SkinLayout main(u"TradeLarkMain.xml");
    ASSERT_NE(main.m_root, nullptr);
    EXPECT_FALSE(MapsContain("TradeLarkBrowser"));
  });
}

TEST(LayoutTest, TheMainWindowPaintsItsTitleBarAndText) {
  UseSkinArchive();
  SkinLayout main(u"TradeLarkMain.xml");
  ASSERT_NE(main.m_root, nullptr);
  Canvas canvas(384, 480);
  canvas.Paint(main.m_manager);
  // A title-bar pixel must be opaque #FF5093EE, which Pixel reads as written.
  EXPECT_EQ(canvas.Pixel(250, 3), 0xFF5093EEu);
  // "点击登录" in #FFB9D7FF over the title bar: some of its pixels are the text colour's.
  auto* name = main.m_manager.FindControl(u"wxusername");
  ASSERT_NE(name, nullptr);
  // More than 20 pixels in the name's rectangle differ from the bar colour, so the text was drawn.
  EXPECT_GT(canvas.CountNot(name->GetPos(), 0xFF5093EEu), 20);
}

TEST(LayoutTest, TheWebLayoutLoadsTheBrowserModuleWithItsBrowserControl) {
  InAFreshProcess([] {
    UseSkinArchive();
    // Before the build, neither the module nor the webkit library is loaded.
    ASSERT_FALSE(IsBrowserModuleLoaded());
    EXPECT_FALSE(MapsContain("libwebkit2gtk"));
    SkinLayout web(u"linkweb.xml");
    ASSERT_NE(web.m_root, nullptr);
    CheckLookups("linkweb.xml", web.m_manager);
    EXPECT_EQ(web.m_manager.GetInitSize().cx, 720);
    EXPECT_TRUE(web.m_manager.IsBackgroundTransparent());
    auto* browser =
        static_cast<CActiveXUI*>(web.m_manager.FindControl(u"ie2")->GetInterface(u"ActiveX"));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetPos().left, 149);
    EXPECT_EQ(browser->GetPos().top, 36);
    EXPECT_EQ(browser->GetWidth(), 570);

    // delaycreate "false": the control asked for its module when it joined the tree.
    EXPECT_TRUE(IsBrowserModuleLoaded());
    EXPECT_TRUE(MapsContain("libwebkit2gtk"));
    // Without a window there is nothing to host the view in.
    void* control = reinterpret_cast<void*>(1);
    EXPECT_FALSE(browser->GetControl(IID_IWebBrowser2, &control));
    EXPECT_EQ(control, nullptr);
  });
}

TEST(LayoutTest, AFloatingControlMovedBySetPosKeepsItsPlaceThroughTheNextLayout) {
  Layout layout(
      uR"(<Window size="200,100"><VerticalLayout>
      <HorizontalLayout name="strip" float="true" pos="20,30,130,63">
        <Label name="line" float="true" pos="7,24,34,25" />
      </HorizontalLayout>
    </VerticalLayout></Window>)");
  CControlUI* line = layout.Find(u"line");
  ASSERT_NE(line, nullptr);
  RECT rc = line->GetPos();
  // The position is relative to the parent: strip's 20,30 plus line's 7,24 gives 27,54.
  EXPECT_EQ(rc.left, 27);
  EXPECT_EQ(rc.top, 54);
  // The new width of 41 set by SetPos must survive a layout of the root and a move of strip to
  // 0,0. The line must keep both its offset of 7 and that width.
  rc.right = rc.left + 41;
  line->SetPos(rc);
  layout.Root()->SetPos(layout.Root()->GetPos());
  layout.Find(u"strip")->SetPos({0, 0, 110, 33});
  EXPECT_EQ(line->GetPos().left, 7);
  EXPECT_EQ(line->GetWidth(), 41);
}

TEST(LayoutTest, AMissingOrMalformedLayoutBuildsNothing) {
  UseSkinArchive();
  CPaintManagerUI manager;
  CDialogBuilder builder;
  // An unknown name, unclosed elements and a Window without a control each build nothing.
  for (const char16_t* layout : {u"nowhere.xml", u"<Window><VerticalLayout>", u"<Window></Window>"})
    EXPECT_EQ(builder.Create(layout, nullptr, nullptr, &manager), nullptr);
}

TEST(LayoutTest, ControlsNestedDeeperThanSixtyFourLevelsAreSkipped) {
  // Exactly at the limit, one level over it, and far over it.
  for (int nesting : {64, 65, 10000}) {
    std::u16string xml = u"<Window>";
    for (int i = 0; i < nesting; ++i) xml += u"<VerticalLayout>";
    for (int i = 0; i < nesting; ++i) xml += u"</VerticalLayout>";
    xml += u"</Window>";
    Layout layout(xml);
    ASSERT_NE(layout.Root(), nullptr) << nesting;
    // Counts levels, the root included, through the first child of each level. For example, 10000
    // nested levels stop at 64.
    int depth = 1;
    for (auto* level = static_cast<CContainerUI*>(layout.Root()); level->GetCount() > 0; ++depth)
      level = static_cast<CContainerUI*>(level->GetItemAt(0));
    EXPECT_EQ(depth, std::min(nesting, 64)) << nesting;
  }
}

}  // namespace
}  // namespace kit_test
