#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

/// A broadcast message. `object` identifies the sender (it is compared, never dereferenced, by the
/// centre); `userInfo` carries whatever the poster adds.
struct Notification {
    std::string name;
    const void* object = nullptr;
    std::map<std::string, std::any> userInfo;
};

/// Observers by name and sender; `post` delivers synchronously, on the posting thread, to the observers
/// registered when it starts.
///
/// No lock is held while an observer runs, so an observer may post, add or remove observers from its
/// callback. An observer removed during a delivery is not called from then on, also by that delivery;
/// an observer added during a delivery first hears the next post. Removal does not wait for a call
/// running on another thread: whatever a callback touches it must hold by shared ownership.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    /// Identifies one registration.
    struct ObserverToken {
        std::uint64_t id = 0;
        bool operator==(const ObserverToken&) const = default;
    };

    /// Nested posts deeper than this on one thread are dropped and reported: an observer that posts the
    /// notification it observes must not overflow the stack.
    static constexpr int maximumNestingDepth = 64;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    /// The process-wide centre, created on first use and never destroyed.
    static const std::shared_ptr<NotificationCenter>& defaultCenter();

    /// Registers `callback` for notifications named `name` (every name when absent) from `object`
    /// (every sender when null). `observer`, when given, groups registrations for `removeObserver`.
    ObserverToken addObserver(std::optional<std::string> name, const void* object, Callback callback,
                              const void* observer = nullptr);

    /// Ends one registration. Unknown or already removed tokens are ignored.
    void removeObserver(ObserverToken token);
    /// Ends every registration made for `observer`.
    void removeObserver(const void* observer);

    void post(const Notification& notification);
    void post(std::string name, const void* object = nullptr, std::map<std::string, std::any> userInfo = {});

    std::size_t observerCount() const;

private:
    struct Entry;
    using Entries = std::vector<std::shared_ptr<Entry>>;

    void removeIf(const std::function<bool(const Entry&)>& predicate);

    mutable std::mutex mutex_;
    std::uint64_t nextId_ = 1;
    // Replaced, never changed in place: a post walks the list it took without holding the lock.
    std::shared_ptr<const Entries> entries_;
};

}  // namespace foundation
