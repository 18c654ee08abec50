/*
 * Keeps a process-wide table, under its own mutex, that pairs weakly held window scenes with
 * status bar managers, plus a process-wide atomic orientation. Install removes dead scenes and the
 * scene's earlier entry before adding the new one. Lookup finds a manager by comparing each live
 * scene's address with the given scene. Each manager guards its own frame with its own mutex.
 */
#include "platform/uikit/UIStatusBarManager.hpp"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "platform/uikit/UIWindowScene.hpp"

namespace uikit {
namespace {

struct Installed {
    std::mutex mutex;
    std::vector<std::pair<std::weak_ptr<UIWindowScene>, std::shared_ptr<UIStatusBarManager>>> managers;
};

Installed& installed() {
    // Never deleted, so lookups and installs stay valid during static destruction.
    static auto* shared = new Installed();
    return *shared;
}

std::atomic<UIInterfaceOrientation>& orientation() {
    static std::atomic<UIInterfaceOrientation> shared{UIInterfaceOrientation::portrait};
    return shared;
}

}  // namespace

CGRect UIStatusBarManager::statusBarFrame() const {
    std::lock_guard lock(mutex_);
    return statusBarFrame_;
}

void UIStatusBarManager::setStatusBarFrame(CGRect frame) {
    std::lock_guard lock(mutex_);
    statusBarFrame_ = frame;
}

std::shared_ptr<UIStatusBarManager> UIStatusBarManager::of(const UIWindowScene& scene) {
    auto& table = installed();
    std::lock_guard lock(table.mutex);
    for (const auto& [owner, manager] : table.managers) {
        // An entry whose scene has died locks to null and never matches; such entries stay until
        // the next install.
        if (owner.lock().get() == &scene) return manager;
    }
    return nullptr;
}

void UIStatusBarManager::install(const std::shared_ptr<UIWindowScene>& scene,
                                 std::shared_ptr<UIStatusBarManager> manager) {
    if (!scene) return;
    auto& table = installed();
    std::lock_guard lock(table.mutex);
    // Scenes that have gone (and this scene's earlier manager) leave the table.
    std::erase_if(table.managers, [&](const auto& entry) {
        const auto owner = entry.first.lock();
        return !owner || owner == scene;
    });
    // A null manager only removes, so install(scene, nullptr) leaves the scene with no status bar.
    if (manager) table.managers.emplace_back(scene, std::move(manager));
}

UIInterfaceOrientation UIStatusBarManager::statusBarOrientation() {
    return orientation().load();
}

void UIStatusBarManager::setStatusBarOrientation(UIInterfaceOrientation value) {
    orientation().store(value);
}

}  // namespace uikit
