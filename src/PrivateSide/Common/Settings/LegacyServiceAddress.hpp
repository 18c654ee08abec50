#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tvm {

/// The legacy service is reached under a host of its own per project: the project (or zone) id with
/// every "_" removed and then lower-cased, "-", the brand id unchanged, ".", and the service's domain.
///
/// Both ids come from a service reply, so they are checked rather than pasted: an id holding anything
/// but ASCII letters, digits, "-", "_" and ".", an id that ends up empty, and a host with an empty
/// label (a leading, trailing or doubled dot) are refused. The domain is a framework setting of the form
/// `name[:port]`; a missing one counts as empty and forms no host.

/// The host name, without the domain's port; none when refused.
std::optional<std::string> legacyServiceHost(std::string_view projectOrZoneId, std::string_view brandId,
                                             std::string_view domain);

/// The https address of the host (with the domain's port, if any) followed by `path` (empty, or
/// beginning with "/"), put together as URL components; none when refused.
std::optional<std::string> legacyServiceAddress(std::string_view projectOrZoneId, std::string_view brandId,
                                                std::string_view domain, std::string_view path = {});

/// The same address as plain joined text, unchecked: only for log lines about a refused address.
std::string legacyServiceAddressText(std::string_view projectOrZoneId, std::string_view brandId,
                                     std::string_view domain, std::string_view path = {});

}  // namespace tvm
