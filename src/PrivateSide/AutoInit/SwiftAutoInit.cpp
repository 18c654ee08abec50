/*
 * Wires the automatic start together. The runtime's class method spawns a task on the global
 * executor, and that task routes the shared instance through its once-executor. Only the first run
 * reads the bundle's settings, logs them and hands key and settings to the facade on the main
 * actor. Every configuration error ends the run without starting anything, but the run still
 * counts, so any later request is refused too.
 */
#include "PrivateSide/AutoInit/SwiftAutoInit.hpp"

#include <utility>

#include "TovenmarkExperience/Tovenmark.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/objc/Runtime.hpp"

namespace tvm {

namespace {

/// The facade as the thing the automatic start starts.
class FacadeInitializable final : public SwiftAutoInit::Initializable {
public:
    // Forwards to the static facade entry; it keeps no state, so one shared object serves every
    // call.
    void initialize(const std::string& sdkKey, const TovenmarkConfiguration& configuration) const override {
        Tovenmark::initialize(sdkKey, configuration);
    }
};

// Turns each capture flag into the fixed text logged in the start line's metadata.
std::string_view truthText(bool value) {
    return value ? "true" : "false";
}

}  // namespace

SwiftAutoInit::SwiftAutoInit(TovenmarkProvider tovenmarkProvider,
                             std::shared_ptr<const AutoInitConfigReaderProtocol> configReader,
                             std::shared_ptr<OnceExecutor> executor, Required<TovenmarkLogProtocol> logger)
    : tovenmarkProvider_(std::move(tovenmarkProvider)),
      configReader_(std::move(configReader)),
      executor_(std::move(executor)),
      logger_(std::move(logger)) {}

std::shared_ptr<SwiftAutoInit> SwiftAutoInit::shared() {
    // Function-local static initialization runs once even when threads race to the first call. The
    // provider always answers the one facade object it captured, and the same logger serves both
    // the once-executor and the instance.
    static auto* instance = new std::shared_ptr<SwiftAutoInit>([] {
        auto facade = std::make_shared<const FacadeInitializable>();
        TovenmarkProvider provider = [facade] { return std::shared_ptr<const Initializable>(facade); };
        auto logger = TovenmarkLog::shared();
        return std::make_shared<SwiftAutoInit>(
            std::move(provider), std::make_shared<AutoInitConfigReader>(foundation::Bundle::main()),
            std::make_shared<OnceExecutor>(logger), logger);
    }());
    return *instance;
}

concurrency::TaskHandle<void> SwiftAutoInit::performAutoInitFromObjC() {
    auto run = []() -> concurrency::Task<void> {
        // The shared instance is made inside the task, so the caller (a load hook) only starts a task.
        co_await runOnce(shared());
    };
    // The handle is returned without being awaited, so the hook registered below can drop it and
    // return at once.
    return concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(run));
}

concurrency::TaskHandle<void> SwiftAutoInit::start() {
    // shared_from_this requires this instance to be owned by a shared_ptr already; the capture
    // keeps it alive until the task ends.
    auto run = [self = shared_from_this()]() -> concurrency::Task<void> { co_await runOnce(self); };
    return concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(run));
}

concurrency::Task<void> SwiftAutoInit::runOnce(std::shared_ptr<SwiftAutoInit> self) {
    // The body captures `self`, so the instance outlives the awaited body; the executor's flag
    // decides whether performAutoInit runs at all.
    OnceExecutor::Body body = [self] { return self->performAutoInit(); };
    auto executor = self->executor_;
    co_await executor->run(std::move(body));
}

concurrency::Task<void> SwiftAutoInit::performAutoInit() {
    auto config = configReader_->readConfig();
    if (!config) {
        // Only an empty key writes an error line; a missing configuration root or a missing key
        // write info lines. Each case ends the run.
        switch (config.error()) {
            case AutoInitConfigError::missingConfigRoot:
                logger_->logInfo(LogTag::lifecycle, "Auto-init skipped: no Tovenmark configuration found.");
                break;
            case AutoInitConfigError::missingSdkKey:
                logger_->logInfo(LogTag::lifecycle, "Auto-init skipped: SDK Key is missing.");
                break;
            case AutoInitConfigError::emptySdkKey:
                logger_->logError(LogTag::lifecycle, "Auto-init skipped: SDK Key is empty.", {}, true);
                break;
        }
        co_return;
    }

    const TovenmarkConfiguration& configuration = config->configuration;
    // The start line carries only the three capture flags, never the key.
    logger_->logInfo(
        LogTag::lifecycle, "Auto-init started.",
        {{"screenAutoCaptureUIKit", std::string(truthText(configuration.screenAutoCaptureUIKit()))},
         {"screenAutoCaptureSwiftUI", std::string(truthText(configuration.screenAutoCaptureSwiftUI()))},
         {"buttonAutoCaptureUIKit", std::string(truthText(configuration.buttonAutoCaptureUIKit()))}});

    // An empty provider or a null answer ends the run silently, after the start line was already
    // written.
    auto target = tovenmarkProvider_ ? tovenmarkProvider_() : nullptr;
    if (!target) co_return;
    // The key is moved out and the settings copied into the closure, so the main-actor work owns
    // its data instead of referring into this coroutine's frame.
    auto startOnMain = [target, sdkKey = std::move(config->sdkKey), configuration] {
        target->initialize(sdkKey, configuration);
    };
    co_await concurrency::onMain(std::move(startOnMain));
}

bool registerSwiftAutoInit(objc::Runtime& runtime) {
    objc::MethodTable methods;
    methods.emplace(std::string(SwiftAutoInit::performSelector),
                    [](const objc::Class&, const objc::Arguments&) -> std::any {
                        SwiftAutoInit::performAutoInitFromObjC();
                        return {};
                    });
    auto registered = runtime.registerClass(std::string(SwiftAutoInit::className),
                                            objc::Runtime::rootClassName, std::move(methods));
    // A class already registered counts as success, so a second registration answers true; any
    // other runtime error answers false.
    return registered.has_value() ||
           registered.error().kind == objc::RuntimeError::Kind::classAlreadyRegistered;
}

}  // namespace tvm
