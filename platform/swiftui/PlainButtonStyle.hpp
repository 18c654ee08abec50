#pragma once

#include "platform/swiftui/View.hpp"

namespace swiftui {

/// The plain button style: the label as it is, with no button chrome ("plain" in outlines).
class PlainButtonStyle final : public ButtonStyle {
public:
    static ButtonStyleRef shared() {
        static const auto* style = new ButtonStyleRef(std::make_shared<PlainButtonStyle>());
        return *style;
    }
    std::string name() const override { return "plain"; }
    View makeBody(const ButtonStyleConfiguration& configuration) const override {
        return configuration.label;
    }
};

}  // namespace swiftui
