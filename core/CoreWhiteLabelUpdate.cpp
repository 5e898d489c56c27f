#include "core/CoreWhiteLabel.h"

namespace CoreWhiteLabel {

std::string UpdateCheckURL() { return ServiceAddress("/postback/versioncheck.php"); }

}  // namespace CoreWhiteLabel
