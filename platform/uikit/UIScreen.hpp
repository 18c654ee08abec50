#pragma once

#include <memory>
#include <mutex>

#include "platform/uikit/CGGeometry.hpp"

namespace uikit {

/// The display a window scene shows on. Headless, its size is whatever the host or a test sets; a new
/// screen is 390 x 844 points at scale 3 (a common phone).
class UIScreen {
public:
    UIScreen() = default;
    UIScreen(const UIScreen&) = delete;
    UIScreen& operator=(const UIScreen&) = delete;

    CGRect bounds() const;
    void setBounds(CGRect bounds);
    CGFloat scale() const;
    void setScale(CGFloat scale);

private:
    mutable std::mutex mutex_;
    CGRect bounds_ = CGRect::make(0, 0, 390, 844);
    CGFloat scale_ = 3;
};

}  // namespace uikit
