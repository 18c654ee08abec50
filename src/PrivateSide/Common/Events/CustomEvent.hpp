#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tvm {

/// A custom event: `key` is the event family (`customEventKey` for the host's reports), `value` the
/// name the host reported.
struct CustomEvent {
    static constexpr std::string_view customEventKey = "CUSTOM_EVENT";

    std::string key;
    std::int64_t timestamp = 0;  // milliseconds since 1970
    std::string value;
};

}  // namespace tvm
