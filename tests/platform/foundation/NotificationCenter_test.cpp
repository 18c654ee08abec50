/*
 * Tests NotificationCenter, which delivers a posted notification synchronously, on the posting
 * thread, to each observer whose name and sender filters match, in the order the observers were
 * added. Observers are removed by the token that addObserver returns or by an owner pointer given
 * at registration. The tests cover removal and addition during a delivery, nested posts, an
 * observer removing itself, a throwing observer, a reposting loop, and posting from several
 * threads while registrations churn on another. Journal collects lines under a mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.hpp"

using foundation::Notification;
using foundation::NotificationCenter;

namespace {

// Records what each observer heard, in order.
struct Journal {
    std::mutex mutex;
    std::vector<std::string> lines;
    void add(std::string line) {
        std::lock_guard lock(mutex);
        lines.push_back(std::move(line));
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        // std::exchange returns the lines and leaves an empty vector, so each take sees only what
        // was added since the previous one.
        return std::exchange(lines, {});
    }
};

}  // namespace

TEST(NotificationCenter, DeliversByNameAndSenderSynchronouslyOnThePostingThread) {
    NotificationCenter center;
    Journal journal;
    int senderA = 0;
    int senderB = 0;
    const auto poster = std::this_thread::get_id();
    std::atomic<bool> sameThread{true};

    // A null sender matches any sender, and std::nullopt as the name matches every name; the
    // expected lines show delivery in registration order.
    center.addObserver("ping", nullptr, [&](const Notification& n) {
        sameThread = sameThread && std::this_thread::get_id() == poster;
        journal.add("any sender: " + n.name);
    });
    center.addObserver("ping", &senderA, [&](const Notification&) { journal.add("from A"); });
    center.addObserver(std::nullopt, nullptr,
                       [&](const Notification& n) { journal.add("every name: " + n.name); });
    center.addObserver("ping", nullptr, [&](const Notification& n) {
        journal.add("user info: " + std::any_cast<std::string>(n.userInfo.at("key")));
    });

    // userInfo maps keys to std::any, so the observer's any_cast must name the exact stored type,
    // std::string here, not a char pointer.
    center.post("ping", &senderA, {{"key", std::string("value")}});
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"any sender: ping", "from A", "every name: ping",
                                                        "user info: value"}));
    center.post(Notification{"pong", &senderB, {}});
    // pong from senderB matches only the observer that has no name filter.
    EXPECT_EQ(journal.take(), std::vector<std::string>{"every name: pong"});
    EXPECT_TRUE(sameThread);
}

TEST(NotificationCenter, RemovalByTokenAndByObserver) {
    NotificationCenter center;
    Journal journal;
    int owner = 0;
    const auto first = center.addObserver("n", nullptr, [&](const Notification&) { journal.add("first"); });
    // The last argument names an owner; removeObserver with that pointer removes every observer
    // registered with it, whatever their names.
    center.addObserver(
        "n", nullptr, [&](const Notification&) { journal.add("owned 1"); }, &owner);
    center.addObserver(
        "m", nullptr, [&](const Notification&) { journal.add("owned 2"); }, &owner);
    center.addObserver("n", nullptr, [&](const Notification&) { journal.add("last"); });

    center.removeObserver(first);
    center.removeObserver(first);  // twice: ignored
    center.removeObserver(&owner);
    center.post("n");
    center.post("m");
    EXPECT_EQ(journal.take(), std::vector<std::string>{"last"});
    // observerCount counts remaining registrations, and only last is left.
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(NotificationCenter, ObserversRemovedOrAddedDuringDeliveryAndNestedPosts) {
    NotificationCenter center;
    Journal journal;
    NotificationCenter::ObserverToken second;
    center.addObserver("n", nullptr, [&](const Notification&) {
        journal.add("first");
        center.removeObserver(second);  // later in this same delivery: not called any more
        center.addObserver("n", nullptr, [&](const Notification&) { journal.add("added"); });
        // The nested post is delivered in full before the outer delivery goes on, so heard nested
        // comes right after first.
        center.post("nested");
    });
    second = center.addObserver("n", nullptr, [&](const Notification&) { journal.add("second"); });
    center.addObserver("nested", nullptr, [&](const Notification& n) {
        // A default-constructed token matches no observer, and removing it is ignored even during
        // a delivery.
        center.removeObserver(NotificationCenter::ObserverToken{});  // unknown token, while delivering
        journal.add("heard " + n.name);
    });

    center.post("n");
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"first", "heard nested"}));
    center.post("n");  // the observer added during the first post hears this one
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"first", "heard nested", "added"}));
}

TEST(NotificationCenter, AnObserverThatRemovesItselfAndOneThatThrows) {
    NotificationCenter center;
    Journal journal;
    NotificationCenter::ObserverToken self;
    // self is assigned before any post and the lambda captures it by reference, so the removal
    // finds the right token when the observer runs.
    self = center.addObserver("n", nullptr, [&](const Notification&) {
        journal.add("once");
        center.removeObserver(self);
    });
    center.addObserver("n", nullptr,
                       [](const Notification&) { throw std::runtime_error("observer failed"); });
    center.addObserver("n", nullptr, [&](const Notification&) { journal.add("after the thrower"); });

    center.post("n");
    center.post("n");
    // once appears only for the first post, because that observer removed itself; after the
    // thrower appears for both posts.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"once", "after the thrower", "after the thrower"}));
}

TEST(NotificationCenter, ARepostingObserverIsStoppedAtTheNestingLimit) {
    NotificationCenter center;
    int calls = 0;
    // Each call posts again from inside its own delivery. The center stops nesting at
    // maximumNestingDepth, so the chain ends with calls equal to that depth.
    center.addObserver("echo", nullptr, [&](const Notification&) {
        ++calls;
        center.post("echo");
    });
    center.post("echo");
    EXPECT_EQ(calls, NotificationCenter::maximumNestingDepth);
}

TEST(NotificationCenter, ConcurrentPostsAndRegistrations) {
    NotificationCenter center;
    std::atomic<int> delivered{0};
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        // Observers come and go while other threads post.
        while (!stop) {
            // A churned observer may hear some posts before it is removed, which is why delivered
            // is checked only as a lower bound.
            auto token = center.addObserver("n", nullptr, [&](const Notification&) { ++delivered; });
            center.removeObserver(token);
        }
    });
    center.addObserver("n", nullptr, [&](const Notification&) { ++delivered; });
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) center.post("n");
        });
    }
    for (auto& p : posters) p.join();
    // stop is set only after the posters have joined, so the churn runs throughout the posting.
    stop = true;
    churn.join();
    EXPECT_GE(delivered.load(), 3 * 2000);  // the permanent observer heard every post
    // Every churned observer was removed again, leaving only the permanent one.
    EXPECT_EQ(center.observerCount(), 1u);
}
