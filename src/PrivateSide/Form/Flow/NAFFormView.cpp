/*
 * Renders a form as the page view of its current page, rebuilt whenever the observed view model
 * publishes a page change.
 */
#include "PrivateSide/Form/Flow/NAFFormView.hpp"

#include <string>

#include "PrivateSide/Form/Flow/NAFPageView.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

swiftui::View NAFFormView::view() const {
    return swiftui::View::component("NAFFormView", [model = viewModel](swiftui::ViewContext& context) {
        // A form without a view model shows an empty view.
        if (!model) return swiftui::View();
        context.observe(model);
        return NAFPageView{model->currentPageViewModel.get(), NAFComponentFactory{}, elementSpacing,
                           footerTopSpacing, footerElementSpacing}
            .view()
            .id(std::to_string(model->currentPageIndex()));
    });
}

}  // namespace tvm
