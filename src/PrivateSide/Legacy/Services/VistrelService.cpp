/*
 * Posts usage metrics and client error reports for the legacy interface. Each request goes to an
 * address built from the configured zone and brand ids and the framework's "VI_ENDPOINT_PATH"
 * setting. `configure` and `setClientType` write one state behind a mutex. `recordMetric` and
 * `reportError` copy that state once and pass the copy to every helper, so one request's address,
 * headers, query and body all come from the same configuration. Requests are sent through the
 * injected URL session, and their completions only log the outcome.
 */
#include "PrivateSide/Legacy/Services/VistrelService.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

#include "PrivateSide/Common/Network/FormEncoding.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Common/Settings/LegacyServiceAddress.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/uikit/UIDevice.hpp"

namespace tvm {

namespace {

// The framework Info.plist key that holds the host part used by `legacyServiceAddress`.
constexpr std::string_view endpointKey = "VI_ENDPOINT_PATH";
constexpr std::string_view couldNotLoadEndpoint = "Could not load endpoint URL from settings";
constexpr std::string_view errorRecordingMetric = "Error while recording metric";

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Only a text "CFBundleName" counts; a missing bundle, a missing entry or a non-text entry gives
// none.
std::optional<std::string> bundleName(const std::shared_ptr<const foundation::Bundle>& bundle) {
    if (!bundle) return std::nullopt;
    const foundation::PropertyListValue* name = bundle->object("CFBundleName");
    if (name == nullptr || name->string() == nullptr) return std::nullopt;
    return *name->string();
}

}  // namespace

VistrelService::VistrelService(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), errorLogSampling_(dependencies_.errorLogSampling) {
    auto& d = dependencies_;
    // All six collaborators must be given; the framework bundle alone gets a default lookup by
    // identifier.
    if (!d.urlSession || !d.logger || !d.mainBundle || !d.device || !d.clock || !d.random)
        missingCollaborator(
            "the legacy service needs its session, logger, main bundle, device, clock and random source");
    if (!d.frameworkBundle) {
        d.frameworkBundle = [] {
            return foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier);
        };
    }
}

// Returns a copy, so callers read a consistent set of fields without holding the lock.
VistrelService::State VistrelService::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void VistrelService::configure(const std::string& brandId, const std::string& zoneId,
                               const std::string& appName, const std::string& sdkVersion) {
    // Client type is not touched here, so a type set earlier survives a reconfiguration.
    std::lock_guard lock(mutex_);
    state_.brandId = brandId;
    state_.zoneId = zoneId;
    state_.appName = appName;
    state_.sdkVersion = sdkVersion;
}

std::string VistrelService::clientType() const {
    std::lock_guard lock(mutex_);
    return state_.clientType;
}

void VistrelService::setClientType(std::string clientType) {
    std::lock_guard lock(mutex_);
    state_.clientType = std::move(clientType);
}

std::string VistrelService::zoneId() const {
    return state().zoneId;
}
std::string VistrelService::brandId() const {
    return state().brandId;
}
std::string VistrelService::appName() const {
    return state().appName;
}
std::string VistrelService::sdkVersion() const {
    return state().sdkVersion;
}

void VistrelService::logError(std::string_view message, LogMetadata metadata) const {
    dependencies_.logger->logError(LogTag::voc, message, metadata, true);
}

std::optional<std::string> VistrelService::endpointURL() const {
    return endpointURL(state());
}

std::optional<std::string> VistrelService::endpointURL(const State& state) const {
    // The zone id is checked before the brand id, so when both are empty only the zone message is
    // logged.
    if (state.zoneId.empty()) {
        logError("Service not initialized with zone ID");
        return std::nullopt;
    }
    if (state.brandId.empty()) {
        logError("Service not initialized with brand ID");
        return std::nullopt;
    }
    const auto framework = dependencies_.frameworkBundle();
    const foundation::PropertyListValue* setting = framework ? framework->object(endpointKey) : nullptr;
    // A missing, empty or non-text setting forms no host; ids that could steer the request elsewhere are
    // refused by the same checked helper as the remote error log's.
    std::optional<std::string> address;
    // A setting that is missing or not text leaves the address empty and takes the same "Could not
    // retrieve URL" path as a refused address.
    if (setting != nullptr && setting->string() != nullptr) {
        address = legacyServiceAddress(state.zoneId, state.brandId, *setting->string(), enginePath);
    }
    if (!address) {
        logError("Could not retrieve URL");
        return std::nullopt;
    }
    return address;
}

std::optional<foundation::URLRequest> VistrelService::makeRequest(const std::string& url,
                                                                  const std::string& method) const {
    return makeRequest(state(), url, method);
}

std::optional<foundation::URLRequest> VistrelService::makeRequest(const State& state, const std::string& url,
                                                                  const std::string& method) const {
    // An address that does not parse logs an error and gives no request, and callers then log
    // their own failure.
    auto parsed = foundation::URL::make(url);
    if (!parsed) {
        logError("Error while generating URL in VistrelService");
        return std::nullopt;
    }
    foundation::URLRequest request(std::move(*parsed),
                                   foundation::URLRequest::CachePolicy::useProtocolCachePolicy,
                                   foundation::URLRequest::defaultTimeoutInterval);
    request.setHTTPMethod(method);
    // The reply is limited to `maximumReplyBytes`.
    request.setMaximumResponseBytes(maximumReplyBytes);
    // A name with a line break is refused by the request itself; the request goes without the header then.
    request.setValue(state.appName, "Referer");
    return request;
}

std::vector<foundation::URLQueryItem> VistrelService::defaultQueryItems() const {
    return defaultQueryItems(state());
}

std::vector<foundation::URLQueryItem> VistrelService::defaultQueryItems(const State& state) const {
    // The device description is read again on each call, so the OS version and model are current
    // for each request.
    const DeviceDescription device = dependencies_.device();
    return {
        {"T_CLIENTTYPE", state.clientType},
        {"T_CLIENTVERSION", state.sdkVersion},
        {"T_DEVICEOS", device.systemVersion},
        {"T_DEVICETYPE", device.model},
    };
}

void VistrelService::recordMetric(const std::string& metric, const std::string& id,
                                  const std::optional<std::string>& creativeId,
                                  const std::optional<std::string>& actionSetId) {
    const State current = state();
    // No endpoint and an unparsable endpoint both end with the same "Could not load endpoint" log.
    const auto endpoint = endpointURL(current);
    auto components = endpoint ? foundation::URLComponents::parse(*endpoint)
                               : std::expected<foundation::URLComponents, foundation::URLError>(
                                     std::unexpected(foundation::URLError{}));
    if (!components) {
        logError(couldNotLoadEndpoint);
        return;
    }
    // Ids starting with "ZN" are treated as zone ids. For example "ZN12" sends T_ZID and T_BID,
    // while any other id sends T_VIID, T_BID, T_CID and T_ASID.
    const bool zone = id.starts_with("ZN");
    const auto location = bundleName(dependencies_.mainBundle());
    // A host bundle without a text name stops the metric before anything is sent.
    if (!location) {
        logError(errorRecordingMetric);
        return;
    }
    // The time is truncated to whole seconds, so a clock reading of 1234.9 sends "r=1234".
    const auto seconds = static_cast<std::int64_t>(std::trunc(dependencies_.clock().timeIntervalSince1970()));
    std::vector<foundation::URLQueryItem> items;
    // The metric name itself becomes a query field with value "1", placed before the id fields.
    items.push_back({metric, "1"});
    if (zone) {
        items.push_back({"T_ZID", id});
        items.push_back({"T_BID", current.brandId});
    } else {
        items.push_back({"T_VIID", id});
        items.push_back({"T_BID", current.brandId});
        // The creative and action-set items are added even when those ids are absent.
        items.push_back({"T_CID", creativeId});
        items.push_back({"T_ASID", actionSetId});
    }
    items.push_back({"T_LOC", *location});
    items.push_back({"r", std::to_string(seconds)});
    // The four default items (client type, client version, OS version, device model) always come
    // last.
    for (auto& item : defaultQueryItems(current)) items.push_back(std::move(item));
    components->setQueryItems(items);

    const auto address = components->string();
    auto request = address ? makeRequest(current, *address, "POST") : std::nullopt;
    if (!request) {
        logError(errorRecordingMetric);
        return;
    }
    // The ids were checked as host labels above, so they cannot add fields to the body.
    request->setHTTPBody(bytesOf("ZoneID=" + current.zoneId + "&BrandID=" + current.brandId));

    dependencies_.logger->logInfo(LogTag::voc, "Recording metric", {{"metricType", metric}});
    auto completion = [logger = dependencies_.logger, metric](std::optional<std::vector<std::uint8_t>>,
                                                              std::optional<foundation::HTTPURLResponse>,
                                                              std::optional<foundation::URLError> error) {
        // Only a transport error counts as a failure; any HTTP status is logged as "Metric
        // recorded".
        if (error) {
            logger->logError(LogTag::voc, "Error reporting metric",
                             {{"metricType", metric}, {"error", error->text()}}, true);
        } else {
            logger->logInfo(LogTag::voc, "Metric recorded", {{"metricType", metric}});
        }
    };
    const auto task = dependencies_.urlSession->dataTask(std::move(*request), std::move(completion));
    // A session that returns no task means nothing is sent and nothing more is logged.
    if (task) task->resume();
}

bool VistrelService::sampled() const {
    // A rate of 0 or below never samples, and 100 or above always does; in between, a rate of 25
    // samples when a draw between 0 and 100 comes out at 25 or less.
    if (errorLogSampling_ <= 0) return false;
    if (errorLogSampling_ >= 100) return true;
    return dependencies_.random->uniformReal(0, 100) <= errorLogSampling_;
}

void VistrelService::reportError(const std::string& message, std::optional<bool> bypassSampling) {
    // The message is always logged locally first, even when the post below is dropped by sampling
    // or fails.
    logError(message);
    const State current = state();
    const auto endpoint = endpointURL(current);
    if (!endpoint) {
        logError(couldNotLoadEndpoint);
        return;
    }
    // The error page is appended to the same endpoint that metrics use.
    auto components = foundation::URLComponents::parse(*endpoint + std::string(errorReportPage));
    if (!components) {
        logError(couldNotLoadEndpoint);
        return;
    }
    std::vector<foundation::URLQueryItem> items{{"action", "ClientLog"}};
    for (auto& item : defaultQueryItems(current)) items.push_back(std::move(item));
    components->setQueryItems(items);

    // Only unreserved characters stay raw: "&", "=" and "+" in the text can neither add fields nor
    // turn into spaces.
    const std::string text = percentEncodeUnreserved(message + " Brand:" + current.brandId + " ");
    const auto address = components->string();
    auto request = address ? makeRequest(current, *address, "POST") : std::nullopt;
    if (!request) {
        logError(couldNotLoadEndpoint);
        return;
    }
    request->setHTTPBody(bytesOf("LevelName=error&Message=" + text));
    request->setValue("application/x-www-form-urlencoded", "Content-Type");

    // Sampling is checked only after the request is built, so an endpoint or address failure is
    // logged even for a report that sampling would drop. Passing `bypassSampling` as true always
    // posts.
    if (!bypassSampling.value_or(false) && !sampled()) return;

    auto completion = [logger = dependencies_.logger](std::optional<std::vector<std::uint8_t>>,
                                                      std::optional<foundation::HTTPURLResponse>,
                                                      std::optional<foundation::URLError> error) {
        // As with metrics, only a transport error is logged as a failure; a reply with any status
        // counts as reported.
        if (error) {
            logger->logError(LogTag::voc, "Error reporting error", {{"error", error->text()}}, true);
        } else {
            logger->logInfo(LogTag::voc, "Error has been reported");
        }
    };
    const auto task = dependencies_.urlSession->dataTask(std::move(*request), std::move(completion));
    // Nothing is resumed when the session returns no task.
    if (task) task->resume();
}

}  // namespace tvm
