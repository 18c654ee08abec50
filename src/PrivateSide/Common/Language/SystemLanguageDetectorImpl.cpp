#include "PrivateSide/Common/Language/SystemLanguageDetectorImpl.hpp"

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Locale.hpp"

namespace tvm {

std::vector<std::string> SystemLanguageDetectorImpl::preferredLocalizations() const {
    return foundation::Bundle::main()->preferredLocalizations();
}

std::vector<std::string> SystemLanguageDetectorImpl::preferredLanguages() const {
    return foundation::Locale::preferredLanguages();
}

}  // namespace tvm
