#pragma once

#include <fmt/format.h>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Network/JSONCodec.hpp"
#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/concurrency/Task.hpp"
#include "support/RecordingLog.hpp"
#include "support/RunTask.hpp"

namespace definitionstest {

using tvmtest::runTask;

/// `json` decoded as `T` through the codec, its failure line going to `log`.
template <typename T>
std::expected<T, tvm::ApiError> decode(std::string_view json, std::shared_ptr<tvmtest::RecordingLog> log) {
    const tvm::JSONCodec codec(std::move(log));
    const std::vector<std::uint8_t> bytes(json.begin(), json.end());
    return codec.decodeResponse<T>(bytes);
}

/// `json` decoded as `T` directly (a test's own inputs, which must decode).
template <typename T>
T decodeValue(std::string_view json) {
    const auto document = nlohmann::json::parse(json);
    return tvm::JsonValue(document).as<T>();
}

/// A whole definition document around the given node map (a JSON object text).
inline std::string definitionWithNodes(std::string_view nodes, std::string_view interceptId = "I1") {
    return std::string(R"({"interceptId":")") + std::string(interceptId) +
           R"(","projectId":"P1","interceptRevision":1,"evaluationLogic":{"nodes":)" + std::string(nodes) +
           R"(},"actions":[],"interceptStatus":"ACTIVE","embeddedData":[]})";
}

/// A definition that shows one action after the custom event `eventName`: INIT, then the evaluation
/// node "EVENT" waiting for the event, then the action node "ACT"; the action is listed too.
inline std::string definitionShowingAfterEvent(std::string_view interceptId, std::string_view eventName,
                                               std::string_view actionType, std::string_view actionId) {
    const nlohmann::json action{{"actionType", actionType}, {"actionId", actionId}};
    nlohmann::json nodes{
        {"INIT", {{"type", "INIT"}, {"id", "INIT"}, {"nextNodes", {"EVENT"}}}},
        {"EVENT",
         {{"type", "EVALUATION"},
          {"id", "EVENT"},
          {"evaluationType", "CUSTOM_EVENT"},
          {"nextNodes", {"ACT"}},
          {"condition",
           {{"type", "CONDITION"},
            {"condition",
             {{"property", "name"},
              {"operator", "EQ"},
              {"operand", {{"valueType", "STRING"}, {"value", eventName}}}}}}}}},
        {"ACT", {{"type", "ACTION"}, {"id", "ACT"}, {"actionType", actionType}, {"actionId", actionId}}},
    };
    auto definition = nlohmann::json::parse(definitionWithNodes(nodes.dump(), interceptId));
    definition["actions"] = nlohmann::json::array({action});
    return definition.dump();
}

/// A definition whose one evaluation node "E" carries `condition` (a JSON text).
inline std::string definitionWithCondition(std::string_view condition) {
    return definitionWithNodes(
        std::string(R"({"E":{"type":"EVALUATION","id":"E","evaluationType":"CUSTOM_PROPERTY","condition":)") +
        std::string(condition) + "}}");
}

/// A comparison leaf on property "p" with the given operand (a JSON text).
inline std::string leafWithOperand(std::string_view operand) {
    return std::string(R"({"type":"CONDITION","condition":{"property":"p","operator":"EQ","operand":)") +
           std::string(operand) + "}}";
}

/// A condition tree `levels` deep: joining nodes down to one leaf.
inline std::string nestedCondition(std::size_t levels) {
    std::string text;
    for (std::size_t level = 1; level < levels; ++level) text += R"({"type":"AND","children":[)";
    text += leafWithOperand(R"({"valueType":"STRING","value":"x"})");
    for (std::size_t level = 1; level < levels; ++level) text += "]}";
    return text;
}

/// A definition of `count` evaluation nodes side by side in one node map, each waiting for a custom
/// event (about 66 bytes a node): the widest container a reply can hold.
inline std::string definitionOfManyNodes(std::size_t count) {
    std::string nodes = "{";
    nodes.reserve(count * 80);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = fmt::format("N{}", i);
        if (i > 0) nodes += ',';
        nodes += '"' + id + R"(":{"type":"EVALUATION","id":")" + id +
                 R"(","evaluationType":"CUSTOM_EVENT","nextNodes":[]})";
    }
    nodes += '}';
    return definitionWithNodes(nodes);
}

/// A configuration listing `count` intercepts "SI_0", "SI_1", ...
inline std::string configurationOfManyIntercepts(std::size_t count) {
    std::string text = R"({"brandId":"B1","projectId":"P1","brandDc":"fra1","interceptsList":[)";
    text.reserve(count * 64);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text +=
            R"({"interceptName":"n","interceptId":"SI_)" + std::to_string(i) + R"(","interceptRevision":1})";
    }
    return text + "]}";
}

}  // namespace definitionstest
