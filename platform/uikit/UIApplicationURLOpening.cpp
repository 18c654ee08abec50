/*
 * Answers `canOpenURL` from a process-wide set of openable schemes guarded by one mutex, lowering
 * the URL's scheme before looking it up.
 */
#include "platform/uikit/UIApplicationURLOpening.hpp"

#include <cctype>
#include <mutex>

namespace uikit {
namespace {

struct Schemes {
    std::mutex mutex;
    std::set<std::string> openable{"http", "https"};
};

Schemes& schemes() {
    static auto* shared = new Schemes();
    return *shared;
}

}  // namespace

bool UIApplicationURLOpening::canOpenURL(const foundation::URL& url) {
    auto scheme = url.scheme();
    if (!scheme) return false;
    for (auto& c : *scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto& shared = schemes();
    std::lock_guard lock(shared.mutex);
    return shared.openable.contains(*scheme);
}

void UIApplicationURLOpening::setOpenableSchemes(std::set<std::string> openable) {
    auto& shared = schemes();
    std::lock_guard lock(shared.mutex);
    shared.openable = std::move(openable);
}

}  // namespace uikit
