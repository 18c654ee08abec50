/*
 * Draws the web survey screen and its error view, and handles the close button. Texts and the
 * warning image come from the framework bundle when it is found, otherwise from the host's main
 * bundle held in the environment. The content view observes its view model and stacks layers over
 * a background: the web view (transparent until loaded), a spinner while loading, and the error
 * view on failure. It starts the model's `onAppear` as a task of the view. Closing reports a
 * dismiss only if the page was never touched, then asks the model to close.
 */
#include "PrivateSide/WebSurvey/BTSContentView.hpp"

#include "PrivateSide/Form/Icons/ImageAsset.hpp"
#include "PrivateSide/Form/Views/HostEnvironment.hpp"
#include "PrivateSide/WebSurvey/BTSWebViewRepresentable.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/swiftui/ViewGraph.hpp"
#include "platform/uikit/UIColor.hpp"

namespace tvm {

namespace {

// The platform's secondary label colour, in both appearances.
swiftui::Color secondaryForeground() {
    // Built once and reused. The closure is evaluated per trait collection, so the colour follows
    // the appearance it is drawn in.
    static const auto color = uikit::UIColor::dynamic([](const uikit::UITraitCollection& traits) {
        return traits.userInterfaceStyle == uikit::UIUserInterfaceStyle::dark
                   ? uikit::UIColor::rgba(235.0 / 255, 235.0 / 255, 245.0 / 255, 0.6)
                   : uikit::UIColor::rgba(60.0 / 255, 60.0 / 255, 67.0 / 255, 0.6);
    });
    return swiftui::Color(color);
}

}  // namespace

std::shared_ptr<const foundation::Bundle> btsResourceBundle(const swiftui::EnvironmentValues& environment) {
    auto framework = foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier);
    // A null framework bundle falls back to the environment's host bundle.
    return framework ? framework : hostMainBundle(environment);
}

std::string btsLocalizedString(std::string_view key, const swiftui::EnvironmentValues& environment) {
    // The bundle is dereferenced, so one of the two bundles must exist.
    return foundation::localizedString(*btsResourceBundle(environment), key);
}

swiftui::View BTSErrorContentView::view() const {
    using swiftui::View;
    return View::component("BTSErrorContentView", [](swiftui::ViewContext& context) {
        const auto& environment = context.environment();
        // The image is loaded only to learn its natural size. When it is missing, 48×48 is
        // assumed, which matches the frame applied below.
        const auto image = loadImage(ImageAsset::warningIcon, btsResourceBundle(environment), nullptr);
        const auto natural = image ? image->size() : uikit::CGSize{48, 48};
        // Template rendering lets `foregroundColor` tint the icon. The icon is hidden from
        // accessibility because the text below carries the message.
        return View::vStack({View::image(std::string(toRaw(ImageAsset::warningIcon)), natural)
                                 .renderingModeTemplate()
                                 .resizable()
                                 .scaledToFit()
                                 .frame(48, 48)
                                 .foregroundColor(secondaryForeground())
                                 .accessibilityHidden(true),
                             View::text(btsLocalizedString("BTSError", environment))
                                 .font(swiftui::Font::body())
                                 .foregroundColor(secondaryForeground())
                                 .multilineTextAlignment(swiftui::TextAlignment::center)},
                            12, swiftui::HorizontalAlignment::center)
            .padding(swiftui::Edges::horizontal, 32);
    });
}

void BTSContentView::closeButtonTapped() const {
    // With no view model, a tap does nothing.
    if (!viewModel) return;
    // A dismiss is sent only when the page was never interacted with and a reporter exists.
    // `close` is called either way.
    if (!viewModel->didInteractWithWebView() && viewModel->eventReporter())
        viewModel->eventReporter()->reportDismiss();
    viewModel->close();
}

swiftui::View BTSContentView::view() const {
    using swiftui::View;
    // The view is copied by value so the closures do not hold `this`. The copied `shared_ptr`
    // keeps the model alive while the view exists.
    const auto screen = *this;
    return View::component("BTSContentView", [screen](swiftui::ViewContext& context) {
        const auto& model = screen.viewModel;
        // Observing the model makes a state change rebuild this body.
        context.observe(model);
        const auto state = model->state.get();
        const BTSWebViewRepresentable representable{model->surveyRequest(), model->javaScriptBridge(),
                                                    model->navigationCoordinator()};
        std::vector<View> layers{
            View::color(swiftui::Color(uikit::UIColor::systemBackground())).ignoresSafeArea(),
            representable.view().opacity(state == BTSViewModel::ViewState::loaded ? 1.0 : 0.0),
        };
        // The spinner appears only in `loading`, and the error view only in `failed`. Both are
        // pushed after the web view, so they draw on top.
        if (state == BTSViewModel::ViewState::loading) {
            layers.push_back(
                View::progressView()
                    .controlSize(swiftui::ControlSize::large)
                    .accessibilityLabel(btsLocalizedString("BTSLoading", context.environment())));
        }
        if (state == BTSViewModel::ViewState::failed) layers.push_back(BTSErrorContentView{}.view());

        // The tap goes through `closeButtonTapped`, so the dismiss rule applies on every close by
        // button.
        auto closeButton = View::button([screen] { screen.closeButtonTapped(); }, View::systemImage("xmark"))
                               .accessibilityLabel(btsLocalizedString("BTSClose", context.environment()))
                               .accessibilityIdentifier(std::string(kBTSCloseButtonIdentifier));
        auto content = View::zStack(std::move(layers), swiftui::Alignment::center())
                           .toolbar({View::toolbarItem(swiftui::ToolbarItemPlacement::topBarTrailing,
                                                       std::move(closeButton))})
                           .navigationBarTitleDisplayMode(swiftui::TitleDisplayMode::inlineMode);
        // The task holds the model weakly so the pending task does not keep it alive.
        std::weak_ptr<BTSViewModel> weakModel = model;
        // Swipe-down dismissal is disabled, so the screen closes only through the close button and
        // its reporting path.
        return View::navigationStack(std::move(content))
            .interactiveDismissDisabled(true)
            .preferredColorScheme(swiftui::ColorScheme::light)
            .task(
                [weakModel] {
                    // `onAppear` runs only if the model still exists when the task starts.
                    if (auto alive = weakModel.lock()) alive->onAppear();
                },
                swiftui::TaskPriority::userInitiated);
    });
}

}  // namespace tvm
