/*
 * Reads the host's client type and React Native versions from its user defaults, synchronising the
 * store before every read. Each getter goes through `synchronizedString`, so nothing is cached
 * between calls. `clientType` folds any stored text other than the exact React Native raw value
 * into the native case.
 */
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"

#include <utility>

#include "platform/foundation/UserDefaults.hpp"

namespace tvm {

ClientDetailsProvider::ClientDetailsProvider(std::shared_ptr<foundation::UserDefaults> storage)
    : storage_(std::move(storage)) {}

ClientType ClientDetailsProvider::clientType() const {
    // A missing key reads as the native raw value. Matching is exact, so "tvmsdkiosreactnative" in
    // lower case also yields `TvmSdkIOS`.
    const std::string raw =
        synchronizedString(clientTypeKey).value_or(std::string(toRaw(ClientType::TvmSdkIOS)));
    return clientTypeFromRaw(raw) == ClientType::TvmSdkIOSReactNative ? ClientType::TvmSdkIOSReactNative
                                                                      : ClientType::TvmSdkIOS;
}

std::optional<std::string> ClientDetailsProvider::reactNativeVersion() const {
    return synchronizedString(reactNativeVersionKey);
}

std::optional<std::string> ClientDetailsProvider::reactNativeSdkVersion() const {
    return synchronizedString(reactNativeSdkVersionKey);
}

std::optional<std::string> ClientDetailsProvider::synchronizedString(const char* key) const {
    storage_->synchronize();
    // Only a text entry counts; a number or a flag under the key is as good as none.
    return storage_->string(key);
}

}  // namespace tvm
