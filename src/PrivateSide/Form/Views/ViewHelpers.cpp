/*
 * Implements the view helpers. readHeight and the keyboard helpers wrap a view with a geometry
 * reader or a tap gesture. distinctIdentities turns possibly repeated ids into unique view
 * identities. RoundedCornersShape builds its path with UIBezierPath.
 */
#include "PrivateSide/Form/Views/ViewHelpers.hpp"

#include <set>

#include <fmt/format.h>

#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIResponder.hpp"

namespace tvm {

swiftui::View readHeight(const swiftui::View& view, std::function<void(CGFloat)> onChange) {
    // Placed as a background, the reader is given the view's own size, so the height it reports is
    // the view's.
    const auto reader = swiftui::View::geometryReader([](const swiftui::GeometryProxy& proxy) {
        return swiftui::View::color(swiftui::Color::clear())
            .preference<HeightPreferenceKey>(proxy.size.height);
    });
    return view.background(reader, swiftui::Alignment::center())
        .onPreferenceChange<HeightPreferenceKey>([onChange = std::move(onChange)](const CGFloat& height) {
            // An empty onChange is allowed: the height still propagates, but nothing is called.
            if (onChange) onChange(height);
        });
}

void dismissKeyboard(uikit::UIApplication* application) {
    if (application == nullptr) return;
    (void)application->sendAction(uikit::UIResponder::resignFirstResponderSelector, nullptr, nullptr,
                                  nullptr);
}

swiftui::View hideKeyboardOnTap(const swiftui::View& view, uikit::UIApplication* application) {
    // The raw pointer is captured as is, so it must stay valid for as long as the view can be
    // tapped.
    return view.onTapGesture([application] { dismissKeyboard(application); }, 1);
}

std::vector<std::string> distinctIdentities(const std::vector<std::string>& ids) {
    std::vector<std::string> identities;
    std::set<std::string> taken;
    for (const auto& id : ids) {
        auto identity = id;
        // For example, ids ["a","a","a#1","a"] become "a", "a#1", "a#1#1" (because "a#1" is taken)
        // and "a#2".
        for (int occurrence = 1; taken.contains(identity); ++occurrence)
            identity = fmt::format("{}#{}", id, occurrence);
        taken.insert(identity);
        identities.push_back(std::move(identity));
    }
    return identities;
}

std::string RoundedCornersShape::name() const {
    // Corners are printed as their integer mask, so different corner sets give different names.
    return fmt::format("RoundedCornersShape({}, {})", static_cast<unsigned>(corners), radius);
}

uikit::UIBezierPath RoundedCornersShape::path(swiftui::CGRect rect) const {
    return uikit::UIBezierPath::roundedRect(rect, corners, {radius, radius});
}

}  // namespace tvm
