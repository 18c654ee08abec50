#pragma once

#include <concepts>
#include <set>

#include "TovenmarkExperience/TovenmarkConfiguration.hpp"

namespace tvm {

/// What the detectors read of a configuration: the three capture switches.
template <typename T>
concept DetectorsConfiguration = requires(const T& configuration) {
    { configuration.screenAutoCaptureUIKit() } -> std::convertible_to<bool>;
    { configuration.screenAutoCaptureSwiftUI() } -> std::convertible_to<bool>;
    { configuration.buttonAutoCaptureUIKit() } -> std::convertible_to<bool>;
};

static_assert(DetectorsConfiguration<TovenmarkConfiguration>);

/// A kind of screen whose appearance is tracked.
enum class NavigationTrackingOption { uiKit, swiftUI };

using NavigationTrackingOptions = std::set<NavigationTrackingOption>;

}  // namespace tvm
