/*
 * Asks Qt for the interfaces afresh on each call and stops at the first that passes; an empty list
 * gives false.
 */
#include "framework/net/Network.h"

#include <QNetworkInterface>

namespace fw::Network {

bool IsConnected() {
  const auto interfaces = QNetworkInterface::allInterfaces();
  for (const QNetworkInterface& i : interfaces) {
    const auto flags = i.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)) continue;
    if (flags & QNetworkInterface::IsLoopBack) continue;
    if (!i.addressEntries().isEmpty()) return true;
  }
  return false;
}

}  // namespace fw::Network
