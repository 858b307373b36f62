#pragma once
// The address key of a peer, so that one home counts once however many addresses its devices use:
// an IPv4 address as it stands, an IPv6 address cut to its /64 network. No Qt.
#include <string>
#include <string_view>

namespace zz {

std::string ip_key(std::string_view addr);

} // namespace zz
