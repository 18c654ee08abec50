#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/objc/Class.hpp"

namespace objc {

/// The object runtime: a registry of classes by name. The host and the framework share one
/// (`shared()`), as they share the platform's runtime. Classes are never removed.
///
/// Load hooks: a class that implements the class method "load" itself (not inherited) has it called
/// once by `runLoadHooks()`, which the application start runs; classes registered later have theirs
/// called by the next `runLoadHooks()`.
class Runtime {
public:
    static constexpr const char* rootClassName = "NSObject";
    static constexpr const char* loadSelector = "load";

    /// The process-wide runtime, created on first use (also from static initialisers) and never destroyed.
    static Runtime& shared();

    /// A runtime holding only the root class.
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    /// Registers a class under `name`, derived from `superclassName` (an empty name makes a root class),
    /// complete with its class methods, so no other thread ever sees it half built.
    std::expected<Class*, RuntimeError> registerClass(std::string name,
                                                      std::string_view superclassName = rootClassName,
                                                      MethodTable classMethods = {});

    /// The class registered under `name`, or null.
    Class* lookUpClass(std::string_view name) const;

    bool respondsToClassMethod(std::string_view className, std::string_view selector) const;
    std::expected<std::any, RuntimeError> callClassMethod(std::string_view className,
                                                          std::string_view selector,
                                                          const Arguments& arguments = {}) const;

    std::vector<std::string> classNames() const;

    /// Calls, in registration order, the load hook of every class not yet visited; answers how many
    /// ran. Each hook runs once, also when several threads call this at once. An exception a hook
    /// raises is logged and does not stop the others.
    std::size_t runLoadHooks();

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Class>> classes_;  // registration order; never shrinks
    std::map<std::string, Class*, std::less<>> byName_;
    std::size_t nextLoadCandidate_ = 0;
};

}  // namespace objc
