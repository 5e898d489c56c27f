// The help window: the service's manual when one is configured and it
// arrives; the manual that ships when there is no service, the service has
// no manual, or it cannot be reached; the Edit menu acts on the page; help
// asked for again brings the open window forward.

#include "windows/wndLocalHelpViewer.h"

#include "core/CoreWhiteLabel.h"
#include "windows/UtilityWindows.h"

#include "NoticeWindowsTestSupport.h"
#include "framework/controls/Clipboard.h"
#include "framework/controls/Cursors.h"
#include "framework/controls/MenuItem.h"
#include "tests/common/ServiceTool.h"
#include "tests/framework/TricklingService.h"
#include "tests/common/XServer.h"

#include "game/content/Veltane.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using noticetest::WaitFor;
using Source = wndLocalHelpViewer::Source;

class wndLocalHelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Veltane::SetResourcesFolder(fw::New<fw::FolderItem>(VELTANE_SOURCE_RESOURCES));
  }
  void TearDown() override { Veltane::SetResourcesFolder(nullptr); }

  static fw::Ref<wndLocalHelpViewer> OpenHelp() {
    auto help = fw::New<wndLocalHelpViewer>();
    help->ConfigureControls();
    help->Show("", false);
    return help;
  }
  static bool Has(const fw::Ref<wndLocalHelpViewer>& help, const std::string& text) {
    return help->htmlViewHelp()->PlainText().find(text) != std::string::npos;
  }
};

TEST_F(wndLocalHelpViewerTest, WithoutAServiceTheShippedManualShows) {
  fw::Cursors::Hide();  // as the game hides it
  auto help = OpenHelp();
  EXPECT_FALSE(fw::Cursors::Hidden()) << "the help window shows the pointer";
  EXPECT_EQ(help->Showing(), Source::Local);
  EXPECT_EQ(help->Title(), "Veltane Help");
  EXPECT_EQ(help->Width(), 600);
  EXPECT_EQ(help->Height(), 450);
  // Every weapon and power-up of the scripts is in the manual.
  for (const char* name : {"Hand slap", "Net", "Fly swatter", "Bug spray", "Zapper", "Kitchen torch", "First aid",
                           "Honey pot", "Spray can", "Battery", "Gas canister", "Escape", "Tab"})
    EXPECT_TRUE(Has(help, name)) << name;
  const auto view = help->htmlViewHelp();
  EXPECT_EQ(view->Width(), 600);
  help->SetSize(300, 200);
  ASSERT_TRUE(WaitFor([&] { return view->Width() == 300 && view->Height() == 200; }));
  help->Close();
}

TEST_F(wndLocalHelpViewerTest, TheServicesManualOrOursWhenItHasNone) {
  struct Case {
    const char* name;
    bool manualServed;
    bool serviceStopped;
    Source shown;
    const char* text;
  } cases[] = {
      {"the service's manual", true, false, Source::Service, "The service's own manual"},
      {"the service has none", false, false, Source::Local, "Kitchen torch"},
      {"the service is down", true, true, Source::Local, "Kitchen torch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceTool service;
    if (c.manualServed) service.Put("manual.html", "<html><body><h1>The service's own manual</h1></body></html>");
    ASSERT_TRUE(service.Start()) << service.Error();
    const std::string url = service.Url();
    if (c.serviceStopped) {
      service.Stop();
      ::setenv("VELTANE_SERVICE_URL", url.c_str(), 1);
    }
    auto help = OpenHelp();
    ASSERT_TRUE(WaitFor([&] { return help->Showing() != Source::Loading; }));
    EXPECT_EQ(help->Showing(), c.shown);
    EXPECT_TRUE(Has(help, c.text)) << help->htmlViewHelp()->PlainText();
    help->Close();
    if (c.serviceStopped) ::unsetenv("VELTANE_SERVICE_URL");
  }
}

TEST_F(wndLocalHelpViewerTest, AServiceThatTricklesItsManualGivesWayToOursAtTheDeadline) {
  testnet::TricklingService slow;
  const int32_t saved = CoreWhiteLabel::ServiceRequestDeadlineMilliseconds;
  CoreWhiteLabel::ServiceRequestDeadlineMilliseconds = 500;
  auto help = OpenHelp();
  EXPECT_EQ(help->Showing(), Source::Loading);
  ASSERT_TRUE(WaitFor([&] { return help->Showing() != Source::Loading; }));
  EXPECT_EQ(help->Showing(), Source::Local);
  EXPECT_TRUE(Has(help, "Kitchen torch"));
  help->Close();
  CoreWhiteLabel::ServiceRequestDeadlineMilliseconds = saved;
}

TEST_F(wndLocalHelpViewerTest, AServiceAddressThatIsNotHttpsIsRefusedAboveTheShippedManual) {
  ::setenv("VELTANE_SERVICE_URL", "http://127.0.0.1:8080", 1);
  auto help = OpenHelp();
  EXPECT_EQ(help->Showing(), Source::Local);
  EXPECT_TRUE(Has(help, "The configured service address was refused because it is not https."))
      << help->htmlViewHelp()->PlainText();
  EXPECT_TRUE(Has(help, "Kitchen torch"));
  help->Close();
  ::unsetenv("VELTANE_SERVICE_URL");
  // With none configured the manual shows without a word about it.
  help = OpenHelp();
  EXPECT_FALSE(Has(help, "refused"));
  help->Close();
}

// Help asked for again while a help window is open brings that window
// forward; there is never a second one. Once it is closed, a new one opens.
TEST_F(wndLocalHelpViewerTest, AskedAgainTheOpenHelpWindowComesForward) {
  const bool activation = fw::Window::ActivationByFramework();
  fw::Window::SetActivationByFramework(true);
  auto helpWindows = [] {
    std::vector<fw::Ref<wndLocalHelpViewer>> open;
    for (int i = 0; i < fw::Window::WindowCount(); ++i)
      if (auto help = fw::Window::WindowAt(i).As<wndLocalHelpViewer>(); help && !help->IsClosed())
        open.push_back(help);
    return open;
  };
  UtilityWindows::ShowLocalHelpViewer();
  ASSERT_EQ(helpWindows().size(), 1u);
  const fw::Ref<wndLocalHelpViewer> help = helpWindows().front();
  // Another window of the program in front of it.
  auto other = fw::New<WindowTVX>();
  other->SetSize(200, 100);
  other->Show("", false);
  ASSERT_TRUE(WaitFor([&] { return fw::Window::WindowAt(0) == other.As<fw::Window>(); }));

  UtilityWindows::ShowLocalHelpViewer();
  EXPECT_EQ(helpWindows().size(), 1u) << "a second help window opened";
  EXPECT_TRUE(WaitFor([&] { return fw::Window::WindowAt(0) == help.As<fw::Window>(); }))
      << "the help window did not come forward";
  EXPECT_TRUE(help->Visible());
  // Out of sight in the task bar counts as behind.
  help->Minimize();
  ASSERT_TRUE(WaitFor([&] { return help->IsMinimized(); }));
  UtilityWindows::ShowLocalHelpViewer();
  EXPECT_TRUE(WaitFor([&] { return !help->IsMinimized(); })) << "the minimised help window stayed minimised";
  EXPECT_EQ(helpWindows().size(), 1u);

  help->Close();
  UtilityWindows::ShowLocalHelpViewer();
  ASSERT_EQ(helpWindows().size(), 1u);
  EXPECT_NE(helpWindows().front(), help);
  helpWindows().front()->Close();
  other->Close();
  fw::Window::SetActivationByFramework(activation);
}

// The page has the keyboard from the start: Select All is on, Copy only
// once something is selected, and nothing that would edit the page.
TEST_F(wndLocalHelpViewerTest, TheEditItemsActOnThePageWhenTheyCan) {
  // The clipboard is the display's: a test beside it must not fill it.
  if (testing_x::RanOnDisplayOfItsOwn()) return;
  auto bar = fw::New<fw::MenuBar>();
  auto edit = fw::New<fw::MenuItem>("Edit");
  edit->SetName("EditMenu");
  bar->AddMenu(edit);
  for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) {
    auto item = fw::New<fw::MenuItem>(name);
    item->SetName(name);
    edit->AddMenu(item);
  }
  fw::MenuBar::SetCurrent(bar);
  fw::Clipboard::SetText("typed elsewhere");
  auto help = OpenHelp();
  auto enabled = [&](const char* name) {
    fw::MenuCommands::EnableMenuItems(help.get());
    return bar->Lookup(name)->Enabled();
  };
  EXPECT_TRUE(enabled("EditSelectAll"));
  EXPECT_FALSE(enabled("EditCopy")) << "nothing selected yet";
  for (const char* name : {"EditUndo", "EditCut", "EditPaste", "EditClear"}) EXPECT_FALSE(enabled(name)) << name;

  ASSERT_TRUE(fw::MenuCommands::Dispatch(bar->Lookup("EditSelectAll"), help.get()));
  EXPECT_TRUE(enabled("EditCopy"));
  EXPECT_FALSE(enabled("EditSelectAll")) << "all is selected";
  EXPECT_FALSE(enabled("EditCut")) << "the page cannot be edited";
  ASSERT_TRUE(fw::MenuCommands::Dispatch(bar->Lookup("EditCopy"), help.get()));
  EXPECT_NE(fw::Clipboard::Text().find("Hand slap"), std::string::npos);
  help->Close();
  fw::MenuBar::SetCurrent(nullptr);
}

}  // namespace
