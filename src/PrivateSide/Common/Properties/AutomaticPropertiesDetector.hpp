#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Properties/AutomaticProperties.hpp"
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "platform/concurrency/Task.hpp"

namespace foundation {
class Bundle;
}
namespace uikit {
class UIDevice;
}

namespace tvm {

/// Detects the automatic properties.
class AutomaticPropertiesDetecting {
public:
    virtual ~AutomaticPropertiesDetecting() = default;

    /// Every automatic property with its text; always all of them, a value that cannot be found being
    /// the fallback text. Runs on the main actor, because it asks the device.
    virtual AutomaticPropertiesSnapshot detect() = 0;

    /// Reads ahead, once and on the calling thread (not the main one), what `detect` would otherwise
    /// read from disk, or store, on the main actor; `detect` then finds it in memory. Nothing by default.
    virtual void prepare() {}
};

/// Runs `detector->detect()` on the main actor and answers its result, from any task (inline when
/// already on the main thread). The main loop must be running for a task off the main thread to resume.
concurrency::Task<AutomaticPropertiesSnapshot> detectOnMainActor(
    std::shared_ptr<AutomaticPropertiesDetecting> detector);

/// Detects the six properties afresh on every call; holds nothing but its collaborators, so it is
/// as thread-safe as they are.
class AutomaticPropertiesDetector final : public AutomaticPropertiesDetecting {
public:
    /// The fallback the framework uses for every value it cannot find.
    static constexpr const char* defaultUnknown = "Unknown";

    /// Answers the device to ask. Called on the main actor, once per detection, and by `prepare` on its
    /// thread; the device must outlive the detection.
    using DeviceProvider = std::function<const uikit::UIDevice&()>;
    /// Answers the framework's own version setting, or none when its bundle does not carry one.
    using FrameworkVersionProvider = std::function<std::optional<std::string>()>;

    /// Every collaborator is required; the composition root hands in the process's own (the standard
    /// user defaults, the main bundle, the current device, the framework's version).
    AutomaticPropertiesDetector(std::string unknown,
                                std::shared_ptr<ClientDetailsProviderProtocol> clientDetailsProvider,
                                std::shared_ptr<const foundation::Bundle> appBundle,
                                DeviceProvider deviceProvider, FrameworkVersionProvider frameworkSdkVersion,
                                std::shared_ptr<TovenmarkLogProtocol> log);

    AutomaticPropertiesSnapshot detect() override;
    /// The device's files (its description and the vendor identifier, created when missing) and the
    /// framework's settings.
    void prepare() override;

private:
    std::string sdkVersion();
    std::string appVersion() const;

    std::string unknown_;
    std::shared_ptr<ClientDetailsProviderProtocol> clientDetailsProvider_;
    std::shared_ptr<const foundation::Bundle> appBundle_;
    DeviceProvider deviceProvider_;
    FrameworkVersionProvider frameworkSdkVersion_;
    std::shared_ptr<TovenmarkLogProtocol> log_;
};

}  // namespace tvm
