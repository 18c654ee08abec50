#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PrivateSide/EmbeddedFeedback/ResponseManager.hpp"
#include "support/RecordingInteractionReporter.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"

namespace tvm {
namespace {

using json = nlohmann::json;

/// A URL session whose replies complete on two threads of its own, as the platform's callback queue
/// does: a start names a new session on the survey site's host, an update is answered 200 and its body
/// kept.
class ThreadedSession final : public URLSessionProtocol {
public:
    ThreadedSession() {
        for (auto& worker : workers_) worker = std::thread([this] { run(); });
    }
    ~ThreadedSession() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& worker : workers_) worker.join();
    }

    std::shared_ptr<URLSessionDataTaskProtocol> dataTask(
        foundation::URLRequest request, URLSessionProtocol::CompletionHandler completion) override {
        return std::make_shared<Task>(this, std::move(request), std::move(completion));
    }

    std::vector<json> updateBodies() const {
        std::lock_guard lock(mutex_);
        return updates_;
    }

private:
    class Task final : public URLSessionDataTaskProtocol {
    public:
        Task(ThreadedSession* session, foundation::URLRequest request,
             URLSessionProtocol::CompletionHandler completion)
            : session_(session), request_(std::move(request)), completion_(std::move(completion)) {}
        void resume() override { session_->enqueue(std::move(request_), std::move(completion_)); }

    private:
        ThreadedSession* session_;
        foundation::URLRequest request_;
        URLSessionProtocol::CompletionHandler completion_;
    };

    void enqueue(foundation::URLRequest request, URLSessionProtocol::CompletionHandler completion) {
        {
            std::lock_guard lock(mutex_);
            jobs_.emplace_back(std::move(request), std::move(completion));
        }
        wake_.notify_one();
    }

    void run() {
        while (true) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            auto [request, completion] = std::move(jobs_.front());
            jobs_.pop_front();
            std::string body;
            const auto& url = *request.url();
            if (url.path().ends_with("/sessions/")) {
                const auto session = "FS_" + std::to_string(++sessions_);
                body = json({{"sessionId", session},
                             {"apiUrls", {{"sessionUpdateUrl", "https://survey.example/update/" + session}}},
                             {"questions", json::array({json({{"questionId", "Q0"}, {"type", "mc"}})})}})
                           .dump();
            } else {
                const auto& bytes = *request.httpBody();
                updates_.push_back(json::parse(bytes.begin(), bytes.end()));
            }
            lock.unlock();
            completion(std::vector<std::uint8_t>(body.begin(), body.end()),
                       foundation::HTTPURLResponse(url, 200, {}), std::nullopt);
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<foundation::URLRequest, URLSessionProtocol::CompletionHandler>> jobs_;
    std::vector<json> updates_;
    int sessions_ = 0;
    bool stopping_ = false;
    std::thread workers_[2];
};

// The screens store answers on the main thread while start replies complete on the session's threads
// and take the answers into update bodies: every answer reaches exactly one update or is still held.
TEST(ResponseManagerThreadsTest, AnswersWrittenWhileRepliesCompleteAreEachSentOnceOrKept) {
    // The test owns the session: its threads are joined here, never by a reply's completion that
    // drops the last reference to the manager (and so to the session) on one of those threads.
    ThreadedSession threads;
    const std::shared_ptr<ThreadedSession> session(std::shared_ptr<void>{}, &threads);
    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto reporter = std::make_shared<tvmtest::RecordingInteractionReporter>();
    const ResponseManagerConfiguration config{
        .surveyId = "SV_1",
        .interceptId = "SI_1",
        .actionId = "LNAF_1",
        .surveyBaseUrl = "https://survey.example",
        .zeltPath = "https://survey.example",
        .urlSession = session,
        .logger = log,
        .eventReporter = reporter,
        .clock = tvm::SystemClock::shared(),
    };
    auto manager = ResponseManager::make(config);

    constexpr std::size_t kPosts = 50;
    int written = 0;
    for (std::size_t post = 1; post <= kPosts; ++post) {
        manager->postResponses();
        // Keep writing and reading answers until this post's update has gone out.
        while (session->updateBodies().size() < post) {
            manager->setSurveyResponse("Q" + std::to_string(written++), "answer");
            (void)manager->surveyResponses();
            (void)manager->zeltSession();
            (void)manager->updateUrl();
            std::this_thread::yield();
            ASSERT_LT(written, 10'000'000) << "the update never came";
        }
    }
    ASSERT_TRUE(tvmtest::waitUntil([&] { return reporter->events().size() == kPosts; }));

    std::multiset<std::string> seen;
    for (const auto& body : session->updateBodies()) {
        for (const auto& [key, value] : body.at("responses").items()) seen.insert(key);
    }
    for (const auto& [key, value] : manager->surveyResponses()) seen.insert(key);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(written));
    for (int i = 0; i < written; ++i) ASSERT_EQ(seen.count("Q" + std::to_string(i)), 1u) << i;
    EXPECT_TRUE(log->errors().empty());
}

}  // namespace
}  // namespace tvm
