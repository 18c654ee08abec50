/*
 * Registers the view counter's runtime class once and keeps one process-wide counter. A single
 * mutex guards the name-to-count map, so visits, resets and snapshot reads can come from any
 * thread.
 */
#include "Legacy/ViewCounter.hpp"

#include "PrivateSide/Legacy/Services/LegacyRuntimeSupport.hpp"

namespace tvm {

const objc::Class& ViewCounter::classObject() {
    // A function-local static, so the lambda runs on the first call only and the two class methods
    // are added once; "init" answers a fresh counter, "instance" the shared one.
    static const objc::Class& cls = []() -> const objc::Class& {
        auto& created = legacyruntime::classNamed(className);
        created.addClassMethod("init", [](const objc::Class&, const objc::Arguments&) -> std::any {
            return legacyruntime::objectAnswer(std::make_shared<ViewCounter>());
        });
        created.addClassMethod("instance", [](const objc::Class&, const objc::Arguments&) -> std::any {
            return legacyruntime::objectAnswer(ViewCounter::instance());
        });
        return created;
    }();
    return cls;
}

ViewCounter::ViewCounter() : objc::Object(classObject()) {}

std::shared_ptr<ViewCounter> ViewCounter::instance() {
    // Allocated on the heap and never freed, so the shared counter outlives static destruction.
    static const auto* counter = new std::shared_ptr<ViewCounter>(std::make_shared<ViewCounter>());
    return *counter;
}

void ViewCounter::registerViewVisit(const std::string& viewName) {
    std::lock_guard lock(mutex_);
    // operator[] inserts 0 for an unseen name first: a first visit of "home" leaves {"home": 1}.
    ++viewsVisited_[viewName];
}

void ViewCounter::resetViewsVisited() {
    std::lock_guard lock(mutex_);
    viewsVisited_.clear();
}

std::map<std::string, int> ViewCounter::viewsVisited() const {
    std::lock_guard lock(mutex_);
    // A copy taken under the lock, so callers get a snapshot that later visits do not change.
    return viewsVisited_;
}

}  // namespace tvm
