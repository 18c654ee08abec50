/*
 * Turns reporting events into the wire structures and encodes those structures as JSON objects.
 * makeApiReportingEvent keeps the event's timestamp, stores its operation as raw text, and maps
 * each location segment in order through makeApiLocationSegment. The toJson overloads then write
 * each structure with JsonObjectWriter, and the payload's overload writes the metadata and the
 * events as nested members.
 */
#include "PrivateSide/Reporting/ApiReportingPayload.hpp"

#include <utility>

#include "PrivateSide/Common/Network/JsonEncoding.hpp"

namespace tvm {

// Each segment alternative becomes a category, type and identifier triple. For an intercept the
// type is the fixed text "CustomerDefined" and is not read from the segment.
ApiLocationSegment makeApiLocationSegment(const LocationSegment& segment) {
    struct Map {
        ApiLocationSegment operator()(const LocationSegment::AppElement& s) const {
            return {"appElement", std::string(toRaw(s.type)), s.identifier};
        }
        ApiLocationSegment operator()(const LocationSegment::Intercept& s) const {
            return {"intercept", "CustomerDefined", s.identifier};
        }
        ApiLocationSegment operator()(const LocationSegment::Action& s) const {
            return {"action", std::string(toRaw(s.type)), s.identifier};
        }
        ApiLocationSegment operator()(const LocationSegment::Node& s) const {
            // Unlike the other alternatives, a node's identifier goes through toRaw rather than
            // being copied as text.
            return {"node", std::string(toRaw(s.type)), std::string(toRaw(s.identifier))};
        }
    };
    // std::visit calls the operator for whichever alternative the segment holds, so an alternative
    // with no operator here stops this from compiling.
    return std::visit(Map{}, segment.value);
}

ApiReportingEvent makeApiReportingEvent(const ReportingEvent& event) {
    ApiReportingEvent result{event.timestamp, std::string(toRaw(event.operation)), {}};
    // The segments are appended below in the event's order, and reserving first avoids regrowing
    // the vector.
    result.segments.reserve(event.segments.size());
    for (const auto& segment : event.segments) result.segments.push_back(makeApiLocationSegment(segment));
    return result;
}

nlohmann::json toJson(const ApiReportingMetadata& metadata) {
    JsonObjectWriter object;
    object.add("projectId", metadata.projectId);
    object.add("brandId", metadata.brandId);
    object.add("brandDc", metadata.brandDc);
    // take() is called on an rvalue so the built object is handed over rather than copied.
    return std::move(object).take();
}

nlohmann::json toJson(const ApiLocationSegment& segment) {
    JsonObjectWriter object;
    object.add("category", segment.category);
    object.add("type", segment.type);
    object.add("identifier", segment.identifier);
    return std::move(object).take();
}

nlohmann::json toJson(const ApiReportingEvent& event) {
    JsonObjectWriter object;
    object.add("timestamp", event.timestamp);
    object.add("operation", event.operation);
    object.add("segments", event.segments);
    return std::move(object).take();
}

nlohmann::json toJson(const ApiReportingPayload& payload) {
    JsonObjectWriter object;
    object.add("metadata", payload.metadata);
    object.add("events", payload.events);
    return std::move(object).take();
}

}  // namespace tvm
