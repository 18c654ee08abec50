/*
 * Supplies one persistent store shared by the whole process, and a new in-memory store on each
 * nonPersistent call.
 */
#include "platform/webkit/WKWebsiteDataStore.hpp"

namespace webkit {

std::shared_ptr<WKWebsiteDataStore> WKWebsiteDataStore::defaultDataStore() {
    static const auto* store =
        new std::shared_ptr<WKWebsiteDataStore>(std::make_shared<WKWebsiteDataStore>(true));
    return *store;
}

std::shared_ptr<WKWebsiteDataStore> WKWebsiteDataStore::nonPersistent() {
    return std::make_shared<WKWebsiteDataStore>(false);
}

}  // namespace webkit
