/*
 * Combines the single-tap and quadruple-tap recognizers into one gesture stream and acts as their
 * delegate. `make` creates the detector shared, then registers it as the delegate of both. The
 * constructor merges the two recognizers' subjects into the detector's own subject, through a sink
 * kept in `cancellables_`. `gestures` exposes that subject, and `attach` adds both recognizers to
 * a weakly held window.
 */
#include "PrivateSide/Core/Detectors/Gestures/GestureDetectorImpl.hpp"

#include <utility>

#include "platform/uikit/UIWindow.hpp"

namespace tvm {

std::shared_ptr<GestureDetectorImpl> GestureDetectorImpl::make(
    std::shared_ptr<SingleTapGestureRecognizer> singleTap,
    std::shared_ptr<QuadrupleTapGestureRecognizer> quadrupleTap) {
    auto detector =
        std::make_shared<GestureDetectorImpl>(Passkey{}, std::move(singleTap), std::move(quadrupleTap));
    // The delegate is set here rather than in the constructor, because the detector is owned by a
    // shared pointer only once `make_shared` has returned.
    detector->singleTapGestureRecognizer_->setDelegate(detector);
    detector->quadrupleTapGestureRecognizer_->setDelegate(detector);
    return detector;
}

GestureDetectorImpl::GestureDetectorImpl(Passkey, std::shared_ptr<SingleTapGestureRecognizer> singleTap,
                                         std::shared_ptr<QuadrupleTapGestureRecognizer> quadrupleTap)
    : singleTapGestureRecognizer_(std::move(singleTap)),
      quadrupleTapGestureRecognizer_(std::move(quadrupleTap)),
      gestureSubject_(std::make_shared<combine::PassthroughSubject<GestureEvent>>()) {
    const auto merged = singleTapGestureRecognizer_->gestureSubject.eraseToAnyPublisher().merge(
        quadrupleTapGestureRecognizer_->gestureSubject.eraseToAnyPublisher());
    // The sink holds the subject weakly, so the merged subscription does not keep it alive.
    std::weak_ptr<combine::PassthroughSubject<GestureEvent>> weakSubject = gestureSubject_;
    cancellables_.push_back(merged.sink([weakSubject](const GestureEvent& event) {
        if (auto subject = weakSubject.lock()) subject->send(event);
    }));
}

combine::AnyPublisher<GestureEvent> GestureDetectorImpl::gestures() const {
    return gestureSubject_->eraseToAnyPublisher();
}

void GestureDetectorImpl::attach(const std::shared_ptr<uikit::UIWindow>& window) {
    window_ = window;
    // If the window is already released, no recognizer is added.
    if (const auto attached = window_.lock()) {
        attached->addGestureRecognizer(singleTapGestureRecognizer_);
        attached->addGestureRecognizer(quadrupleTapGestureRecognizer_);
    }
}

bool GestureDetectorImpl::gestureRecognizerShouldRecognizeSimultaneouslyWith(
    uikit::UIGestureRecognizer& recognizer, uikit::UIGestureRecognizer& other) {
    const uikit::UIGestureRecognizer* single = singleTapGestureRecognizer_.get();
    const uikit::UIGestureRecognizer* quadruple = quadrupleTapGestureRecognizer_.get();
    // Single with quadruple gives false, so they do not share a touch. Either of them with any
    // other recognizer gives true.
    const bool ownPair =
        (&recognizer == single && &other == quadruple) || (&recognizer == quadruple && &other == single);
    return !ownPair;
}

}  // namespace tvm
