// The version history: one window, reused and only brought forward while
// it is open, showing the page without running anything in it; the
// version-history command reaches it through its hook.

#include "windows/SoftwareUpdateStatus.h"
#include "windows/wndVersionHistory.h"

#include "core/ServiceHooks.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

class wndVersionHistoryTest : public updatetest::UpdateFixture {};

std::vector<fw::Ref<wndVersionHistory>> Open() {
  std::vector<fw::Ref<wndVersionHistory>> found;
  for (int i = 0; i < fw::Window::WindowCount(); ++i)
    if (auto w = fw::Window::WindowAt(i).As<wndVersionHistory>(); w && !w->IsClosed()) found.push_back(w);
  return found;
}

TEST_F(wndVersionHistoryTest, OneWindowReusedAndNothingInThePageRuns) {
  SoftwareUpdateStatus::Register();
  ASSERT_TRUE(ServiceHooks::ShowVersionHistory);
  const std::string page = std::string(std::getenv("HOME")) + "/versionhistory.html";
  std::ofstream(page) << "<html><body><h2>Veltane 1.3.1</h2><p>Fixes.</p>"
                         "<script>document.write('SCRIPT RAN')</script><img src='https://example.org/x.png'>"
                         "</body></html>";
  ServiceHooks::ShowVersionHistory("file://" + page);
  auto windows = Open();
  ASSERT_EQ(windows.size(), 1u);
  auto window = windows.front();
  EXPECT_EQ(window->Title(), "Version History");
  EXPECT_EQ(window->Type(), fw::Window::kFloating);
  EXPECT_EQ(window->Width(), 600);
  EXPECT_EQ(window->Height(), 400);
  EXPECT_FALSE(window->IncludeInWindowMenu);
  const std::string text = window->htmlMessage()->PlainText();
  EXPECT_NE(text.find("Veltane 1.3.1"), std::string::npos);
  EXPECT_EQ(text.find("SCRIPT RAN"), std::string::npos);
  EXPECT_TRUE(opened.empty());  // nothing fetched or handed on

  // Again while open: the same window, its page not reloaded.
  std::ofstream(page) << "<html><body>changed</body></html>";
  ServiceHooks::ShowVersionHistory("file://" + page);
  ASSERT_EQ(Open().size(), 1u);
  EXPECT_EQ(Open().front(), window);
  EXPECT_NE(window->htmlMessage()->PlainText().find("Veltane 1.3.1"), std::string::npos);

  window->Close();
  ServiceHooks::ShowVersionHistory("file://" + page);
  ASSERT_EQ(Open().size(), 1u);
  EXPECT_NE(Open().front(), window);
  EXPECT_EQ(Open().front()->htmlMessage()->PlainText(), "changed");
}

}  // namespace
