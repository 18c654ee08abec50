#pragma once

#include <string>

namespace tvm {

/// One screen of a screen change; equal when both texts are.
struct ScreenHierarchyElement {
    std::string screenName;
    std::string screenType;

    friend bool operator==(const ScreenHierarchyElement&, const ScreenHierarchyElement&) = default;
};

}  // namespace tvm
