#pragma once

#include <memory>

namespace webkit {

/// Where web views keep cookies, storage and caches. The default store keeps them across web views
/// (and, on the platform, across launches); a non-persistent store keeps them only in memory, for the
/// web views that use it. Headless, nothing is stored either way; what a store is can be read.
class WKWebsiteDataStore {
public:
    /// The one persistent store, shared by every configuration that does not choose another.
    static std::shared_ptr<WKWebsiteDataStore> defaultDataStore();
    /// A new store of its own, kept in memory only.
    static std::shared_ptr<WKWebsiteDataStore> nonPersistent();

    bool isPersistent() const { return persistent_; }

    explicit WKWebsiteDataStore(bool persistent) : persistent_(persistent) {}

private:
    bool persistent_;
};

}  // namespace webkit
