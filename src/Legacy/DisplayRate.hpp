#pragma once

#include <string_view>

#include "platform/objc/Object.hpp"

namespace tvm {

/// A class of the older interface kept for hosts that still name it; it has no fields and nothing uses it.
class DisplayRate final : public objc::Object {
public:
    static constexpr std::string_view className = "TovenmarkExperience.DisplayRate";

    /// The runtime class with the class selector "init".
    static const objc::Class& classObject();

    DisplayRate();
};

}  // namespace tvm
