#pragma once

#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/Common/Properties/ClientType.hpp"

namespace foundation {
class UserDefaults;
}

namespace tvm {

/// Tells whether the host is native or a React Native wrapper, and the wrapper's versions.
class ClientDetailsProviderProtocol {
public:
    virtual ~ClientDetailsProviderProtocol() = default;

    virtual ClientType clientType() const = 0;
    virtual std::optional<std::string> reactNativeVersion() const = 0;
    virtual std::optional<std::string> reactNativeSdkVersion() const = 0;
};

/// Reads what the host (or its wrapper) wrote into its user defaults; the framework never writes these
/// keys. Nothing is cached: every call synchronises the defaults and reads afresh, so a wrapper that
/// writes its details late is still seen. Safe from any thread.
class ClientDetailsProvider final : public ClientDetailsProviderProtocol {
public:
    static constexpr const char* clientTypeKey = "TovenmarkClientType";
    static constexpr const char* reactNativeVersionKey = "TovenmarkClientRNVersion";
    static constexpr const char* reactNativeSdkVersionKey = "TovenmarkClientRNSdkVersion";

    /// `storage`: the host's user defaults (the standard ones in the framework).
    explicit ClientDetailsProvider(std::shared_ptr<foundation::UserDefaults> storage);

    /// `TvmSdkIOSReactNative` only for exactly that text; anything else, missing or unknown, is a native
    /// host, since a wrong guess about a wrapper would misreport the SDK's version.
    ClientType clientType() const override;
    std::optional<std::string> reactNativeVersion() const override;
    std::optional<std::string> reactNativeSdkVersion() const override;

private:
    std::optional<std::string> synchronizedString(const char* key) const;

    std::shared_ptr<foundation::UserDefaults> storage_;
};

}  // namespace tvm
