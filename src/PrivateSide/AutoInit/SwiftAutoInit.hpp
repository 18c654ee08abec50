#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "PrivateSide/AutoInit/AutoInitConfigReader.hpp"
#include "PrivateSide/AutoInit/OnceExecutor.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "TovenmarkExperience/TovenmarkConfiguration.hpp"
#include "platform/concurrency/Task.hpp"

namespace objc {
class Runtime;
}

namespace tvm {

/// Starts the framework from the host's Info.plist, once per process: reads the settings off the main
/// thread, logs the outcome (never the key) and calls `initialize` on the main actor.
class SwiftAutoInit final : public std::enable_shared_from_this<SwiftAutoInit> {
public:
    /// What the automatic start starts: in production the facade's `Tovenmark::initialize`.
    class Initializable {
    public:
        virtual ~Initializable() = default;
        virtual void initialize(const std::string& sdkKey,
                                const TovenmarkConfiguration& configuration) const = 0;
    };
    /// Answers the thing to start; called from the start-up task, so it must be thread-safe.
    using TovenmarkProvider = std::function<std::shared_ptr<const Initializable>()>;

    /// The name and class method under which the object runtime knows this class.
    static constexpr std::string_view className = "TovenmarkExperience.SwiftAutoInit";
    static constexpr std::string_view performSelector = "performAutoInitFromObjC";

    SwiftAutoInit(TovenmarkProvider tovenmarkProvider,
                  std::shared_ptr<const AutoInitConfigReaderProtocol> configReader,
                  std::shared_ptr<OnceExecutor> executor, Required<TovenmarkLogProtocol> logger);

    /// The process's instance: the facade, the main bundle's settings and a fresh once-executor. Created
    /// on first use and never destroyed.
    static std::shared_ptr<SwiftAutoInit> shared();

    /// Starts one task on the global executor that runs the automatic start of `shared()` through its
    /// once-executor, and returns at once.
    static concurrency::TaskHandle<void> performAutoInitFromObjC();

    /// The same for this instance.
    concurrency::TaskHandle<void> start();

    /// The automatic start itself: read, log, then `initialize` on the main actor.
    concurrency::Task<void> performAutoInit();

    const TovenmarkProvider& tovenmarkProvider() const noexcept { return tovenmarkProvider_; }
    const std::shared_ptr<const AutoInitConfigReaderProtocol>& configReader() const noexcept {
        return configReader_;
    }
    const std::shared_ptr<OnceExecutor>& executor() const noexcept { return executor_; }

private:
    static concurrency::Task<void> runOnce(std::shared_ptr<SwiftAutoInit> self);

    TovenmarkProvider tovenmarkProvider_;
    std::shared_ptr<const AutoInitConfigReaderProtocol> configReader_;
    std::shared_ptr<OnceExecutor> executor_;
    Required<TovenmarkLogProtocol> logger_;
};

/// Registers "TovenmarkExperience.SwiftAutoInit" with its class method "performAutoInitFromObjC" in
/// `runtime`; answers whether the class is there afterwards (a second call changes nothing).
bool registerSwiftAutoInit(objc::Runtime& runtime);

}  // namespace tvm
