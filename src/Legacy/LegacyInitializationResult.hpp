#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/objc/Object.hpp"

namespace tvm {

/// What the removed project start-up of the older interface hands to its completion. Known to the
/// object runtime ("getMessage", "passed"); only the framework builds one.
class LegacyInitializationResult final : public objc::Object {
public:
    static constexpr std::string_view className = "TovenmarkExperience.LegacyInitializationResult";

    static const objc::Class& classObject();

    LegacyInitializationResult(bool result, std::optional<std::string> message);

    const std::optional<std::string>& getMessage() const { return message; }
    /// False whatever `result` holds: the start-up it reported no longer exists.
    bool passed() const noexcept { return false; }

    const bool result;
    const std::optional<std::string> message;
};

}  // namespace tvm
