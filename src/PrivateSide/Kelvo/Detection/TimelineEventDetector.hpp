#pragma once

namespace tvm {

/// What would turn the user's taps and screen changes into timeline events. Nothing creates it; the
/// entry point only names its class.
class TimelineEventDetector {};

}  // namespace tvm
