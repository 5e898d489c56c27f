/*
 * Builds a preferences pane of five tabs and keeps its check boxes and proxy fields in step with
 * the stored preferences. The constructor creates, places and binds the controls but reads no
 * preference; opening the pane runs LoadSettings, which copies the preferences in while
 * assigning_values is raised. After that each user change runs one handler, which writes one key.
 * Controls are looked up by name at each use, so a name given in the constructor must match the
 * one in its accessor. Labels that share a name are kept in two maps by index instead.
 */
#include "windows/ccDebugSettings.h"

#include "windows/ControlLayout_p.h"

#include "core/CorePreferences.h"
#include "core/HTTPSocketTVX.h"

#include "framework/base/Color.h"

#include <cmath>

namespace {

// The tab panel's place in the pane; the controls' places below are given
// in the pane's coordinates, as the pane is laid out.
constexpr int kTabsLeft = 20;
// Subtracted by Place together with kTabsLeft, so moving the panel means shifting the controls'
// pane coordinates by the same amount.
constexpr int kTabsTop = 6;

// The values are passed to AddControl as tab indexes, so their order must match the order of the
// titles given to SetTabDefinition in the constructor.
enum Tab { kGeneral, kAppStore, kErrors, kDebugging, kWeb };

// The choice of locks matters most in the proxy row: the address field ends at 121 + 217 = 338 and
// the port label starts at 350, so the address field takes up extra width while the port's label,
// field and range note keep to the right.
constexpr std::string_view kLeftTop = "LT";
constexpr std::string_view kStretch = "LTR";
constexpr std::string_view kTopRight = "TR";

// Puts a control on one tab, turning pane coordinates into the panel's own: a box at 32, 47 is
// laid out at 12, 41. The reference passed in is handed back so that the caller can go on setting
// the control up.
template <class C>
fw::Ref<C> Place(fw::TabPanel& tabs, fw::Ref<C> control, const std::string& name, Tab tab, int left, int top,
                 int width, int height, std::string_view locks) {
  tabs.AddControl(Laid(control, name, left - kTabsLeft, top - kTabsTop, width, height, locks), tab);
  return control;
}

// Every help line gets the same control name, so a lookup by name cannot tell them apart; the
// caller has to keep the returned reference in smallInfo_. The text may wrap, so the height passed
// in must leave room for its lines.
fw::Ref<fw::Label> HelpLine(fw::TabPanel& tabs, Tab tab, int left, int top, int width, int height,
                            const std::string& text) {
  auto label = Place(tabs, fw::New<fw::Label>(), "lblSmallInfo", tab, left, top, width, height, kStretch);
  label->SetValue(text);
  label->SetFontName("SmallSystem");
  label->SetMultiline(true);
  label->SetSelectable(false);
  return label;
}

// Serves the Web tab alone. Right alignment puts each caption against its field with the same gap:
// the address label ends at 53 + 60 = 113 before a field at 121, the port label at 350 + 33 = 383
// before one at 391, 8 apart in both cases.
fw::Ref<fw::Label> FieldLabel(fw::TabPanel& tabs, int left, int top, int width, std::string_view locks,
                              const std::string& text) {
  auto label = Place(tabs, fw::New<fw::Label>(), "lblBigInfo", kWeb, left, top, width, 17, locks);
  label->SetValue(text);
  label->SetAlignment(fw::Label::Alignments::Right);
  return label;
}

// The change handlers set one of these two colours on every run, so a corrected text turns black
// again without a separate reset.
const fw::Color kValidText = fw::Color::RGB(0, 0, 0);
const fw::Color kInvalidText = fw::Color::RGB(0xC0, 0, 0);

// The port as the field shows it: its whole part, as the sockets take it, in
// plain digits; what no field could hold (a damaged preference), nothing.
std::string PortText(double port) {
  // This test has to come first: NaN would pass both comparisons of the range check below, and
  // converting it to an integer is undefined.
  if (!std::isfinite(port)) return "";
  port = std::trunc(port);
  // Looser than the range of a port on purpose of display only: 70000 still comes back as text,
  // and txtProxyPort_TextChange then judges it. The test follows the truncation, so 8080.9 gives
  // "8080" and -0.5 gives "0".
  if (port < 0 || port > 999999) return "";
  return std::to_string(static_cast<long>(port));
}

}  // namespace

// Texts that named a store or a platform this program does not run on say
// what they mean in plain words; their keys are unchanged.
std::string ccDebugSettings::kGUI_LiveSearch(const std::string&) { return "Live search"; }
std::string ccDebugSettings::kGUI_LiveSearchHelp(const std::string&) {
  return "When searching a list will search live instead of waiting for the enter key to be pressed.";
}
std::string ccDebugSettings::kGUI_ResolveFileLocationsExtensively(const std::string&) {
  return "Resolve file locations extensively";
}
std::string ccDebugSettings::kGUI_ResolveFileLocationsExtensivelyHelp(const std::string&) {
  return "Will go above and beyond the call of duty when trying to locate files. Will mount disks, connect to "
         "servers, etc. to try and find them.";
}
std::string ccDebugSettings::kGUI_DoNotAskRateAgain(const std::string&) { return "Do not ask to rate product again"; }
std::string ccDebugSettings::kGUI_DoNotAskRateAgainHelp(const std::string&) {
  return "Will no longer ask the user to rate the product after a period of time passes.";
}
std::string ccDebugSettings::kGUI_UserHasRatedAppStore(const std::string&) {
  return "User has rated this product";
}
std::string ccDebugSettings::kGUI_UserHasRatedAppStoreHelp(const std::string&) {
  return "If the user has clicked the button to rate this product. Enabling this feature will prevent the prompt "
         "from being shown again.";
}
std::string ccDebugSettings::kGUI_AlertUnsupported(const std::string&) {
  return "Alert if being run on an unsupported system";
}
std::string ccDebugSettings::kGUI_AlertUnsupportedHelp(const std::string&) {
  return "Will display a warning if the application is being run on an operating system which is not offically "
         "supported.";
}
std::string ccDebugSettings::kGUI_DebuggingMode(const std::string&) { return "Debugging mode"; }
std::string ccDebugSettings::kGUI_DebuggingModeHelp(const std::string&) {
  return "May require a restart. Will show more errors and log more detail to the system console and show this "
         "panel in Preferences. Additionally, a Debug menu might be shown.";
}
std::string ccDebugSettings::kGUI_EnableProxies(const std::string&) { return "Enable proxy support for HTTP Sockets"; }
std::string ccDebugSettings::kGUI_Address(const std::string&) { return "Address:"; }
std::string ccDebugSettings::kGUI_Port(const std::string&) { return "Port:"; }
// This and the four functions after it give the tab titles. The constructor joins them with a
// carriage return, so a title must not contain that character.
std::string ccDebugSettings::kGUI_General(const std::string&) { return "General"; }
std::string ccDebugSettings::kGUI_AppStore(const std::string&) { return "Rating"; }
std::string ccDebugSettings::kGUI_Errors(const std::string&) { return "Errors"; }
std::string ccDebugSettings::kGUI_Debugging(const std::string&) { return "Debugging"; }
std::string ccDebugSettings::kGUI_Web(const std::string&) { return "Web"; }

// Builds the whole pane in one pass. Nothing here depends on stored values; the controls get them
// in LoadSettings once the pane opens.
ccDebugSettings::ccDebugSettings() {
  SetBounds(32, 32, 481, 441);
  LockLeft = LockTop = LockRight = LockBottom = false;

  auto tabs = fw::New<fw::TabPanel>();
  tabs->SetName("tabAdvanced");
  tabs->SetBounds(kTabsLeft, kTabsTop, 441, 415);
  tabs->LockLeft = tabs->LockTop = tabs->LockRight = true;
  tabs->LockBottom = false;
  // The carriage return separates the titles, and a title's position becomes its tab's index,
  // which Tab mirrors.
  tabs->SetTabDefinition(kGUI_General() + '\r' + kGUI_AppStore() + '\r' + kGUI_Errors() + '\r' + kGUI_Debugging() +
                         '\r' + kGUI_Web());
  AddControl(tabs);
  fw::TabPanel& t = *tabs;

  // Each box is bound only once its place and state are set: building the
  // pane runs no handler.
  auto box = [&](const char* name, Tab tab, int top, int width, const std::string& caption, void (ccDebugSettings::*
                                                                                               handler)()) {
    auto check = Place(t, fw::New<CheckboxTVX>(), name, tab, 32, top, width, 20, kLeftTop);
    check->SetCaption(caption);
    // The lambda copies the member pointer, so each box keeps its own handler after the
    // constructor has returned. The helper itself captures locals by reference and must not
    // outlive the constructor.
    check->Events.Action = [this, handler] { (this->*handler)(); };
  };

  box("chkEnableLiveSearch", kGeneral, 47, 417, kGUI_LiveSearch(), &ccDebugSettings::chkEnableLiveSearch_Action);
  // The indexes are fixed keys for lblSmallInfo, not positions, and they have gaps; renumbering
  // them would change what that accessor returns. A help line sits 24 below the top of its box: 47
  // + 24 = 71 here, 103 + 24 = 127 for a second box.
  smallInfo_[0] = HelpLine(t, kGeneral, 52, 71, 397, 28, kGUI_LiveSearchHelp());
  box("chkAppStoreRateDontAskAgain", kAppStore, 47, 417, kGUI_DoNotAskRateAgain(),
      &ccDebugSettings::chkAppStoreRateDontAskAgain_Action);
  box("chkAppStoreRateHasRated", kAppStore, 103, 417, kGUI_UserHasRatedAppStore(),
      &ccDebugSettings::chkAppStoreRateHasRated_Action);
  smallInfo_[1] = HelpLine(t, kGeneral, 52, 127, 397, 28, kGUI_ResolveFileLocationsExtensivelyHelp());
  box("chkResolveFileLocationsExtensively", kGeneral, 103, 417, kGUI_ResolveFileLocationsExtensively(),
      &ccDebugSettings::chkResolveFileLocationsExtensively_Action);
  box("chkShowUnsupportedWarning", kErrors, 47, 416, kGUI_AlertUnsupported(),
      &ccDebugSettings::chkShowUnsupportedWarning_Action);
  smallInfo_[12] = HelpLine(t, kErrors, 52, 71, 396, 28, kGUI_AlertUnsupportedHelp());
  smallInfo_[5] = HelpLine(t, kAppStore, 52, 71, 397, 28, kGUI_DoNotAskRateAgainHelp());
  smallInfo_[6] = HelpLine(t, kAppStore, 52, 127, 397, 28, kGUI_UserHasRatedAppStoreHelp());
  box("chkShowDebugMenu", kDebugging, 47, 417, kGUI_DebuggingMode(), &ccDebugSettings::chkShowDebugMenu_Action);
  // This text is longer than the other help texts, hence a height of 42 instead of 28.
  smallInfo_[13] = HelpLine(t, kDebugging, 52, 71, 397, 42, kGUI_DebuggingModeHelp());
  smallInfo_[3] = HelpLine(t, kWeb, 53, 71, 396, 28,
                           "Prevents pinging our web server for important announcements that are displayed to the "
                           "user.");
  box("chkWebNoticesCheckDisabled", kWeb, 47, 417, "Disable checking for web notices",
      &ccDebugSettings::chkWebNoticesCheckDisabled_Action);
  box("chkEnableProxy", kWeb, 103, 417, kGUI_EnableProxies(), &ccDebugSettings::chkEnableProxy_Action);
  bigInfo_[2] = FieldLabel(t, 53, 170, 60, kLeftTop, kGUI_Address());

  auto address = Place(t, fw::New<TextFieldUndo>(), "txtProxyAddress", kWeb, 121, 167, 217, 22, kStretch);
  // Matches a proxy box that is not ticked; chkEnableProxy_Action switches both proxy fields
  // together.
  address->SetEnabled(false);
  address->Events.TextChange = [this] { txtProxyAddress_TextChange(); };

  bigInfo_[3] = FieldLabel(t, 350, 170, 33, kTopRight, kGUI_Port());

  auto port = Place(t, fw::New<TextFieldUndo>(), "txtProxyPort", kWeb, 391, 167, 58, 22, kTopRight);
  port->SetEnabled(false);
  // A port is at most 65535: five digits.
  port->SetDigitsOnly(true);
  port->SetMaximumLength(5);
  port->Events.TextChange = [this] { txtProxyPort_TextChange(); };
  // What a port may be, beside the field while its text is refused: the
  // red text alone does not say what is wrong.
  auto range = Place(t, fw::New<fw::Label>(), "lblProxyPortRange", kWeb, 300, 193, 149, 17, kTopRight);
  range->SetValue("Port: 1 to 65535");
  range->SetFontName("SmallSystem");
  range->SetAlignment(fw::Label::Alignments::Right);
  range->SetTextColor(kInvalidText);
  range->SetSelectable(false);
  // Hidden at first because an empty port field counts as usable. From then on
  // txtProxyPort_TextChange alone shows or hides it.
  range->SetVisible(false);

  smallInfo_[14] = HelpLine(t, kWeb, 53, 127, 396, 28,
                            "Used when checking for web notices, software updates, reporting bugs, and virtually "
                            "any other time this product needs to connect to the web.");

  // Reading the preferences waits for this event, so that no load happens before every control
  // exists.
  Events.Open = [this] { Event_Open(); };
}

ccDebugSettings::~ccDebugSettings() = default;

// Searches the tab panel rather than the pane, since Place adds the controls there. Without a
// panel the result is an empty reference. The handlers use the result unchecked, so renaming a
// control means changing its accessor too.
template <class C>
fw::Ref<C> ccDebugSettings::Find(const char* name) const {
  auto tabs = tabAdvanced();
  return tabs ? tabs->ControlByName(name).As<C>() : fw::Ref<C>();
}

fw::Ref<fw::TabPanel> ccDebugSettings::tabAdvanced() const { return ControlByName("tabAdvanced").As<fw::TabPanel>(); }
fw::Ref<CheckboxTVX> ccDebugSettings::chkEnableLiveSearch() const { return Find<CheckboxTVX>("chkEnableLiveSearch"); }
// Reads the map because the help lines share one name. Using find keeps an unknown index from
// adding an entry or throwing.
fw::Ref<fw::Label> ccDebugSettings::lblSmallInfo(int index) const {
  auto it = smallInfo_.find(index);
  return it == smallInfo_.end() ? fw::Ref<fw::Label>() : it->second;
}
fw::Ref<CheckboxTVX> ccDebugSettings::chkAppStoreRateDontAskAgain() const {
  return Find<CheckboxTVX>("chkAppStoreRateDontAskAgain");
}
fw::Ref<CheckboxTVX> ccDebugSettings::chkAppStoreRateHasRated() const {
  return Find<CheckboxTVX>("chkAppStoreRateHasRated");
}
fw::Ref<CheckboxTVX> ccDebugSettings::chkResolveFileLocationsExtensively() const {
  return Find<CheckboxTVX>("chkResolveFileLocationsExtensively");
}
fw::Ref<CheckboxTVX> ccDebugSettings::chkShowUnsupportedWarning() const {
  return Find<CheckboxTVX>("chkShowUnsupportedWarning");
}
fw::Ref<CheckboxTVX> ccDebugSettings::chkShowDebugMenu() const { return Find<CheckboxTVX>("chkShowDebugMenu"); }
fw::Ref<CheckboxTVX> ccDebugSettings::chkWebNoticesCheckDisabled() const {
  return Find<CheckboxTVX>("chkWebNoticesCheckDisabled");
}
fw::Ref<CheckboxTVX> ccDebugSettings::chkEnableProxy() const { return Find<CheckboxTVX>("chkEnableProxy"); }
// Works as lblSmallInfo does, for the two captions of the proxy row.
fw::Ref<fw::Label> ccDebugSettings::lblBigInfo(int index) const {
  auto it = bigInfo_.find(index);
  return it == bigInfo_.end() ? fw::Ref<fw::Label>() : it->second;
}
fw::Ref<TextFieldUndo> ccDebugSettings::txtProxyAddress() const { return Find<TextFieldUndo>("txtProxyAddress"); }
fw::Ref<TextFieldUndo> ccDebugSettings::txtProxyPort() const { return Find<TextFieldUndo>("txtProxyPort"); }
fw::Ref<fw::Label> ccDebugSettings::lblProxyPortRange() const { return Find<fw::Label>("lblProxyPortRange"); }

void ccDebugSettings::Event_Open() {
  SetHeight(441);
  LoadSettings();
}

// Copies every preference into its control. The handlers may run during this and still update
// colours and enabled states, but the raised flag stops them from writing. The flag's earlier
// value is put back at the end, so a caller that had raised it already keeps it raised.
void ccDebugSettings::LoadSettings() {
  const bool saved = assigning_values;
  assigning_values = true;
  auto load = [](const fw::Ref<CheckboxTVX>& box, const char* key) {
    box->SetValue(CorePreferences::GetPrefsBoolValue(key, "", false));
  };
  // Each key must be the one the box's handler passes to StoreBool; a differing pair would save a
  // setting that is never loaded again.
  load(chkEnableLiveSearch(), "EnableLiveSearch");
  load(chkResolveFileLocationsExtensively(), "ResolveFileLocationsExtensively");
  load(chkWebNoticesCheckDisabled(), "WebNoticesCheckDisabled");
  load(chkAppStoreRateDontAskAgain(), "AppStoreRateDontAskAgain");
  load(chkAppStoreRateHasRated(), "HasRated");
  load(chkShowUnsupportedWarning(), "ShowUnsupportedWarning");
  load(chkShowDebugMenu(), "ShowDebugMenu");
  load(chkEnableProxy(), "ProxyEnabled");
  txtProxyAddress()->SetValue(CorePreferences::GetPrefsStrValue("ProxyAddress", false));
  // The preference is read as a number and shown as plain digits, so 8080.0 appears as "8080"; a
  // value PortText cannot show leaves the field empty.
  txtProxyPort()->SetValue(PortText(CorePreferences::GetPrefsNumberValue("ProxyPort", "")));
  // The colours follow the loaded texts even where no change was raised.
  txtProxyAddress_TextChange();
  txtProxyPort_TextChange();
  // Lowered only after both text handlers have run; any earlier and they would write the values
  // just loaded back to the preferences.
  assigning_values = saved;
}

// The common end of the check box handlers: it reads the box at the moment of the call and writes
// that one key, unless the pane is being filled.
void ccDebugSettings::StoreBool(const char* key, const fw::Ref<CheckboxTVX>& box) {
  if (assigning_values) return;
  CorePreferences::SetPrefsValue(key, box->Value(), false);
}

void ccDebugSettings::chkEnableLiveSearch_Action() { StoreBool("EnableLiveSearch", chkEnableLiveSearch()); }
void ccDebugSettings::chkAppStoreRateDontAskAgain_Action() {
  StoreBool("AppStoreRateDontAskAgain", chkAppStoreRateDontAskAgain());
}
// The key is shorter than the control's name, here as in LoadSettings; the two places have to
// agree.
void ccDebugSettings::chkAppStoreRateHasRated_Action() { StoreBool("HasRated", chkAppStoreRateHasRated()); }
void ccDebugSettings::chkResolveFileLocationsExtensively_Action() {
  StoreBool("ResolveFileLocationsExtensively", chkResolveFileLocationsExtensively());
}
void ccDebugSettings::chkShowUnsupportedWarning_Action() {
  StoreBool("ShowUnsupportedWarning", chkShowUnsupportedWarning());
}
void ccDebugSettings::chkShowDebugMenu_Action() { StoreBool("ShowDebugMenu", chkShowDebugMenu()); }
void ccDebugSettings::chkWebNoticesCheckDisabled_Action() {
  StoreBool("WebNoticesCheckDisabled", chkWebNoticesCheckDisabled());
}

// Enables or disables the proxy fields first and stores second. Only the storing depends on
// assigning_values, so loading a preference can still switch the fields.
void ccDebugSettings::chkEnableProxy_Action() {
  const bool on = chkEnableProxy()->Value();
  // The fields follow the box also while the pane fills itself.
  txtProxyAddress()->SetEnabled(on);
  txtProxyPort()->SetEnabled(on);
  // Only the switch is written. Turning the proxy off leaves the address and port in their fields
  // and in the preferences, ready for when it is turned on again.
  StoreBool("ProxyEnabled", chkEnableProxy());
}

// Colours the text before deciding whether to store it, so LoadSettings can call this for the
// colour alone. An empty text counts as usable and stays black; a refused one returns before the
// write and leaves the stored address as it was.
void ccDebugSettings::txtProxyAddress_TextChange() {
  auto field = txtProxyAddress();
  const std::string text = field->Value();
  const bool usable = text.empty() || HTTPSocketTVX::IsProxyAddress(text);
  field->SetTextColor(usable ? kValidText : kInvalidText);
  if (assigning_values || !usable) return;
  // An emptied field removes the key.
  CorePreferences::SetPrefsValue("ProxyAddress", std::string_view(text));
}

// Judges the text, shows the verdict through colour and range note, and only then stores. "8080"
// becomes 8080 and goes to IsProxyPort; "70000" also passes the digit test and is refused by
// IsProxyPort; "80a" fails the digit test and is refused without being converted.
void ccDebugSettings::txtProxyPort_TextChange() {
  auto field = txtProxyPort();
  const std::string text = field->Value();
  double port = 0;
  bool usable = text.empty();
  // Checked here as well as in the field's own limits, because std::stod throws on text that does
  // not start with a number. Five digits at most also keep the value at 99999 or less.
  if (!usable && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos) {
    port = std::stod(text);
    usable = HTTPSocketTVX::IsProxyPort(port);
  }
  field->SetTextColor(usable ? kValidText : kInvalidText);
  lblProxyPortRange()->SetVisible(!usable);
  if (assigning_values || !usable) return;
  if (text.empty()) {
    // The registered default applies again.
    CorePreferences::SetPrefsValue("ProxyPort", std::string_view());
  } else {
    // The cast loses nothing: the value came from at most five digits and has no fraction.
    CorePreferences::SetPrefsNumberValue("ProxyPort", static_cast<int64_t>(port));
  }
}
