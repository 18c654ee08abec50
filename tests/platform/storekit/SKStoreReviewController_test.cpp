/*
 * Tests SKStoreReviewController's static request log. Each requestReview call raises the count and
 * records a weak reference to its scene, and only the latest recordLimit records are kept.
 * resetRecordedRequests clears both the count and the records.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/storekit/SKStoreReviewController.hpp"

using storekit::SKStoreReviewController;

TEST(SKStoreReviewController, RecordsEachRequestWithItsSceneAndKeepsOnlyTheLatest) {
    // The log is static, so the test starts from a reset.
    SKStoreReviewController::resetRecordedRequests();
    auto scene = std::make_shared<uikit::UIWindowScene>();
    SKStoreReviewController::requestReview(scene);
    SKStoreReviewController::requestReview(nullptr);
    ASSERT_EQ(SKStoreReviewController::requestCount(), 2U);
    auto requests = SKStoreReviewController::recordedRequests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].lock(), scene);
    // A null scene is recorded as an empty weak pointer.
    EXPECT_EQ(requests[1].lock(), nullptr);

    for (std::size_t i = 0; i < SKStoreReviewController::recordLimit; ++i)
        SKStoreReviewController::requestReview(nullptr);
    EXPECT_EQ(SKStoreReviewController::requestCount(), SKStoreReviewController::recordLimit + 2);
    requests = SKStoreReviewController::recordedRequests();
    ASSERT_EQ(requests.size(), SKStoreReviewController::recordLimit);
    // After recordLimit more requests, the record of scene has been pushed out, while the count
    // goes on growing past the limit.
    for (const auto& request : requests) EXPECT_NE(request.lock(), scene);  // the oldest went first

    SKStoreReviewController::resetRecordedRequests();
    EXPECT_EQ(SKStoreReviewController::requestCount(), 0U);
    EXPECT_TRUE(SKStoreReviewController::recordedRequests().empty());
}
