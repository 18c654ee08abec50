/*
 * Delivers notifications to observers kept in a copy-on-write list. entries_ points to an
 * immutable vector that add and remove replace whole under mutex_. A post copies that pointer
 * under the lock and calls matching observers without holding it, so callbacks may add or remove
 * observers or post again. Entries removed during a delivery are marked inactive, so that delivery
 * skips them. A per-thread depth counter drops posts nested too deeply.
 */
#include "platform/foundation/NotificationCenter.hpp"

#include <atomic>
#include <exception>
#include <string>
#include <utility>

#include "platform/concurrency/TaskContext.hpp"

namespace foundation {

// An observer registration; its id is what an ObserverToken carries.
struct NotificationCenter::Entry {
    std::uint64_t id;
    std::optional<std::string> name;
    const void* object;
    const void* observer;
    Callback callback;
    // Cleared on removal so posts still iterating an older snapshot stop calling this entry.
    std::atomic<bool> active{true};

    bool matches(const Notification& notification) const {
        // An unset name matches every name, and a null object matches every sender.
        return (!name || *name == notification.name) && (object == nullptr || object == notification.object);
    }
};

namespace {
// Counts nested posts on the current thread only, so recursion is limited per thread.
thread_local int postingDepth = 0;
}

// Starts with an empty list, so entries_ is never null for post or observerCount.
NotificationCenter::NotificationCenter() : entries_(std::make_shared<const Entries>()) {}

NotificationCenter::~NotificationCenter() = default;

const std::shared_ptr<NotificationCenter>& NotificationCenter::defaultCenter() {
    // Never destroyed, so callers running during static destruction still find it.
    static auto* instance = new std::shared_ptr<NotificationCenter>(std::make_shared<NotificationCenter>());
    return *instance;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::optional<std::string> name,
                                                                  const void* object, Callback callback,
                                                                  const void* observer) {
    // The entry is filled before locking; only id assignment and the list swap happen under the
    // mutex.
    auto entry = std::make_shared<Entry>();
    entry->name = std::move(name);
    entry->object = object;
    entry->observer = observer;
    entry->callback = std::move(callback);
    std::lock_guard lock(mutex_);
    entry->id = nextId_++;
    // The old vector is copied, not changed: any snapshot a post holds keeps it alive and intact.
    auto next = std::make_shared<Entries>(*entries_);
    next->push_back(entry);
    entries_ = std::move(next);
    return ObserverToken{entry->id};
}

void NotificationCenter::removeIf(const std::function<bool(const Entry&)>& predicate) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<Entries>();
    next->reserve(entries_->size());
    for (const auto& entry : *entries_) {
        if (predicate(*entry)) {
            // Seen by a delivery that already holds the old list: it skips the entry from now on.
            entry->active.store(false, std::memory_order_release);
        } else {
            next->push_back(entry);
        }
    }
    entries_ = std::move(next);
}

void NotificationCenter::removeObserver(ObserverToken token) {
    removeIf([&](const Entry& entry) { return entry.id == token.id; });
}

void NotificationCenter::removeObserver(const void* observer) {
    // Entries without an observer would all match a null pointer, so a null argument removes
    // nothing.
    if (observer == nullptr) return;
    removeIf([&](const Entry& entry) { return entry.observer == observer; });
}

void NotificationCenter::post(const Notification& notification) {
    // The post is dropped with a fault report instead of recursing further.
    if (postingDepth >= maximumNestingDepth) {
        concurrency::reportFault("notification posted from observers nested too deeply: dropped");
        return;
    }
    std::shared_ptr<const Entries> snapshot;
    {
        std::lock_guard lock(mutex_);
        // Only the pointer copy happens under the lock, so callbacks run unlocked.
        snapshot = entries_;
    }
    ++postingDepth;
    for (const auto& entry : *snapshot) {
        // The flag is read just before each call, so an entry removed by an earlier callback in
        // the same post is skipped; a callback already running is not stopped.
        if (!entry->active.load(std::memory_order_acquire) || !entry->matches(notification)) continue;
        try {
            entry->callback(notification);
        } catch (...) {
            // One failing observer must not keep the others from the notification.
            concurrency::reportFault("a notification observer threw");
        }
    }
    // Every exception is caught above, so this decrement always runs and the depth stays balanced.
    --postingDepth;
}

void NotificationCenter::post(std::string name, const void* object,
                              std::map<std::string, std::any> userInfo) {
    post(Notification{std::move(name), object, std::move(userInfo)});
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    // Counts the entries in the current list; removed entries are no longer in it.
    return entries_->size();
}

}  // namespace foundation
