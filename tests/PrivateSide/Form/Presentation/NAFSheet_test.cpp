/*
 * Tests the NAF sheet's three parts. The hosting controller sets up the sheet, its detent and its
 * outside-tap handling. The view model carries content-height reports and close requests between
 * the views and the controller. The content view is rendered alone in a ViewGraph. SheetRig builds
 * a controller around fixed-height content for presenting on a Stage, while ContentRig renders
 * NAFSheetContentView at an exact 400 by 600 size and records every height it reports. Detents,
 * corner shapes and scroll bounce differ with the platform version, so tests pin it with
 * ScopedPlatformVersion, and tests of the close label register or mask the framework bundle and
 * remove it again afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Form/Presentation/NAFSheetContentView.hpp"
#include "PrivateSide/Form/Presentation/NAFSheetHostingController.hpp"
#include "PrivateSide/Form/Presentation/NAFSheetViewModel.hpp"
#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/swiftui/PlatformVersion.hpp"
#include "platform/swiftui/ScrollBounceBehavior.hpp"
#include "platform/swiftui/ViewGraph.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIView.hpp"
#include "support/HostServicesTestSupport.hpp"
#include "support/PresentationTestSupport.hpp"
#include "support/RecordingLog.hpp"

namespace {

using namespace tvm;
using presentationtest::Stage;
using swiftui::CGFloat;
using swiftui::PlatformVersion;
using swiftui::ScopedPlatformVersion;
using swiftui::View;
using Detent = uikit::UISheetPresentationController::Detent;

/// Form content of a fixed natural height; the identifier sits inside, so its node is the content alone
/// (the sheet's modifiers land on the wrapper).
View contentOfHeight(CGFloat height) {
    // A clear colour with a fixed height and no width of its own, so the sheet measures exactly
    // the given height.
    return View::component("FormContent", [height](swiftui::ViewContext&) {
        return View::color(swiftui::Color::clear())
            .frame(std::nullopt, height)
            .accessibilityIdentifier("form_content");
    });
}

struct SheetRig {
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<NAFSheetViewModel> viewModel = std::make_shared<NAFSheetViewModel>(log);
    std::shared_ptr<NAFSheetHostingController> controller;
    Stage stage;

    // The controller gets an empty main-bundle callable and the process host services, and is made
    // before any presentation so its setup can be checked unpresented.
    explicit SheetRig(View content = contentOfHeight(300))
        : controller(NAFSheetHostingController::make(viewModel, defaultNAFTheme(), std::move(content), {},
                                                     tvmtest::processHostServices())) {}

    std::shared_ptr<uikit::UISheetPresentationController> sheet() {
        return controller->sheetPresentationController();
    }
    std::vector<Detent::Identifier> detentIdentifiers() {
        std::vector<Detent::Identifier> out;
        // Only identifiers are collected; heights are read through currentHeight instead.
        for (const auto& detent : sheet()->detents()) out.push_back(detent.identifier());
        return out;
    }
};

TEST(NAFSheetHostingController, TheSheetIsModalWithoutGrabberAndStartsAtTheMediumDetent) {
    SheetRig rig;
    EXPECT_TRUE(rig.controller->isModalInPresentation());
    EXPECT_FALSE(rig.sheet()->prefersGrabberVisible());
    EXPECT_EQ(rig.sheet()->delegate(), rig.controller->backgroundInteractionHandler());
    EXPECT_EQ(rig.detentIdentifiers(), std::vector<Detent::Identifier>{Detent::mediumIdentifier});
    // No identifier is selected, so the medium detent, the only one, is the sheet's size before
    // any height report.
    EXPECT_EQ(rig.sheet()->selectedDetentIdentifier(), std::nullopt);
    const auto background = rig.controller->view()->backgroundColor();
    ASSERT_NE(background, nullptr);
    // Compared by colour components, since the view's colour and clear() need not be the same
    // object.
    EXPECT_EQ(background->components(), uikit::UIColor::clear()->cgColor()->components());
    EXPECT_EQ(rig.controller->modalPresentationStyle(), uikit::UIModalPresentationStyle::automatic);
    // Later detents reuse this identifier, so a new height replaces the detent instead of adding
    // one.
    EXPECT_EQ(nafContentDetentIdentifier(), "nafContent");
}

TEST(NAFSheetHostingController, TheDetentFollowsTheContentPlusChromeUpToTheMaximumFromSixteenOn) {
    struct Case {
        const char* name;
        PlatformVersion version;
        CGFloat contentHeight;
        Detent::Identifier detent;
        CGFloat sheetHeight;
        bool listens;
    };
    // Sheet height is content plus 104 of chrome, capped at the 800-high container: 300 gives 404,
    // 1000 gives 800. Version 15 installs no height callback and keeps the medium detent, 400 high
    // here.
    const std::vector<Case> cases{
        {"newest: content plus 104", {17, 0}, 300, "nafContent", 404, true},
        {"newest: taller than the container", {17, 0}, 1000, "nafContent", 800, true},
        {"sixteen follows too", {16, 0}, 300, "nafContent", 404, true},
        {"fifteen keeps the medium detent", {15, 0}, 300, Detent::mediumIdentifier, 400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPlatformVersion version(c.version);
        SheetRig rig(contentOfHeight(c.contentHeight));
        // The height callback is installed only from version 16 on, so it is empty on 15.
        EXPECT_EQ(static_cast<bool>(rig.viewModel->onContentHeightChange), c.listens);
        rig.stage.present(rig.controller);
        (void)rig.controller->renderedTree();  // the content is measured and reports its height

        EXPECT_EQ(rig.detentIdentifiers(), std::vector<Detent::Identifier>{c.detent});
        EXPECT_EQ(rig.sheet()->currentHeight(), c.sheetHeight);
        // y is 800 minus the sheet height, so a 404-high sheet sits at y 396 across the full 400
        // width.
        EXPECT_EQ(rig.controller->view()->frame(),
                  uikit::CGRect::make(0, 800 - c.sheetHeight, 400, c.sheetHeight))
            << "the sheet's view sits at the bottom, as high as the detent";
    }
}

TEST(NAFSheetHostingController, HeightsOfZeroOrLessAndReportsAfterReleaseAreIgnored) {
    std::weak_ptr<NAFSheetHostingController> released;
    std::function<void(CGFloat)> lateReport;
    {
        SheetRig rig;
        rig.stage.present(rig.controller);
        // Called directly with a full sheet height, so the detent becomes 404 without rendering.
        rig.viewModel->onContentHeightChange(404);
        ASSERT_EQ(rig.sheet()->currentHeight(), 404);
        // Counting animated changes shows that ignored reports trigger no animation.
        const auto changes = rig.sheet()->animatedChangeCount();

        // Zero and negative heights are dropped and the sheet stays at 404.
        rig.viewModel->onContentHeightChange(0);
        rig.viewModel->onContentHeightChange(-12);
        EXPECT_EQ(rig.sheet()->animatedChangeCount(), changes);
        EXPECT_EQ(rig.sheet()->currentHeight(), 404);

        // An accepted new height gives exactly one more animated change.
        rig.viewModel->onContentHeightChange(500);
        EXPECT_EQ(rig.detentIdentifiers(), std::vector<Detent::Identifier>{"nafContent"})
            << "a later report replaces the detent under the same identifier";
        EXPECT_EQ(rig.sheet()->currentHeight(), 500);
        EXPECT_EQ(rig.sheet()->animatedChangeCount(), changes + 1);

        rig.controller->dismiss(true);
        ASSERT_TRUE(rig.stage.settleDismissed());
        // The weak pointer and a copy of the callback outlive the rig's scope, so the callback may
        // hold the controller only weakly.
        released = rig.controller;
        lateReport = rig.viewModel->onContentHeightChange;
    }
    ASSERT_TRUE(released.expired()) << "the height callback must not keep the controller alive";
    lateReport(300);  // nothing left to resize: no effect, no fault
}

TEST(NAFSheetHostingController, OutsideTapsAndDismissalAttemptsEndEditingAndTheSheetStays) {
    SheetRig rig;
    auto field = std::make_shared<uikit::UITextField>();

    // Before presentation the sheet has no container view, so this appearance installs nothing.
    rig.controller->viewDidAppear(false);
    EXPECT_FALSE(rig.controller->didInstallBackgroundTapGesture()) << "no container before presentation";

    rig.stage.present(rig.controller);
    ASSERT_TRUE(rig.controller->didInstallBackgroundTapGesture()) << "the next appearance installs it";
    auto container = rig.sheet()->containerView();
    ASSERT_EQ(container->gestureRecognizers().size(), 1U);
    // Not cancelling touches lets taps still reach the views beneath the container.
    EXPECT_FALSE(container->gestureRecognizers().front()->cancelsTouchesInView);
    EXPECT_EQ(rig.controller->backgroundInteractionHandler()->contentView.lock(), rig.controller->view());
    // Another appearance must not add a second recognizer.
    rig.controller->viewDidAppear(false);
    EXPECT_EQ(container->gestureRecognizers().size(), 1U) << "one recognizer, however often it appears";

    ASSERT_TRUE(field->becomeFirstResponder());
    // At y 100 the tap lands above the medium sheet, which starts at 400 in the 800-high
    // container; tap answers true here and false for the inside tap below.
    EXPECT_TRUE(rig.sheet()->tap({200, 100}, 1.0)) << "above the medium sheet";
    EXPECT_FALSE(field->isFirstResponder());

    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_FALSE(rig.sheet()->tap({200, 700}, 2.0)) << "inside the sheet";
    EXPECT_TRUE(field->isFirstResponder());
    // The container is the content's superview on the platform, so its recognizer may see an inside
    // tap too: the handler leaves it alone.
    EXPECT_EQ(uikit::UIGestureRecognizer::deliverTap(container->gestureRecognizers(), {200, 700}, 3.0).size(),
              1U);
    EXPECT_TRUE(field->isFirstResponder());

    // The sheet is modal in presentation, so the interactive dismissal is refused, yet the attempt
    // still ends editing.
    EXPECT_FALSE(rig.sheet()->attemptInteractiveDismissal());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(rig.stage.root->presentedViewController(), rig.controller) << "the sheet stays";
    EXPECT_FALSE(rig.controller->isBeingDismissed());
}

TEST(NAFSheetHostingController, TheContainerRecognizerNeverBlocksOtherGestures) {
    SheetRig rig;
    rig.stage.present(rig.controller);
    auto container = rig.sheet()->containerView();
    ASSERT_EQ(container->gestureRecognizers().size(), 1U);
    auto ours = container->gestureRecognizers().front();
    auto other = std::make_shared<uikit::UITapGestureRecognizer>();
    container->addGestureRecognizer(other);
    // Both recognizers receive the same outside tap, so the container's recognizer runs alongside
    // others instead of excluding them.
    EXPECT_EQ(uikit::UIGestureRecognizer::deliverTap({ours, other}, {200, 100}, 1.0).size(), 2U);
}

TEST(NAFSheetViewModel, TheCloseButtonLogsAndAsksToDismissAndLogsWithoutAListenerToo) {
    SheetRig rig;
    // No onRequestDismiss is set yet, so this shows the close tap logs even without a listener.
    ASSERT_TRUE(rig.controller->graph().tap("t_tvm_naf_closeButton"));
    const auto lines = rig.log->linesWith("NAF close requested.");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_FALSE(lines.front().error);
    EXPECT_EQ(lines.front().tag, LogTag::voc);
    EXPECT_TRUE(lines.front().metadata.empty());

    int requests = 0;
    // With a listener, the second tap both asks to dismiss and logs a second time.
    rig.viewModel->onRequestDismiss = [&requests] { ++requests; };
    ASSERT_TRUE(rig.controller->graph().tap("t_tvm_naf_closeButton"));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(rig.log->count("NAF close requested."), 2U);
}

// The content view, rendered on its own.

struct ContentRig {
    std::shared_ptr<NAFSheetViewModel> viewModel =
        std::make_shared<NAFSheetViewModel>(std::make_shared<tvmtest::RecordingLog>());
    std::vector<CGFloat> heights;
    swiftui::ViewGraph graph;

    // Wraps the content view in NAFThemeProvider with host services at an exact 400 by 600 size;
    // the graph renders only when root() is read, so the callback set in the body still catches
    // the first report.
    explicit ContentRig(View content = contentOfHeight(300), NAFTheme theme = defaultNAFTheme())
        : graph(NAFThemeProvider(
                    std::move(theme),
                    NAFSheetContentView{.viewModel = viewModel, .content = std::move(content)}.view()),
                tvmtest::withHostServices(), swiftui::ProposedViewSize::exactly({400, 600})) {
        viewModel->onContentHeightChange = [this](CGFloat height) { heights.push_back(height); };
    }
};

/// The frame of the node with `identifier` in the root's coordinates.
std::optional<swiftui::CGRect> absoluteFrame(const swiftui::Node& root, std::string_view identifier) {
    const auto path = root.pathTo(identifier);
    // An identifier missing from the tree gives nullopt, so comparisons fail cleanly.
    if (path.empty()) return std::nullopt;
    swiftui::CGPoint origin{};
    // Adds each frame origin along the path, plus every node's content origin except the target's,
    // since a parent's content origin shifts its children but the target's own does not move it.
    for (std::size_t i = 0; i < path.size(); ++i) {
        origin.x += path[i]->frame.origin.x;
        origin.y += path[i]->frame.origin.y;
        if (i + 1 < path.size()) {
            origin.x += path[i]->contentOrigin.x;
            origin.y += path[i]->contentOrigin.y;
        }
    }
    // Only the origin is accumulated; the size is the target's own frame size.
    return swiftui::CGRect{origin, path.back()->frame.size};
}

TEST(NAFSheetContentView, ReportsTheContentHeightPlusTheChromeOf104) {
    ContentRig rig;
    (void)rig.graph.root();
    // One render reports 300 of content plus 104 of chrome: 404.
    EXPECT_EQ(rig.heights, std::vector<CGFloat>{404});

    // These views are never rendered; reportContentHeight on them still reaches the shared view
    // model's callback.
    NAFSheetContentView empty{.viewModel = rig.viewModel, .content = View()};
    empty.reportContentHeight(0);
    EXPECT_EQ(rig.heights.back(), 104) << "an empty content asks for the chrome alone";

    // The report is close top padding + button size + content spacing + content + bottom spacing:
    // 10+40+5+100+1 = 156, against the defaults' 24+48+16+16 = 104 of chrome.
    NAFSheetContentView custom{.viewModel = rig.viewModel,
                               .content = View(),
                               .closeButtonSize = 40,
                               .closeButtonTopPadding = 10,
                               .contentSpacing = 5,
                               .bottomSpacing = 1};
    custom.reportContentHeight(100);
    EXPECT_EQ(rig.heights.back(), 156);

    // With no callback the report is dropped, so heights keeps its three entries.
    rig.viewModel->onContentHeightChange = nullptr;
    empty.reportContentHeight(50);  // nobody listens: dropped
    EXPECT_EQ(rig.heights.size(), 3U);
}

TEST(NAFSheetContentView, TheCloseButtonAndContentSitWhereTheSheetPlacesThem) {
    ContentRig rig;
    const auto& root = rig.graph.root();
    const auto* button = root.find("t_tvm_naf_closeButton");
    ASSERT_NE(button, nullptr) << rig.graph.outline();
    EXPECT_EQ(button->kind, swiftui::NodeKind::button);
    EXPECT_EQ(button->accessibilityLabel(), "Close");
    const auto* image = button->findFirst(swiftui::NodeKind::image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->get<swiftui::ImageProps>()->name, "xmark");
    EXPECT_TRUE(image->get<swiftui::ImageProps>()->systemName);

    // x 328 = 400 - 24 - 48: a 48-point square, 24 in from the top and right edges.
    EXPECT_EQ(absoluteFrame(root, "t_tvm_naf_closeButton"), uikit::CGRect::make(328, 24, 48, 48))
        << rig.graph.outline(true);
    // y 88 = 24 top padding + 48 button + 16 spacing; width 352 = 400 - 2 × 24.
    EXPECT_EQ(absoluteFrame(root, "form_content"), uikit::CGRect::make(24, 88, 352, 300))
        << "24 points in on each side, 16 below the close button's frame";
    const auto* sheet = root.find("t_tvm_naf_sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->frame.size, (swiftui::CGSize{400, 600}));
    const auto* element = sheet->modifier<swiftui::modifier::AccessibilityElement>();
    ASSERT_NE(element, nullptr);
    // contain keeps the button and content as separate accessibility elements inside the sheet's
    // element.
    EXPECT_EQ(element->children, swiftui::AccessibilityChildBehavior::contain);
}

// The close button's label is the framework's text for "Close", and the surface runs under the bottom
// safe area.
TEST(NAFSheetContentView, TheCloseLabelComesFromTheFrameworksStringsAndTheSurfaceIgnoresTheBottomSafeArea) {
    // Copies the framework bundle's info, adds an English development region and an English
    // "Close" string, and registers it under the framework identifier.
    auto info = foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier)->infoDictionary();
    info.set("CFBundleDevelopmentRegion", "en");
    info.set(
        std::string(foundation::localizedStringsKey),
        foundation::PropertyListDictionary{
            {"en", foundation::PropertyListDictionary{
                       {"Localizable", foundation::PropertyListDictionary{{"Close", "Close the form"}}}}}});
    // Registration is process-wide, so the rig is scoped and the bundle unregistered afterwards,
    // leaving later tests with the default label.
    foundation::Bundle::registerBundle(foundation::Bundle::make(std::move(info)));
    {
        ContentRig rig;
        const auto* button = rig.graph.root().find("t_tvm_naf_closeButton");
        ASSERT_NE(button, nullptr) << rig.graph.outline();
        EXPECT_EQ(button->accessibilityLabel(), "Close the form");
        // The surface is identified as the one colour node with a clip shape.
        const auto surfaces = rig.graph.root().findAll([](const swiftui::Node& node) {
            return node.kind == swiftui::NodeKind::color &&
                   node.modifier<swiftui::modifier::ClipShape>() != nullptr;
        });
        ASSERT_EQ(surfaces.size(), 1U) << rig.graph.outline();
        const auto* ignored = surfaces.front()->modifier<swiftui::modifier::IgnoresSafeArea>();
        ASSERT_NE(ignored, nullptr);
        EXPECT_EQ(ignored->edges, swiftui::Edges::bottom);
    }
    foundation::Bundle::unregisterBundle(foundation::Bundle::frameworkIdentifier);
}

// Without a bundle of the framework's identifier (a host whose own bundle carries the framework's texts),
// the close label is the text for "Close" of the host's main bundle that the sheet hands its views; the
// key itself when that bundle has none or there is none.
TEST(NAFSheetHostingController, WithoutAFrameworkBundleTheCloseLabelIsTheHostsTextElseTheKey) {
    // Marks the framework identifier absent for this test only; the destructor unregisters it even
    // when an assertion returns early.
    struct FrameworkBundleAbsent {
        FrameworkBundleAbsent() {
            foundation::Bundle::registerAbsence(foundation::Bundle::frameworkIdentifier);
        }
        ~FrameworkBundleAbsent() {
            foundation::Bundle::unregisterBundle(foundation::Bundle::frameworkIdentifier);
        }
    } absent;
    ASSERT_EQ(foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier), nullptr);
    const auto translating = foundation::Bundle::make(
        {{"CFBundleDevelopmentRegion", "en"},
         {std::string(foundation::localizedStringsKey),
          foundation::PropertyListDictionary{
              {"en",
               foundation::PropertyListDictionary{
                   {"Localizable", foundation::PropertyListDictionary{{"Close", "Dismiss the form"}}}}}}}});
    // The host main bundle is a callable that returns a bundle; an empty HostMainBundle means
    // there is none.
    const struct {
        const char* name;
        HostMainBundle mainBundle;
        std::string label;
    } cases[] = {
        {"the host's text", [translating] { return translating; }, "Dismiss the form"},
        {"a host bundle without it", [] { return foundation::Bundle::make({}); }, "Close"},
        {"no host bundle", HostMainBundle{}, "Close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = NAFSheetHostingController::make(
            std::make_shared<NAFSheetViewModel>(std::make_shared<tvmtest::RecordingLog>()), defaultNAFTheme(),
            contentOfHeight(300), c.mainBundle, tvmtest::processHostServices());
        const auto* button = sheet->renderedTree().find("t_tvm_naf_closeButton");
        ASSERT_NE(button, nullptr) << sheet->graph().outline();
        EXPECT_EQ(button->accessibilityLabel(), c.label);
    }
}

TEST(NAFSheetContentView, TheSurfaceRoundsItsTopCornersOnEveryVersion) {
    struct Case {
        PlatformVersion version;
        std::string shape;
    };
    // Versions 16 and 17 round only the top corners, 28 each, with an uneven rounded rectangle;
    // version 15 falls back to RoundedCornersShape with the same 28.
    for (const auto& c : std::vector<Case>{{{17, 0}, "UnevenRoundedRectangle(28, 0, 0, 28, continuous)"},
                                           {{16, 0}, "UnevenRoundedRectangle(28, 0, 0, 28, continuous)"},
                                           {{15, 0}, "RoundedCornersShape(3, 28)"}}) {
        SCOPED_TRACE(c.shape);
        ScopedPlatformVersion version(c.version);
        ContentRig rig;
        const auto surfaces = rig.graph.root().findAll([](const swiftui::Node& node) {
            return node.kind == swiftui::NodeKind::color &&
                   node.modifier<swiftui::modifier::ClipShape>() != nullptr;
        });
        ASSERT_EQ(surfaces.size(), 1U) << rig.graph.outline();
        EXPECT_EQ(surfaces.front()->modifier<swiftui::modifier::ClipShape>()->shape->name(), c.shape);
        // ContentRig uses the default theme, so the surface must show its surface colour.
        EXPECT_EQ(surfaces.front()->get<swiftui::ColorProps>()->color,
                  swiftui::Color(defaultNAFTheme().colors.surface));
    }
}

TEST(NAFSheetContentView, TheScrollViewShowsIndicatorsAndBouncesOnlyWhenNeededFromSixteenFour) {
    // From 16.4 on vertical bounce is basedOnSize; 16.3 keeps automatic, and horizontal bounce
    // stays automatic on both.
    for (const auto& [version, behavior] :
         std::vector<std::pair<PlatformVersion, swiftui::ScrollBounceBehavior>>{
             {{16, 4}, swiftui::ScrollBounceBehavior::basedOnSize},
             {{16, 3}, swiftui::ScrollBounceBehavior::automatic}}) {
        ScopedPlatformVersion scoped(version);
        ContentRig rig;
        const auto* scroll = rig.graph.root().findFirst(swiftui::NodeKind::scrollView);
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->get<swiftui::ScrollProps>()->axis, swiftui::Axis::vertical);
        EXPECT_TRUE(scroll->get<swiftui::ScrollProps>()->showsIndicators);
        const auto* content = rig.graph.root().find("form_content");
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->environment.get<swiftui::VerticalScrollBounceBehaviorKey>(), behavior)
            << version.major << "." << version.minor;
        EXPECT_EQ(content->environment.get<swiftui::HorizontalScrollBounceBehaviorKey>(),
                  swiftui::ScrollBounceBehavior::automatic);
    }
}

TEST(NAFSheetContentView, TheContentsScrollActionScrollsTheSheetToTheView) {
    ContentRig rig;
    const auto* content = rig.graph.root().find("form_content");
    ASSERT_NE(content, nullptr);
    // The action is read from the content's environment; calling it with an id and anchor records
    // exactly one scroll request on the graph.
    scrollToVisible(content->environment)("Q_OPEN", swiftui::UnitPoint::bottom());
    EXPECT_EQ(rig.graph.scrollRequests(),
              (std::vector<swiftui::ScrollRequest>{{"Q_OPEN", swiftui::UnitPoint::bottom()}}));
}

TEST(NAFSheetContentView, ATapOnAnEmptyPartEndsEditingWhileTheCloseButtonKeepsItsTap) {
    ContentRig rig;
    int requests = 0;
    rig.viewModel->onRequestDismiss = [&requests] { ++requests; };
    auto field = std::make_shared<uikit::UITextField>();
    ASSERT_TRUE(field->becomeFirstResponder());

    // The button consumes its tap, so focus stays; only the tap on the content ends editing.
    ASSERT_TRUE(rig.graph.tap("t_tvm_naf_closeButton"));
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(field->isFirstResponder()) << "the button took the tap";

    ASSERT_TRUE(rig.graph.tap("form_content"));
    EXPECT_FALSE(field->isFirstResponder());
}

TEST(NAFSheetContentView, TheOutlineNamesTheSheetTheCloseButtonAndTheContent) {
    ContentRig rig;
    const auto outline = rig.graph.outline();
    // Identifiers are looked for with a leading #, the scroll view by its kind name.
    for (const char* expected : {"#t_tvm_naf_sheet", "#t_tvm_naf_closeButton", "#form_content", "ScrollView"})
        EXPECT_NE(outline.find(expected), std::string::npos) << expected << "\n" << outline;
}

}  // namespace
