#pragma once

#include <string>
#include <utility>

#include "TovenmarkExperience/Export.hpp"

/// A screen the host reports: its name and its kind. Equal when both texts are.
class TVM_EXPORT TovenmarkScreen {
public:
    TovenmarkScreen(std::string screenName, std::string screenType)
        : screenName_(std::move(screenName)), screenType_(std::move(screenType)) {}

    const std::string& screenName() const noexcept { return screenName_; }
    const std::string& screenType() const noexcept { return screenType_; }

    friend bool operator==(const TovenmarkScreen&, const TovenmarkScreen&) = default;

private:
    std::string screenName_;
    std::string screenType_;
};
