// The Updates pane and the status walk that reaches it: its first opening,
// its busy and idle states, the centred button, and reports that find every
// pane of every library window however deeply it is placed.

#include "windows/SoftwareUpdateStatus.h"
#include "windows/ccSoftwareUpdate.h"

#include "core/CorePreferences.h"
#include "core/CoreWhiteLabel.h"
#include "core/ExtensionDate.h"
#include "ui/ContainerTVX.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

namespace {

using updatetest::UpdateFixture;

class PaneHost : public WindowTVX {
 public:
  fw::Ref<ccSoftwareUpdate> Add(const std::string& name) {
    auto pane = fw::New<ccSoftwareUpdate>();
    pane->SetName(name);
    AddControl(pane);
    pane->RaiseOpen();
    return pane;
  }
};

class ccSoftwareUpdateTest : public UpdateFixture {};

TEST_F(ccSoftwareUpdateTest, FirstOpeningShowsTheDefaultsAndWritesNothing) {
  auto host = fw::New<PaneHost>();
  auto pane = host->Add("pane");
  EXPECT_EQ(pane->Height(), 215);
  EXPECT_EQ(pane->lblSoftwareUpdateBigStatus()->Value(), "Not checked.");
  EXPECT_EQ(pane->lblSoftwareUpdateSmallStatus()->Value(), "Last Checked: Never");
  EXPECT_TRUE(pane->chkSUCheckAtStartup()->Value());
  EXPECT_EQ(pane->lblDescription()->Value(),
            "Software Update checks for new and updated versions of Veltane by requesting information from our "
            "website.");
  EXPECT_TRUE(pane->lblSoftwareUpdateSmallStatus()->Visible());
  EXPECT_FALSE(pane->progUpdates()->Visible());
  // Had opening stored the box, the changed default would not show through.
  CorePreferences::SetPrefsDefaultValue("CheckUpdatesAtStartup", false);
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup"));

  // A click stores it.
  CorePreferences::SetPrefsDefaultValue("CheckUpdatesAtStartup", true);
  pane->chkSUCheckAtStartup()->Click();
  EXPECT_FALSE(pane->chkSUCheckAtStartup()->Value());
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup"));
}

TEST_F(ccSoftwareUpdateTest, BusyAndIdleReports) {
  const auto when = fw::New<fw::DateTime>(2026, 3, 4, 15, 6, 7);
  CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg", "No new software updates were available.");
  auto host = fw::New<PaneHost>();
  auto pane = host->Add("pane");

  pane->UpdateFromStatus(0, 0, true, "Checking...");
  EXPECT_TRUE(pane->progUpdates()->Visible());
  EXPECT_EQ(pane->progUpdates()->Maximum(), 0);
  EXPECT_FALSE(pane->lblSoftwareUpdateSmallStatus()->Visible());
  EXPECT_FALSE(pane->btnUpdateCheck()->Enabled());
  EXPECT_EQ(pane->lblSoftwareUpdateBigStatus()->Value(), "Checking...");
  EXPECT_EQ(pane->lblSoftwareUpdateSmallStatus()->Value(), "Last Checked: Never");
  pane->UpdateFromStatus(25, 100, true, "Checking...");
  EXPECT_EQ(pane->progUpdates()->Value(), 25);

  // Idle shows what is stored, whatever the report says; with no date it
  // says "Never", not the time of the report.
  pane->UpdateFromStatus(7, 9, false, "ignored");
  EXPECT_FALSE(pane->progUpdates()->Visible());
  EXPECT_TRUE(pane->lblSoftwareUpdateSmallStatus()->Visible());
  EXPECT_TRUE(pane->btnUpdateCheck()->Enabled());
  EXPECT_EQ(pane->lblSoftwareUpdateBigStatus()->Value(), "No new software updates were available.");
  EXPECT_EQ(pane->lblSoftwareUpdateSmallStatus()->Value(), "Last Checked: Never");
  EXPECT_EQ(pane->progUpdates()->Maximum(), 100);

  CorePreferences::SetPrefsValue("SoftwareUpdateLastCheck", when);
  pane->UpdateFromStatus(0, 0, false, "");
  EXPECT_EQ(pane->lblSoftwareUpdateSmallStatus()->Value(), "Last Checked: " + ExtensionDate::NiceDateTVX(*when, true, true));
  auto second = host->Add("second");
  EXPECT_EQ(second->lblSoftwareUpdateSmallStatus()->Value(), pane->lblSoftwareUpdateSmallStatus()->Value());
}

// An outcome told in words is read whole: it wraps within the pane's
// width, and what stands below it (the date, or the bar of a check under
// way) moves down, all within the pane.
TEST_F(ccSoftwareUpdateTest, ALongOutcomeWrapsAndTheLinesBelowMakeWay) {
  auto host = fw::New<PaneHost>();
  auto pane = host->Add("pane");
  const auto status = pane->lblSoftwareUpdateBigStatus();
  const std::string cases[] = {
      "No new software updates were available.",
      "Error: The update service did not answer in time. Try again later.",
      "Error: The server refused the connection or it broke off before the reply was complete (code 102).",
      "Error: The server's certificate was refused, so no secure connection was made (code 109).",
      std::string("Error: ") + std::string(30, 'x') + " and a good many more words that run on and on, over "
                               "three lines of the pane at the least, and then a few words more (code 999).",
  };
  for (const std::string& message : cases) {
    SCOPED_TRACE(message);
    CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg", message);
    for (const bool busy : {false, true}) {
      SCOPED_TRACE(busy ? "busy" : "idle");
      pane->UpdateFromStatus(0, 0, busy, message);
      EXPECT_EQ(status->Value(), message);
      EXPECT_TRUE(status->Multiline());
      EXPECT_LE(status->WrappedTextHeight(status->Width()), status->Height() + 0.5) << "the outcome is cut";
      EXPECT_LE(status->Left() + status->Width(), pane->Width());
      const fw::Ref<fw::Control> below = busy ? pane->progUpdates().As<fw::Control>()
                                              : pane->lblSoftwareUpdateSmallStatus().As<fw::Control>();
      EXPECT_TRUE(below->Visible());
      EXPECT_GE(below->Top(), status->Top() + status->Height()) << "the outcome runs into the line below";
      EXPECT_LE(below->Top() + below->Height(), pane->Height()) << "below the pane's edge";
    }
  }
  // An outcome of any length (a feed names the version it offers) is cut
  // at some four lines: the pane stays of a size a window can hold.
  std::string version;
  for (int i = 0; i < 600; ++i) version += "9.9 ";
  CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg", "An update to version " + version + "is available.");
  pane->UpdateFromStatus(0, 0, false, "");
  EXPECT_EQ(status->Height(), 4 * 17);
  EXPECT_LE(pane->Height(), 156 + 4 * 17 + 5 + 20 + 6);
  // A one-line outcome leaves the pane as it was laid out.
  CorePreferences::SetPrefsValue("SoftwareUpdateLastMsg", "Not checked.");
  pane->UpdateFromStatus(0, 0, false, "");
  EXPECT_EQ(status->Height(), 17);
  EXPECT_EQ(pane->lblSoftwareUpdateSmallStatus()->Top(), 178);
  EXPECT_EQ(pane->Height(), 215);
}

TEST_F(ccSoftwareUpdateTest, CheckNowStaysCentred) {
  auto host = fw::New<PaneHost>();
  auto pane = host->Add("pane");
  EXPECT_EQ(pane->btnUpdateCheck()->Left(), 185);
  struct Case {
    int width, left;
  } cases[] = {{481, 185}, {300, 95}, {101, -4}, {640, 265}};
  for (const Case& c : cases) {
    pane->SetWidth(c.width);
    fw::Application::DoEvents(0);
    EXPECT_EQ(pane->btnUpdateCheck()->Left(), c.left) << c.width;
    EXPECT_EQ(pane->btnUpdateCheck()->Top(), 104);
  }
}

TEST_F(ccSoftwareUpdateTest, ReportsReachEveryPaneOfEveryLibraryWindow) {
  SoftwareUpdateStatus::Register();
  auto first = fw::New<PaneHost>();
  auto direct = first->Add("ccSoftwareUpdate1");
  // Two levels of containers deep in a second window.
  auto second = fw::New<PaneHost>();
  auto outer = fw::New<ContainerTVX>();
  second->AddControl(outer);
  auto inner = fw::New<ContainerTVX>();
  outer->AddControl(inner);
  auto nested = fw::New<ccSoftwareUpdate>();
  inner->AddControl(nested);
  nested->RaiseOpen();
  // A window of another class is not looked into.
  auto plain = fw::New<fw::Window>();
  auto foreign = fw::New<ccSoftwareUpdate>();
  plain->AddControl(foreign);
  foreign->RaiseOpen();

  CoreWhiteLabel::SoftwareUpdateProgress(40, 100, true, "Checking...");
  for (auto& pane : {direct, nested}) {
    EXPECT_TRUE(pane->progUpdates()->Visible());
    EXPECT_EQ(pane->progUpdates()->Value(), 40);
    EXPECT_EQ(pane->lblSoftwareUpdateBigStatus()->Value(), "Checking...");
  }
  EXPECT_FALSE(foreign->progUpdates()->Visible());
  CoreWhiteLabel::SoftwareUpdateProgress(0, 0, false, "");
  EXPECT_FALSE(direct->progUpdates()->Visible());
  EXPECT_FALSE(nested->progUpdates()->Visible());

  // The preferences window's pane follows the switch changed elsewhere, and
  // its handler stores it.
  CoreWhiteLabel::SoftwareUpdateRefreshAutoCheckGUI(false);
  EXPECT_FALSE(direct->chkSUCheckAtStartup()->Value());
  EXPECT_TRUE(nested->chkSUCheckAtStartup()->Value());
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("CheckUpdatesAtStartup"));
  plain->Close();
}

}  // namespace
