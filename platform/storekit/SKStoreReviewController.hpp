#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/uikit/UIWindowScene.hpp"

namespace storekit {

/// Asks the system to let the user rate the application. There is no store here: every request is
/// recorded (the scene it names, held weakly) and nothing is shown. Main thread only, as on the
/// platform; the record itself is safe from any thread.
class SKStoreReviewController {
public:
    /// Requests a review prompt in `scene`. A null scene is recorded like any other: the platform
    /// decides by itself whether anything appears.
    static void requestReview(const std::shared_ptr<uikit::UIWindowScene>& scene);

    // Test drivers.

    /// At most this many requests are kept; older ones are dropped (they still count).
    static constexpr std::size_t recordLimit = 256;

    /// The scenes of the latest requests, oldest first (expired when a scene has gone since).
    static std::vector<std::weak_ptr<uikit::UIWindowScene>> recordedRequests();
    /// How many requests were made since the last reset.
    static std::size_t requestCount();
    /// Forgets every recorded request.
    static void resetRecordedRequests();
};

}  // namespace storekit
