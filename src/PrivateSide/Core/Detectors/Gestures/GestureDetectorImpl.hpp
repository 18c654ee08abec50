#pragma once

#include <memory>
#include <vector>

#include "PrivateSide/Core/Detectors/GestureDetector.hpp"
#include "PrivateSide/Core/Detectors/Gestures/QuadrupleTapGestureRecognizer.hpp"
#include "PrivateSide/Core/Detectors/Gestures/SingleTapGestureRecognizer.hpp"
#include "platform/combine/AnyCancellable.hpp"
#include "platform/combine/PassthroughSubject.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"

namespace tvm {

/// Puts a single-tap and a quadruple-tap recognizer on the host's window and forwards what they
/// recognize as one stream. As their delegate it keeps the two from recognizing the same touch (the
/// quadruple tap wins its fourth tap) while never blocking the application's own recognizers.
/// Main thread only.
class GestureDetectorImpl final : public GestureDetector,
                                  public uikit::UIGestureRecognizerDelegate,
                                  public std::enable_shared_from_this<GestureDetectorImpl> {
public:
    /// The recognizers hold their delegate weakly, so the detector is made shared from the start. Both
    /// recognizers must be given.
    static std::shared_ptr<GestureDetectorImpl> make(
        std::shared_ptr<SingleTapGestureRecognizer> singleTap,
        std::shared_ptr<QuadrupleTapGestureRecognizer> quadrupleTap);

    combine::AnyPublisher<GestureEvent> gestures() const override;
    void attach(const std::shared_ptr<uikit::UIWindow>& window) override;

    bool gestureRecognizerShouldRecognizeSimultaneouslyWith(uikit::UIGestureRecognizer& recognizer,
                                                            uikit::UIGestureRecognizer& other) override;

private:
    struct Passkey {};

public:
    GestureDetectorImpl(Passkey, std::shared_ptr<SingleTapGestureRecognizer> singleTap,
                        std::shared_ptr<QuadrupleTapGestureRecognizer> quadrupleTap);

private:
    std::weak_ptr<uikit::UIWindow> window_;
    std::shared_ptr<SingleTapGestureRecognizer> singleTapGestureRecognizer_;
    std::shared_ptr<QuadrupleTapGestureRecognizer> quadrupleTapGestureRecognizer_;
    std::vector<combine::AnyCancellable> cancellables_;
    std::shared_ptr<combine::PassthroughSubject<GestureEvent>> gestureSubject_;
};

}  // namespace tvm
