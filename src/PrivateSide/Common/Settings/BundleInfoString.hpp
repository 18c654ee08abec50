#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Bundle.hpp"

namespace tvm {

/// The text under `key` in `bundle`'s Info.plist, unchanged (no trimming); no value when the entry is
/// missing, is not text, or is empty.
std::optional<std::string> bundleInfoString(const foundation::Bundle& bundle, std::string_view key);

/// The same in the framework bundle ("com.tovenmark.tvmsdk.TovenmarkExperience"), looked up on each
/// call; no value when no such bundle is loaded.
std::optional<std::string> bundleInfoString(std::string_view key);

}  // namespace tvm
