#pragma once
// The machine's network state as the framework reported it: connected when
// some interface other than the loopback is up, running and has an address.
// It says nothing about whether a given server can be reached.

namespace fw::Network {

[[nodiscard]] bool IsConnected();

}  // namespace fw::Network
