#pragma once

#include <string_view>

namespace tvm {

/// Whether an id from a service reply may stand as one segment of a request path as it is: not empty,
/// "." or "..", and without "/", "?", "#" or "%", so that a reply can never steer a request to another
/// path (an empty id would name the collection), query or resource. Anything else the address parser
/// refuses on its own.
constexpr bool isSafePathSegment(std::string_view id) noexcept {
    if (id.empty() || id == "." || id == "..") return false;
    return id.find_first_of("/?#%") == std::string_view::npos;
}

}  // namespace tvm
