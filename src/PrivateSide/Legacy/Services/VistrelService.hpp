#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Legacy/Services/URLSessionProtocol.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/RandomSource.hpp"
#include "platform/foundation/URLQueryItem.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace tvm {

/// The client of the legacy service as the rest of the framework reaches it.
class VistrelServiceProtocol {
public:
    virtual ~VistrelServiceProtocol() = default;

    /// Sends one metric ("T_Impress", "T_Click") for a zone id (beginning with "ZN") or an intercept id.
    virtual void recordMetric(const std::string& metric, const std::string& id,
                              const std::optional<std::string>& creativeId,
                              const std::optional<std::string>& actionSetId) = 0;
    /// Logs `message` as an error and reports it to the service, sampled unless `bypassSampling` is true.
    virtual void reportError(const std::string& message,
                             std::optional<bool> bypassSampling = std::nullopt) = 0;

    /// The project, the host application and the framework version the requests carry.
    virtual void configure(const std::string& brandId, const std::string& zoneId, const std::string& appName,
                           const std::string& sdkVersion) = 0;
    virtual std::string clientType() const = 0;
    virtual void setClientType(std::string clientType) = 0;
};

/// Records impression and click metrics and reports errors to the legacy service, at a host formed from
/// the zone and brand ids under the service's domain (the framework setting "VI_ENDPOINT_PATH").
///
/// The ids are outside input: an id that could move the request to another host is refused, as the
/// remote error log refuses it, and nothing is sent. Failures end the operation with an error line (tag
/// VOC, forwarded); nothing is thrown, retried or queued. Requests complete on the URL session's queue,
/// where only logging happens. Safe from any thread.
class VistrelService final : public VistrelServiceProtocol {
public:
    static constexpr std::string_view REACT_NATIVE_PROPERTY = "Tovenmark_IS_REACT_NATIVE";
    static constexpr std::string_view FLUTTER_PROPERTY = "Tovenmark_IS_FLUTTER";
    /// The service's engine path on the project's host; the error reports go to its "Ajax.php", the
    /// address the remote error log posts to.
    static constexpr std::string_view enginePath = "/VistrelEngine/";
    static constexpr std::string_view errorReportPage = "Ajax.php";
    /// Body bytes a reply may have (metrics and error reports are only acknowledged).
    static constexpr std::size_t maximumReplyBytes = 64u << 10;

    /// What the device reports of itself.
    struct DeviceDescription {
        std::string systemVersion{};
        std::string model{};
    };

    /// Everything the service reads from outside; all required but the framework bundle, which is
    /// looked up by the framework's identifier when not given.
    struct Dependencies {
        std::shared_ptr<URLSessionProtocol> urlSession{};
        std::shared_ptr<TovenmarkLogProtocol> logger{};
        /// The framework bundle, looked up on every use (tests register their own).
        std::function<std::shared_ptr<const foundation::Bundle>()> frameworkBundle{};
        /// The host application's bundle.
        std::function<std::shared_ptr<const foundation::Bundle>()> mainBundle{};
        std::function<DeviceDescription()> device{};
        WallClock clock{};
        std::shared_ptr<foundation::RandomSource> random{};
        /// The percentage of error reports sent; nothing changes it while the service lives.
        double errorLogSampling = 0;
    };

    /// The URL session, logger, main bundle, device and random source are required.
    explicit VistrelService(Dependencies dependencies);

    /// The process's service, created on first use and never destroyed.
    static std::shared_ptr<VistrelService> shared();

    /// "https://" + the zone id without "_" in lower case + "-" + the brand id + "." + the domain, then
    /// the engine path; none (with its error line) when the service is not configured, the setting is
    /// missing, empty or not text, or the ids are refused.
    std::optional<std::string> endpointURL() const;
    /// A POST-ready request for `url` with a 60-second limit and the "Referer" header set to the
    /// application's name; none when `url` is no URL.
    std::optional<foundation::URLRequest> makeRequest(const std::string& url,
                                                      const std::string& method) const;
    /// "T_CLIENTTYPE", "T_CLIENTVERSION", "T_DEVICEOS", "T_DEVICETYPE", in this order.
    std::vector<foundation::URLQueryItem> defaultQueryItems() const;

    void recordMetric(const std::string& metric, const std::string& id,
                      const std::optional<std::string>& creativeId,
                      const std::optional<std::string>& actionSetId) override;
    void reportError(const std::string& message, std::optional<bool> bypassSampling = std::nullopt) override;

    void configure(const std::string& brandId, const std::string& zoneId, const std::string& appName,
                   const std::string& sdkVersion) override;
    std::string clientType() const override;
    void setClientType(std::string clientType) override;

    std::string zoneId() const;
    std::string brandId() const;
    std::string appName() const;
    std::string sdkVersion() const;
    double errorLogSampling() const { return errorLogSampling_; }

private:
    struct State {
        std::string zoneId;
        std::string brandId;
        std::string appName;
        std::string sdkVersion;
        std::string clientType = "MobileIOS";
    };
    State state() const;
    std::optional<std::string> endpointURL(const State& state) const;
    std::optional<foundation::URLRequest> makeRequest(const State& state, const std::string& url,
                                                      const std::string& method) const;
    std::vector<foundation::URLQueryItem> defaultQueryItems(const State& state) const;
    bool sampled() const;
    void logError(std::string_view message, LogMetadata metadata = {}) const;

    Dependencies dependencies_;
    const double errorLogSampling_;
    mutable std::mutex mutex_;
    State state_;
};

}  // namespace tvm
