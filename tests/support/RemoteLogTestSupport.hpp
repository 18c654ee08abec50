#pragma once

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "support/FrameworkRig.hpp"

#include "support/RunTask.hpp"

namespace remotelogtest {

using FakeClientDetails = tvmtest::FakeClientDetails;
using tvmtest::runTask;

/// The device every test reports: one of the tests' own, so a read of the process's device would show.
inline uikit::UIDevice& reportedDevice() {
    static auto* device = new uikit::UIDevice(nullptr, {});  // never destroyed, as the process's one
    return *device;
}
inline const uikit::UIDevice& readReportedDevice() {
    return reportedDevice();
}
inline void setUpDevice() {
    reportedDevice().setSystemVersion("17.2");
    reportedDevice().setName("QA Phone / 7");
}

inline int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/// A form body read back: "%XX" decoded, names in the order they came.
inline std::vector<std::pair<std::string, std::string>> decodeForm(std::string_view body) {
    const auto decode = [](std::string_view text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                hexValue(text[i + 2]) >= 0) {
                out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        const auto end = std::min(body.find('&', start), body.size());
        const auto field = body.substr(start, end - start);
        const auto equals = field.find('=');
        fields.emplace_back(decode(field.substr(0, equals)),
                            equals == std::string_view::npos ? "" : decode(field.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

/// The members of a payload, which must be a JSON object of texts.
inline std::map<std::string, std::string> payloadMembers(const std::string& payload) {
    std::map<std::string, std::string> members;
    const auto parsed = nlohmann::json::parse(payload);
    for (const auto& [key, value] : parsed.items()) {
        members.emplace(key, value.get<std::string>());
    }
    return members;
}

}  // namespace remotelogtest
