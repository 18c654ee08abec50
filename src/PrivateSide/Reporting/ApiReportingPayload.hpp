#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PrivateSide/Reporting/ReportingEvent.hpp"

namespace tvm {

/// The reporting request's body as it goes on the wire. Encode-only: every member is always written.
struct ApiReportingMetadata {
    std::string projectId;
    std::string brandId;
    std::string brandDc;
};

struct ApiLocationSegment {
    std::string category;
    std::string type;
    std::string identifier;
};

struct ApiReportingEvent {
    std::int64_t timestamp = 0;
    std::string operation;  // the raw value of the operation
    std::vector<ApiLocationSegment> segments;
};

struct ApiReportingPayload {
    ApiReportingMetadata metadata;
    std::vector<ApiReportingEvent> events;
};

ApiLocationSegment makeApiLocationSegment(const LocationSegment& segment);
ApiReportingEvent makeApiReportingEvent(const ReportingEvent& event);

nlohmann::json toJson(const ApiReportingMetadata& metadata);
nlohmann::json toJson(const ApiLocationSegment& segment);
nlohmann::json toJson(const ApiReportingEvent& event);
nlohmann::json toJson(const ApiReportingPayload& payload);

}  // namespace tvm
