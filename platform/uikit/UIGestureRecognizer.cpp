/*
 * Implements gesture recognizers over the objc runtime. Each class object is registered once, on
 * first use, and targets are stored as weak references with a flag that stands for the recognizer
 * itself. deliverTap drives a tap through every recognizer, settles which of the recognizing ones
 * keep the touch, sends their actions and returns each to the possible state.
 * UITapGestureRecognizer counts consecutive taps that stay close in time and space.
 */
#include "platform/uikit/UIGestureRecognizer.hpp"

#include <cmath>

#include "platform/objc/Runtime.hpp"
#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace uikit {

const objc::Class& UIGestureRecognizer::classObject() {
    static const objc::Class& cls = objc::classNamed(
        "UIGestureRecognizer", *objc::Runtime::shared().lookUpClass(objc::Runtime::rootClassName));
    return cls;
}

const objc::Class& UITapGestureRecognizer::classObject() {
    static const objc::Class& cls =
        objc::classNamed("UITapGestureRecognizer", UIGestureRecognizer::classObject());
    return cls;
}

UIGestureRecognizer::~UIGestureRecognizer() = default;

void UIGestureRecognizer::addTarget(const std::shared_ptr<objc::Object>& target, std::string action) {
    checkMainThread("-[UIGestureRecognizer addTarget:action:]");
    targets_.push_back(TargetAction{target, std::move(action), false});
}

void UIGestureRecognizer::addSelfAsTarget(std::string action) {
    targets_.push_back(TargetAction{{}, std::move(action), true});
}

CGPoint UIGestureRecognizer::location(const UIView* view) const {
    if (view == nullptr) return location_;
    const auto attached = view_.lock();
    const auto window = attached ? attached->window() : nullptr;
    // When there is no window (the view is gone or not in a window), the stored window point is
    // returned unconverted.
    return window ? window->convert(location_, view) : location_;
}

bool UIGestureRecognizer::mayRecognizeWith(UIGestureRecognizer& other) {
    // Either side's delegate may allow the pair: this recognizer's delegate is asked first, and
    // the other's only when that one is missing or says no.
    if (auto own = delegate(); own && own->gestureRecognizerShouldRecognizeSimultaneouslyWith(*this, other)) {
        return true;
    }
    auto theirs = other.delegate();
    return theirs && theirs->gestureRecognizerShouldRecognizeSimultaneouslyWith(other, *this);
}

void UIGestureRecognizer::sendActions() {
    // A recognizer not held by a shared_ptr cannot be named as the argument; it sends nothing.
    const auto self = std::static_pointer_cast<objc::Object>(weak_from_this().lock());
    if (!self) return;
    // Copied so that targets an action adds during the loop are not visited now and cannot
    // invalidate the iteration.
    const auto targets = targets_;  // an action may add targets
    for (const auto& pair : targets) {
        const auto target = pair.self ? self : pair.target.lock();
        if (!target) continue;
        (void)objc::send(*target, pair.action, {self});
    }
}

std::vector<std::shared_ptr<UIGestureRecognizer>> UIGestureRecognizer::deliverTap(
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& recognizers, CGPoint point, double timestamp) {
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognized;
    for (const auto& recognizer : recognizers) {
        if (recognizer && recognizer->tapEnded(point, timestamp)) {
            recognizer->location_ = point;
            recognized.push_back(recognizer);
        }
    }
    // Pairwise contest that skips pairs already decided. For example, at the second tap a
    // double-tap recognizer (length 2) beats a single-tap one (length 1); equal lengths favour the
    // earlier one in the list.
    std::vector<bool> lost(recognized.size(), false);
    for (std::size_t i = 0; i < recognized.size(); ++i) {
        for (std::size_t j = i + 1; j < recognized.size(); ++j) {
            if (lost[i] || lost[j] || recognized[i]->mayRecognizeWith(*recognized[j])) continue;
            // The longer sequence began earlier: it keeps the touch.
            const bool firstWins = recognized[i]->sequenceLength() >= recognized[j]->sequenceLength();
            lost[firstWins ? j : i] = true;
        }
    }
    std::vector<std::shared_ptr<UIGestureRecognizer>> winners;
    for (std::size_t i = 0; i < recognized.size(); ++i) {
        const auto& recognizer = recognized[i];
        // Ended or failed holds only while the actions run; reset then puts the state back to
        // possible, so after deliverTap returns no recognizer reads ended.
        recognizer->state_ = lost[i] ? UIGestureRecognizerState::failed : UIGestureRecognizerState::ended;
        if (!lost[i]) {
            recognizer->sendActions();
            winners.push_back(recognizer);
        }
        recognizer->reset();
        recognizer->state_ = UIGestureRecognizerState::possible;
    }
    return winners;
}

bool UITapGestureRecognizer::tapEnded(CGPoint point, double timestamp) {
    if (numberOfTapsRequired == 0) return false;
    if (taps_ > 0) {
        const double interval = timestamp - lastTimestamp_;
        const double distance = std::hypot(point.x - lastPoint_.x, point.y - lastPoint_.y);
        // A gap over 0.35 s, a move over 45 points, or a timestamp earlier than the last one
        // starts a new sequence; for example, taps at 0.0 s and 0.5 s each count as tap 1.
        if (!(interval >= 0 && interval <= maximumTapInterval && distance <= maximumTapDistance)) taps_ = 0;
    }
    ++taps_;
    lastPoint_ = point;
    lastTimestamp_ = timestamp;
    return taps_ >= numberOfTapsRequired;
}

void UITapGestureRecognizer::reset() {
    taps_ = 0;
}

}  // namespace uikit
