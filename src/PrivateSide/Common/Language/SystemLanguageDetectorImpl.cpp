/*
 * Forwards the two language lists to the platform. The app's list comes from the main bundle that
 * the injected callable yields at each call. The device's list comes from `Locale`'s static
 * `preferredLanguages`.
 */
#include "PrivateSide/Common/Language/SystemLanguageDetectorImpl.hpp"

#include <utility>

#include "PrivateSide/Common/Required.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Locale.hpp"

namespace tvm {

SystemLanguageDetectorImpl::SystemLanguageDetectorImpl(
    std::function<std::shared_ptr<const foundation::Bundle>()> mainBundle)
    : mainBundle_(requiredCallable(std::move(mainBundle), "the language detector needs the main bundle")) {}

std::vector<std::string> SystemLanguageDetectorImpl::preferredLocalizations() const {
    // The bundle is fetched anew on every call rather than kept.
    return mainBundle_()->preferredLocalizations();
}

std::vector<std::string> SystemLanguageDetectorImpl::preferredLanguages() const {
    return foundation::Locale::preferredLanguages();
}

}  // namespace tvm
