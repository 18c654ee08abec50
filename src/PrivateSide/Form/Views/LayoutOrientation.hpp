#pragma once

#include <optional>

#include "platform/swiftui/Environment.hpp"

namespace tvm {

/// Whether a form question is laid out in the short, wide space of a phone held sideways. A view reads
/// it from its environment at each render, so it follows rotation.
struct LayoutOrientation {
    /// The environment's vertical size class; none outside a normal hierarchy.
    std::optional<swiftui::UserInterfaceSizeClass> verticalSizeClass;

    LayoutOrientation() = default;
    explicit LayoutOrientation(const swiftui::EnvironmentValues& environment)
        : verticalSizeClass(environment.get<swiftui::VerticalSizeClassKey>()) {}

    /// True exactly for a compact vertical size class; a regular or absent one gives false.
    bool isLandscape() const { return verticalSizeClass == swiftui::UserInterfaceSizeClass::compact; }
    friend bool operator==(const LayoutOrientation&, const LayoutOrientation&) = default;
};

}  // namespace tvm
