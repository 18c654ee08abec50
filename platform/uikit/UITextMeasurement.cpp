/*
 * Holds a replaceable process-wide text measurer behind a mutex and sends every measurement
 * through it. When none is set, it falls back to the declarative toolkit's default measure, given
 * the font's point size.
 */
#include "platform/uikit/UITextMeasurement.hpp"

#include <mutex>
#include <utility>

#include "platform/swiftui/Style.hpp"

namespace uikit {

namespace {

struct MeasurerSlot {
    std::mutex mutex;
    UITextMeasurer measurer;
};

MeasurerSlot& slot() {
    static auto* instance = new MeasurerSlot();  // never destroyed: views may measure during exit
    return *instance;
}

}  // namespace

void UITextMeasurement::setMeasurer(UITextMeasurer measurer) {
    auto& current = slot();
    std::lock_guard lock(current.mutex);
    current.measurer = std::move(measurer);
}

CGSize UITextMeasurement::measure(std::string_view text, const UIFont& font,
                                  std::optional<CGFloat> proposedWidth, std::optional<int> lineLimit) {
    UITextMeasurer measurer;
    {
        auto& current = slot();
        std::lock_guard lock(current.mutex);
        // Copied under the lock and called after the lock is released, so a measurer may itself
        // call measure or setMeasurer without deadlocking.
        measurer = current.measurer;
    }
    if (measurer) return measurer(text, font, proposedWidth, lineLimit);
    return swiftui::defaultTextMeasure(text, font.pointSize(), proposedWidth, lineLimit);
}

}  // namespace uikit
