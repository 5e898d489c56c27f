#include "windows/wndAbout.h"

#include "core/CoreWhiteLabel.h"
#include "framework/controls/Cursors.h"
#include "framework/base/Text.h"
#include "ui/GlobalLocalization.h"
#include "windows/DocumentWindowLayout_p.h"

namespace {

// Every label has the same left edge and width, 24 + 236 + 24 = 284, so centred text is centred in
// the window. The label is returned so that a caller can add bold or multiple lines.
fw::Ref<fw::Label> AddLabel(wndAbout& window, const char* name, int top, int height, const char* font,
                            double size, const char* text) {
  auto label = fw::New<fw::Label>();
  window.AddControl(label);
  label->SetName(name);
  label->SetBounds(24, top, 236, height);
  label->SetFontName(font);
  label->SetFontSize(size);
  label->SetValue(text);
  label->SetAlignment(fw::Label::Alignments::Center);
  label->SetSelectable(true);
  return label;
}

}  // namespace

wndAbout::wndAbout() {
  // Equal minimum and maximum sizes keep the window at 284 by 226, which the fixed label positions
  // rely on.
  DocumentWindowLayout{.title = "", .width = 284, .height = 226, .minWidth = 284, .minHeight = 226, .maxWidth = 284,
                       .maxHeight = 226, .placement = kPlacementParentScreen}
      .ApplyTo(*this);

  auto icon = fw::New<ApplicationIconCanvas>();
  AddControl(icon);
  icon->SetName("cvsAppIcon");
  // Centred by hand: 110 + 64 + 110 = 284, so a new window width needs a new left edge here.
  icon->SetBounds(110, 8, 64, 64);

  AddLabel(*this, "lblAppName", 84, 18, "System", 14, "AppName")->SetBold(true);
  // The small system font at its own size: at a fixed 10 points the
  // copyright line no longer fits its two lines with this system's fonts.
  AddLabel(*this, "lblAppVersion", 110, 13, "SmallSystem", 0, "Version ^0");
  AddLabel(*this, "lblAppInfo", 131, 42, "SmallSystem", 0, "SMALL\rAPP\rDESCRIPTION")->SetMultiline(true);
  AddLabel(*this, "lblCopyright", 180, 26, "SmallSystem", 0, "AppCopyright")->SetMultiline(true);

  AddStandardMenuHandlers();
  Events.Open = [this] { Event_Open(); };
  Events.Activate = [] { fw::Cursors::Show(); };
  KeyDown = [this](const std::string& key) { return Event_KeyDown(key); };
}

fw::Ref<ApplicationIconCanvas> wndAbout::cvsAppIcon() const {
  return ControlByName("cvsAppIcon").As<ApplicationIconCanvas>();
}
fw::Ref<fw::Label> wndAbout::lblAppName() const { return ControlByName("lblAppName").As<fw::Label>(); }
fw::Ref<fw::Label> wndAbout::lblAppVersion() const { return ControlByName("lblAppVersion").As<fw::Label>(); }
fw::Ref<fw::Label> wndAbout::lblAppInfo() const { return ControlByName("lblAppInfo").As<fw::Label>(); }
fw::Ref<fw::Label> wndAbout::lblCopyright() const { return ControlByName("lblCopyright").As<fw::Label>(); }

std::string wndAbout::kLocal_Version(const std::string&) { return "Version ^0"; }

// Replaces each [THIS_YEAR] marker with the year in at least four digits; a text without the
// marker comes back unchanged.
std::string wndAbout::CopyrightFor(const std::string& copyright, int year) {
  return fw::ReplaceAll(copyright, "[THIS_YEAR]", fw::Format(year, "0000"));
}

void wndAbout::Event_Open() {
  const fw::DateTime now = fw::DateTime::Now();
  IncludeInWindowMenu = false;
  lblAppVersion()->SetValue(GlobalLocalization::LocalizeTVX(kLocal_Version(""), CoreWhiteLabel::kShortVersion));
  lblAppName()->SetValue("Veltane");
  lblCopyright()->SetValue(CopyrightFor(Copyright ? Copyright() : std::string(), now.Year()));
  lblAppInfo()->SetValue("Save yourself and the earth from certain peril!");
  fw::Cursors::Show();
}

bool wndAbout::Event_KeyDown(const std::string& key) {
  // Code 27 is the Escape character. The empty test comes first so that key[0] is a real
  // character; other keys return false and leave the window open.
  if (!key.empty() && key[0] == 27) {
    Close();
    return true;
  }
  return false;
}
