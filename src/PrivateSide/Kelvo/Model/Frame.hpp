#pragma once

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIImage.hpp"

namespace tvm {

/// How a captured frame was scaled into the video frame: the margins added and the three sizes.
struct ScalingMetadata {
    struct Margin {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;

        friend bool operator==(const Margin&, const Margin&) = default;
    };

    Margin margin{};
    uikit::CGSize originalSize{};
    uikit::CGSize scaledSize{};
    uikit::CGSize targetFrameSize{};

    friend bool operator==(const ScalingMetadata&, const ScalingMetadata&) = default;
};

/// One captured image and how it was scaled.
struct Frame {
    uikit::UIImageRef image{};
    ScalingMetadata metadata{};
};

/// Converts window sizes to recorded pixels by `scale`.
struct DimensionConverter {
    double scale = 0;
};

/// Turns captured events into timeline events, in the recorded frame's dimensions.
struct TimelineTransformer {
    DimensionConverter dimensionConverter{};
};

}  // namespace tvm
