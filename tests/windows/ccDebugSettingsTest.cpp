// The Debug pane: its tabs and texts, opening without storing, each box's
// key, the proxy switch and its fields, which addresses and ports are
// stored, how a stored port reads back, and the proxy reaching the next
// request of any socket, switched off as well.

#include "PreferencesTestSupport.h"

#include "windows/ccDebugSettings.h"

#include "core/HTTPSocketTVX.h"
#include "framework/net/HTTPSecureSocket.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using preferencestest::PreferencesFixture;
using preferencestest::Stored;

// The host window owns one pane and adds it on construction but leaves it unopened. Each test
// calls RaiseOpen itself, so it can look at the pane before opening or put preferences in the
// store first.
class PaneHost : public WindowTVX {
 public:
  fw::Ref<ccDebugSettings> pane = fw::New<ccDebugSettings>();
  PaneHost() {
    pane->SetName("ccDebugSettings1");
    AddControl(pane);
  }
};

class ccDebugSettingsTest : public PreferencesFixture {
 protected:
  // Must stay declared above pane: members are initialised in declaration order, and the reference
  // below is bound through host.
  fw::Ref<PaneHost> host = fw::New<PaneHost>();
  ccDebugSettings& pane = *host->pane;
};

struct DebugBox {
  // A pointer to the pane's accessor, called as (pane.*row.box)(), so one loop can run the same
  // checks on each box.
  fw::Ref<CheckboxTVX> (ccDebugSettings::*box)() const;
  const char* key;
  // What the box shows after opening while its key is not stored. The first click then stores the
  // opposite: EnableLiveSearch shows true and stores false.
  bool absentShows;
  // Zero-based page, in the order of the tab definition: 0 is General, 4 is Web.
  int tab;
};

const DebugBox kDebugBoxes[] = {
    {&ccDebugSettings::chkEnableLiveSearch, "EnableLiveSearch", true, 0},
    {&ccDebugSettings::chkResolveFileLocationsExtensively, "ResolveFileLocationsExtensively", false, 0},
    {&ccDebugSettings::chkAppStoreRateDontAskAgain, "AppStoreRateDontAskAgain", false, 1},
    {&ccDebugSettings::chkAppStoreRateHasRated, "HasRated", false, 1},
    {&ccDebugSettings::chkShowUnsupportedWarning, "ShowUnsupportedWarning", true, 2},
    {&ccDebugSettings::chkShowDebugMenu, "ShowDebugMenu", false, 3},
    {&ccDebugSettings::chkWebNoticesCheckDisabled, "WebNoticesCheckDisabled", false, 4},
    {&ccDebugSettings::chkEnableProxy, "ProxyEnabled", false, 4},
};

TEST_F(ccDebugSettingsTest, TabsAndTextsNameNoStoreOrOtherPlatform) {
  auto tabs = pane.tabAdvanced();
  EXPECT_EQ(tabs->TabDefinition(), "General\rRating\rErrors\rDebugging\rWeb");
  EXPECT_EQ(tabs->Value(), 0);
  std::vector<std::string> texts;
  for (const DebugBox& row : kDebugBoxes) {
    EXPECT_EQ(tabs->PageOf((pane.*row.box)()), row.tab) << row.key;
    texts.push_back((pane.*row.box)()->Caption());
  }
  for (int index : {0, 1, 3, 5, 6, 12, 13, 14}) {
    ASSERT_TRUE(pane.lblSmallInfo(index)) << index;
    texts.push_back(pane.lblSmallInfo(index)->Value());
  }
  EXPECT_FALSE(pane.lblSmallInfo(2));
  EXPECT_EQ(pane.lblBigInfo(2)->Value(), "Address:");
  EXPECT_EQ(pane.lblBigInfo(3)->Value(), "Port:");
  // Index 3 is used by both label sets, so this makes sure the two accessors don't return the same
  // control.
  EXPECT_NE(pane.lblSmallInfo(3).get(), pane.lblBigInfo(3).get());
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find("App Store"), std::string::npos) << text;
    EXPECT_EQ(text.find("Mac"), std::string::npos) << text;
  }
  // The help line under Live search explains Live search.
  EXPECT_NE(pane.lblSmallInfo(0)->Value().find("search"), std::string::npos);

  // Picking a tab shows its controls only.
  tabs->SetValue(4);
  EXPECT_TRUE(pane.chkEnableProxy()->OnShownPage());
  EXPECT_FALSE(pane.chkEnableLiveSearch()->OnShownPage());
}

TEST_F(ccDebugSettingsTest, OpeningShowsTheStoreAndStoresNothing) {
  EXPECT_EQ(pane.Height(), 441);
  // Before opening, even the boxes whose absentShows is true are unticked, so the values checked
  // after RaiseOpen come from loading.
  for (const DebugBox& row : kDebugBoxes) EXPECT_FALSE((pane.*row.box)()->Value()) << row.key;
  pane.RaiseOpen();
  EXPECT_EQ(pane.Height(), 441);
  for (const DebugBox& row : kDebugBoxes) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ((pane.*row.box)()->Value(), row.absentShows);
    // Showing a default must not count as a change by the user, so the key has to stay absent.
    EXPECT_FALSE(Stored(row.key));
  }
  EXPECT_FALSE(pane.txtProxyAddress()->Enabled());
  EXPECT_FALSE(pane.txtProxyPort()->Enabled());
  EXPECT_EQ(pane.txtProxyAddress()->Value(), "");
  EXPECT_EQ(pane.txtProxyPort()->Value(), "80");
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("ProxyAddress"), "");
  // The flag holds back storing while values are being loaded. If it stayed true after opening,
  // the clicks below would store nothing.
  EXPECT_FALSE(pane.assigning_values);

  // Each click stores its box's key at once; the proxy box also switches
  // its fields.
  for (const DebugBox& row : kDebugBoxes) {
    SCOPED_TRACE(row.key);
    (pane.*row.box)()->Click();
    EXPECT_TRUE(Stored(row.key));
    EXPECT_EQ(CorePreferences::GetPrefsBoolValue(row.key), !row.absentShows);
  }
  // The proxy box is among the rows just clicked and went from off to on, so its two fields are
  // now enabled.
  EXPECT_TRUE(pane.txtProxyAddress()->Enabled());
  EXPECT_TRUE(pane.txtProxyPort()->Enabled());
}

TEST_F(ccDebugSettingsTest, TheProxyBoxSwitchesItsFieldsAlsoWhileLoading) {
  CorePreferences::SetPrefsValue("ProxyEnabled", true, false);
  CorePreferences::SetPrefsValue("ProxyAddress", "proxy.example");
  CorePreferences::SetPrefsValue("ProxyPort", "3128");
  pane.RaiseOpen();
  EXPECT_TRUE(pane.txtProxyAddress()->Enabled());
  EXPECT_EQ(pane.txtProxyAddress()->Value(), "proxy.example");
  EXPECT_EQ(pane.txtProxyPort()->Value(), "3128") << "a port stored as numeric text reads back as that number";

  // Raised before the load to stand for a caller that is already assigning. LoadSettings has to
  // put back the value it found, or storing would resume too early for that caller.
  pane.assigning_values = true;
  pane.LoadSettings();
  EXPECT_TRUE(pane.assigning_values) << "restored, not cleared";
  // With the flag up, the change still disables the fields but leaves the stored key at true.
  pane.chkEnableProxy()->SetValue(false);
  EXPECT_FALSE(pane.txtProxyPort()->Enabled());
  EXPECT_TRUE(CorePreferences::GetPrefsBoolValue("ProxyEnabled")) << "nothing stored while assigning";
  pane.assigning_values = false;
  // The box is already false from the step above, so this stores only because setting an unchanged
  // value still runs the handler.
  pane.chkEnableProxy()->SetValue(false);
  EXPECT_TRUE(Stored("ProxyEnabled"));
  EXPECT_FALSE(CorePreferences::GetPrefsBoolValue("ProxyEnabled"));
}

TEST_F(ccDebugSettingsTest, OnlyUsablePortsAreStoredAsNumbers) {
  pane.RaiseOpen();
  pane.chkEnableProxy()->Click();
  struct Row {
    const char* typed;
    // The port expected in the store after this row. Rows build on each other, so their order
    // matters: "0" expects 8080 only because "8080" came before it.
    double stored;
  };
  // A refused text leaves the last usable port stored.
  const Row rows[] = {{"8080", 8080}, {"0", 8080}, {"1", 1}, {"65535", 65535}, {"65536", 65535},
                      {"99999", 65535}, {"", 80},  {"00443", 443}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    pane.txtProxyPort()->SetValue(row.typed);
    EXPECT_EQ(CorePreferences::GetPrefsNumberValue("ProxyPort"), row.stored);
    // A refused port is told what is allowed beside the field.
    const std::string typed = row.typed;
    // Comparing as text works only between equal lengths, hence the size check: "8080" would sort
    // after "65535" although it is smaller. "00443" has five characters but sorts lower, so it
    // counts as accepted.
    const bool refused = typed == "0" || (typed.size() == 5 && typed > "65535");
    ASSERT_TRUE(pane.lblProxyPortRange());
    // Also checks that the label goes away again: it shows for "0" and must be hidden for "1".
    EXPECT_EQ(pane.lblProxyPortRange()->Visible(), refused);
    EXPECT_EQ(pane.lblProxyPortRange()->Value(), "Port: 1 to 65535");
  }
  // Stored as a number: its text is plain digits.
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("ProxyPort"), "443");

  // Damaged stored ports read back as the socket will take them.
  struct Back {
    const char* stored;
    const char* shown;
  };
  for (const Back& b : {Back{"2121", "2121"}, Back{"not a port", "80"}, Back{"70000", "70000"}}) {
    // Written straight to the store, past the field's own check. That is how 70000, which typing
    // would refuse, can be there to be loaded and shown unchanged.
    CorePreferences::SetPrefsValue("ProxyPort", b.stored);
    auto other = fw::New<PaneHost>();
    other->pane->RaiseOpen();
    EXPECT_EQ(other->pane->txtProxyPort()->Value(), b.shown) << b.stored;
  }
}

TEST_F(ccDebugSettingsTest, OnlyHostNamesAndAddressLiteralsAreStored) {
  pane.RaiseOpen();
  pane.chkEnableProxy()->Click();
  struct Row {
    const char* typed;
    bool usable;
  };
  // The colon cases differ by count: "proxy:8080" carries a port, which has its own field. Nine
  // groups are one more than IPv6 allows, and "::" may appear only once in an address.
  const Row rows[] = {
      {"proxy.example.com", true}, {"localhost", true},        {"10.0.0.1", true},
      {"::1", true},               {"[2001:db8::1]", true},    {"my-proxy", true},
      {"http://proxy", false},     {"proxy:8080", false},      {"proxy/path", false},
      {"user@proxy", false},       {"-proxy", false},          {"proxy..example", false},
      {"pro xy", false},           {"1:2:3:4:5:6:7:8:9", false}, {"a::b::c", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    EXPECT_EQ(HTTPSocketTVX::IsProxyAddress(row.typed), row.usable);
    // Reset for each row, so a refused text is seen to leave the old value rather than one stored
    // by an earlier row.
    CorePreferences::SetPrefsValue("ProxyAddress", "before");
    pane.txtProxyAddress()->SetValue(row.typed);
    EXPECT_EQ(CorePreferences::GetPrefsStrValue("ProxyAddress"), row.usable ? row.typed : "before");
  }
  // The last row was refused, so the key still holds "before" here. Empty text is not treated as a
  // refused address but clears the setting.
  pane.txtProxyAddress()->SetValue("");
  EXPECT_EQ(CorePreferences::GetPrefsStrValue("ProxyAddress"), "") << "an emptied field removes the key";
}

TEST_F(ccDebugSettingsTest, TheProxyReachesTheNextRequestOfEverySocketAndOffClearsIt) {
  wndPreferences::Register();
  pane.RaiseOpen();
  pane.chkEnableProxy()->Click();
  pane.txtProxyAddress()->SetValue("127.0.0.1");
  pane.txtProxyPort()->SetValue("9");

  // A socket made before the change, living on, and a plain socket alike.
  HTTPSocketTVX longLived;
  fw::HTTPSecureSocket plain;
  // The cast gives both list elements the same pointer type, which the braced list needs. The
  // checks read the socket's fields right after Get and don't depend on a reply.
  for (fw::HTTPSecureSocket* socket : {static_cast<fw::HTTPSecureSocket*>(&longLived), &plain}) {
    socket->Get("http://127.0.0.1:9/a");
    EXPECT_EQ(socket->HTTPProxyAddress, "127.0.0.1");
    EXPECT_EQ(socket->HTTPProxyPort, 9);
    socket->Close();
  }
  // Only the switch changes; the typed address and port are left alone. Both sockets still carry
  // the proxy from the first loop, so the next request has to reset it to an empty address and
  // port 0.
  pane.chkEnableProxy()->Click();
  for (fw::HTTPSecureSocket* socket : {static_cast<fw::HTTPSecureSocket*>(&longLived), &plain}) {
    socket->Get("http://127.0.0.1:9/b");
    EXPECT_EQ(socket->HTTPProxyAddress, "");
    EXPECT_EQ(socket->HTTPProxyPort, 0);
    socket->Close();
  }
  // The hook is static and shared by all sockets, so leaving it set would carry over into requests
  // made by later tests.
  fw::HTTPSecureSocket::BeforeEachRequest = nullptr;
}

}  // namespace
