#pragma once

#include "platform/uikit/UIGraphicsImageRenderer.hpp"

namespace tvm {

/// The renderer a recorder would capture frames with: one pixel per point, opaque, standard range.
/// Nothing creates it.
class OptimizedImageRenderer : public uikit::UIGraphicsImageRenderer {
public:
    explicit OptimizedImageRenderer(uikit::CGSize size)
        : uikit::UIGraphicsImageRenderer(size, optimizedFormat()) {}

private:
    static uikit::UIGraphicsImageRendererFormat optimizedFormat() {
        return {.scale = 1.0,
                .opaque = true,
                .preferredRange = uikit::UIGraphicsImageRendererFormat::Range::standard};
    }
};

}  // namespace tvm
