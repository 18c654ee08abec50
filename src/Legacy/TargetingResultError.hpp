#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/objc/Object.hpp"

namespace tvm {

/// Why a legacy targeting call gave no survey. Known to the object runtime ("getErrorMessage",
/// "getErrorType"); only the framework builds one.
class TargetingResultError final : public objc::Object {
public:
    static constexpr std::string_view className = "TovenmarkExperience.TargetingResultError";

    enum class ErrorType : int { networkError = 0, uninitializedError = 1, internalError = 2 };
    /// 0 to 2; any other value is none.
    static std::optional<ErrorType> errorTypeFromRaw(int raw) noexcept;
    static constexpr int toRaw(ErrorType type) noexcept { return static_cast<int>(type); }

    static const objc::Class& classObject();

    TargetingResultError(std::string message, ErrorType type);

    std::string getErrorMessage() const { return message; }
    int getErrorType() const noexcept { return toRaw(type); }

    const std::string message;
    const ErrorType type;
};

}  // namespace tvm
