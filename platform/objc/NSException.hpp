#pragma once

#include <exception>
#include <map>
#include <string>

namespace objc {

inline constexpr const char* NSInternalInconsistencyException = "NSInternalInconsistencyException";
inline constexpr const char* NSInvalidArgumentException = "NSInvalidArgumentException";

/// The object runtime's exception: a name that classifies it, a reason for people, optional details.
class NSException : public std::exception {
public:
    NSException(std::string name, std::string reason, std::map<std::string, std::string> userInfo = {});

    /// Throws an exception with `name` and `reason` and no further information.
    [[noreturn]] static void raise(std::string name, std::string reason);

    const std::string& name() const noexcept { return name_; }
    const std::string& reason() const noexcept { return reason_; }
    const std::map<std::string, std::string>& userInfo() const noexcept { return userInfo_; }

    /// "<name>: <reason>".
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string name_;
    std::string reason_;
    std::map<std::string, std::string> userInfo_;
    std::string description_;
};

}  // namespace objc
