#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Legacy/Services/VistrelService.hpp"
#include "platform/foundation/Bundle.hpp"

namespace tvm {

class TovenmarkProperties;

/// The legacy layer's utilities as the rest of the framework reaches them.
class SDKUtilsProtocol {
public:
    virtual ~SDKUtilsProtocol() = default;

    /// Takes the project of a start-up run, the host's and the framework's names and versions, the
    /// wrapper flags and the survey addresses.
    virtual void configure(const std::string& brandId, const std::string& zoneId,
                           const std::optional<std::string>& interceptId) = 0;
    /// Whether the embedded dialog posts its answers through headless survey sessions.
    virtual bool headlessApi() const = 0;
    virtual void setHeadlessApi(bool headlessApi) = 0;
    /// The survey site's base address and the survey engine's, from the framework's Info.plist.
    virtual std::string surveyBaseUrl() const = 0;
    virtual std::string headlessUrl() const = 0;
};

/// The current project, the host application's name, the framework's version and the survey addresses,
/// configured by every start-up run and shared by the embedded dialog and the legacy service. Every field
/// sits behind one lock, so the dialog's network completions may read what the main actor configured.
class SDKUtils final : public SDKUtilsProtocol {
public:
    /// Everything `configure` reads. The main bundle, properties and logger are required (one left out
    /// is a wiring fault); the framework bundle, when left out, is looked up by its identifier.
    struct Sources {
        /// The framework bundle, looked up on every configuration (tests register their own).
        std::function<std::shared_ptr<const foundation::Bundle>()> frameworkBundle{};
        std::function<std::shared_ptr<const foundation::Bundle>()> mainBundle{};
        /// The legacy properties store holding the wrapper flags: the legacy facade's.
        std::function<std::shared_ptr<TovenmarkProperties>()> properties{};
        std::shared_ptr<TovenmarkLogProtocol> logger{};
    };

    /// `vistrelService` is required as well.
    SDKUtils(std::shared_ptr<VistrelServiceProtocol> vistrelService, Sources sources);

    /// The process's utilities on the shared legacy service, created on first use and never destroyed.
    static std::shared_ptr<SDKUtils> shared();

    /// In order: stores the ids; takes the framework's short version and the application's name when
    /// present; hands both, with the ids, to the legacy service; sets the service's client type from the
    /// wrapper flags (React Native first, then Flutter, else unchanged); and takes "SURVEY_BASE_URL" and
    /// "ZELT_ENDPOINT_PATH" only when both are text, else logs "Unable to set survey base url".
    void configure(const std::string& brandId, const std::string& zoneId,
                   const std::optional<std::string>& interceptId) override;
    bool headlessApi() const override;
    void setHeadlessApi(bool headlessApi) override;
    std::string surveyBaseUrl() const override;
    std::string headlessUrl() const override;

    std::optional<std::string> brandId() const;
    std::optional<std::string> zoneId() const;
    std::optional<std::string> interceptId() const;
    std::string appName() const;
    std::string clientVersion() const;
    const std::shared_ptr<VistrelServiceProtocol>& vistrelService() const { return vistrelService_; }

private:
    struct State {
        std::optional<std::string> brandId;
        std::optional<std::string> zoneId;
        std::optional<std::string> interceptId;
        std::string appName;
        std::string clientVersion;
        std::string surveyBaseUrl;
        std::string headlessUrl;
        bool headlessApi = false;
    };

    const std::shared_ptr<VistrelServiceProtocol> vistrelService_;
    Sources sources_;
    mutable std::mutex mutex_;
    State state_;
};

}  // namespace tvm
