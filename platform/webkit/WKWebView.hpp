#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/webkit/WKNavigationDelegate.hpp"
#include "platform/webkit/WKWebViewConfiguration.hpp"

namespace webkit {

/// A web view without a web engine: it keeps what the platform's web view keeps (its configuration,
/// delegates held weakly, the URL it shows, a scroll view) and records what it is asked to load. No
/// script runs and nothing is drawn; the test drivers below play the page's part: navigations the page
/// starts, how loads end, the messages its scripts post, its requests for new windows.
///
/// Loading: `load` records the request and makes its URL the shown one. When a page loader is set
/// (`setPageLoader`, process-wide), the request is also sent through it, on the global executor; its
/// end reaches the navigation delegate on the main loop: a reply of any status finishes the navigation,
/// a transport failure fails it provisionally. `stopLoading` cancels the load in flight, which then
/// reports nothing. Without a page loader, loads end only when a test driver says so.
///
/// Made with `make` (it must be held by a `std::shared_ptr`). Main thread only.
class WKWebView : public uikit::UIView {
public:
    static const objc::Class& classObject();

    static std::shared_ptr<WKWebView> make(const uikit::CGRect& frame, WKWebViewConfiguration configuration);
    ~WKWebView() override;

    /// The web view's copy of what it was made with.
    const WKWebViewConfiguration& configuration() const { return configuration_; }

    std::shared_ptr<WKNavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
    void setNavigationDelegate(std::weak_ptr<WKNavigationDelegate> delegate) {
        navigationDelegate_ = std::move(delegate);
    }
    std::shared_ptr<WKUIDelegate> uiDelegate() const { return uiDelegate_.lock(); }
    void setUIDelegate(std::weak_ptr<WKUIDelegate> delegate) { uiDelegate_ = std::move(delegate); }

    const std::shared_ptr<uikit::UIScrollView>& scrollView() const { return scrollView_; }

    /// Whether the view draws an opaque background (true by default).
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

    /// The URL of the document shown (or being loaded), none before the first load.
    const std::optional<foundation::URL>& url() const { return url_; }
    bool isLoading() const { return currentNavigation_ != nullptr; }

    /// Starts loading `request` (see the class comment); answers the navigation the notices will name. A
    /// request that names no reply limit gets the page limit, 16 MiB.
    std::shared_ptr<WKNavigation> load(foundation::URLRequest request);
    /// Stops the load in flight, if any.
    void stopLoading();

    /// Every request passed to `load`, in order.
    const std::vector<foundation::URLRequest>& loadedRequests() const { return loadedRequests_; }
    /// How often `stopLoading` was called.
    std::size_t stopLoadingCount() const { return stopLoadingCount_; }

    /// The session later loads are sent through (null: loads are only recorded). Safe from any thread.
    static void setPageLoader(std::shared_ptr<foundation::URLSession> loader);
    static std::shared_ptr<foundation::URLSession> pageLoader();

    // Test drivers: what the page and the user do.

    /// How the navigation delegate answered one navigation action.
    struct PolicyDecision {
        std::size_t calls = 0;  // how often the decision handler was called
        std::optional<WKNavigationActionPolicy> policy;
    };
    /// A navigation the page starts (a link, a form, a script), to `url` (none: a request without a
    /// URL), in the main frame or a subframe. Asks the navigation delegate (allowing when there is none)
    /// and answers where its decisions are recorded; the driver does not follow the decision.
    std::shared_ptr<const PolicyDecision> simulateNavigationAction(std::optional<foundation::URL> url,
                                                                   WKNavigationType type,
                                                                   bool mainFrame = true);
    /// The load in flight (or the last one) finished: the delegate hears `didFinishNavigation`.
    void simulateFinish();
    /// The load failed before its document arrived.
    void simulateProvisionalFailure(foundation::URLError error);
    /// The load failed after its document started to arrive.
    void simulateFailure(foundation::URLError error);
    /// The page posts `body` to the handler `name`, from a frame with that origin. Answers whether a
    /// handler was registered under that name.
    bool simulateScriptMessage(const std::string& name, nlohmann::json body, WKFrameInfo frame);
    /// The page asks for a new window showing `url` (none: without a URL). Answers what the UI
    /// delegate made (null when there is no delegate or it made none).
    std::shared_ptr<WKWebView> simulateNewWindowRequest(
        std::optional<foundation::URL> url, WKNavigationType type = WKNavigationType::linkActivated);
    /// Makes `url` the shown one, as a navigation inside the page would.
    void simulateCurrentURL(std::optional<foundation::URL> url) { url_ = std::move(url); }

protected:
    WKWebView(const objc::Class& objcClass, const uikit::CGRect& frame, WKWebViewConfiguration configuration);

private:
    void loadEnded(const std::shared_ptr<WKNavigation>& navigation,
                   const foundation::URLSessionResult& result);
    void endNavigation(const std::shared_ptr<WKNavigation>& navigation);
    WKFrameInfo mainFrameInfo() const;

    WKWebViewConfiguration configuration_;
    std::weak_ptr<WKNavigationDelegate> navigationDelegate_;
    std::weak_ptr<WKUIDelegate> uiDelegate_;
    std::shared_ptr<uikit::UIScrollView> scrollView_;
    bool opaque_ = true;
    std::optional<foundation::URL> url_;
    std::shared_ptr<WKNavigation> currentNavigation_;
    std::shared_ptr<WKNavigation> lastNavigation_;
    std::optional<concurrency::TaskHandle<void>> loadTask_;
    std::vector<foundation::URLRequest> loadedRequests_;
    std::size_t stopLoadingCount_ = 0;
};

}  // namespace webkit
