#pragma once

#include "TovenmarkExperience/Export.hpp"

/// Which screen changes and button taps the SDK captures by itself.
class TVM_EXPORT TovenmarkConfiguration {
public:
    TovenmarkConfiguration(bool screenAutoCaptureUIKit, bool screenAutoCaptureSwiftUI,
                           bool buttonAutoCaptureUIKit) noexcept
        : screenAutoCaptureUIKit_(screenAutoCaptureUIKit),
          screenAutoCaptureSwiftUI_(screenAutoCaptureSwiftUI),
          buttonAutoCaptureUIKit_(buttonAutoCaptureUIKit) {}

    /// Capture UIKit screen changes automatically.
    bool screenAutoCaptureUIKit() const noexcept { return screenAutoCaptureUIKit_; }
    /// Capture SwiftUI screen changes automatically.
    bool screenAutoCaptureSwiftUI() const noexcept { return screenAutoCaptureSwiftUI_; }
    /// Capture UIKit button taps automatically.
    bool buttonAutoCaptureUIKit() const noexcept { return buttonAutoCaptureUIKit_; }

private:
    bool screenAutoCaptureUIKit_;
    bool screenAutoCaptureSwiftUI_;
    bool buttonAutoCaptureUIKit_;
};
