#pragma once

#include <memory>

#include "platform/webkit/WKUserContentController.hpp"
#include "platform/webkit/WKWebsiteDataStore.hpp"

namespace webkit {

/// What a web view is made with. A value: a web view keeps its own copy, which shares the content
/// controller and the data store with the original, as on the platform.
struct WKWebViewConfiguration {
    std::shared_ptr<WKWebsiteDataStore> websiteDataStore = WKWebsiteDataStore::defaultDataStore();
    std::shared_ptr<WKUserContentController> userContentController =
        std::make_shared<WKUserContentController>();
};

}  // namespace webkit
