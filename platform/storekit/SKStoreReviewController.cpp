/*
 * Records review requests in one process-wide record guarded by its mutex: requestReview checks
 * for the main thread, keeps the latest scenes weakly and counts each call, while the test drivers
 * read or clear the record.
 */
#include "platform/storekit/SKStoreReviewController.hpp"

#include <deque>
#include <mutex>

#include "platform/uikit/MainThreadChecker.hpp"

namespace storekit {
namespace {

struct Record {
    std::mutex mutex;
    std::deque<std::weak_ptr<uikit::UIWindowScene>> requests;
    std::size_t count = 0;
};

Record& record() {
    // Allocated once and never freed, so it stays usable during static destruction.
    static auto* shared = new Record();
    return *shared;
}

}  // namespace

void SKStoreReviewController::requestReview(const std::shared_ptr<uikit::UIWindowScene>& scene) {
    uikit::checkMainThread("+[SKStoreReviewController requestReviewInScene:]");
    auto& shared = record();
    std::lock_guard lock(shared.mutex);
    // Drops the oldest before appending, so at most recordLimit are kept while count keeps
    // growing: the 257th request leaves 256 kept and a count of 257.
    if (shared.requests.size() == recordLimit) shared.requests.pop_front();
    shared.requests.push_back(scene);
    ++shared.count;
}

std::vector<std::weak_ptr<uikit::UIWindowScene>> SKStoreReviewController::recordedRequests() {
    auto& shared = record();
    std::lock_guard lock(shared.mutex);
    return {shared.requests.begin(), shared.requests.end()};
}

std::size_t SKStoreReviewController::requestCount() {
    auto& shared = record();
    std::lock_guard lock(shared.mutex);
    return shared.count;
}

void SKStoreReviewController::resetRecordedRequests() {
    auto& shared = record();
    std::lock_guard lock(shared.mutex);
    shared.requests.clear();
    shared.count = 0;
}

}  // namespace storekit
