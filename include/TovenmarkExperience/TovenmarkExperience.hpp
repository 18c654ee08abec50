#pragma once

// TovenmarkExperience: the in-app feedback SDK.
//
// Threading contract. The SDK runs its start-up, detection, presentation and every callback the host
// can see on the main actor: the main loop of libTovenmarkPlatform.so, which the host's main thread
// runs, as a mobile app runs its main run loop:
//
//     #include "platform/concurrency/MainLoop.hpp"
//     int main() {
//         ... start the SDK ...
//         concurrency::MainLoop::shared().run();   // until concurrency::MainLoop::shared().stop()
//     }
//
// (A host with a loop of its own pumps it instead with `MainLoop::shared().runUntil(predicate, timeout)`
// or `runPending()`.) Work handed to the main actor waits until the loop runs. The SDK's entry points
// return at once on the calling thread, never block it and never throw.

#include "TovenmarkExperience/Tovenmark.hpp"
#include "TovenmarkExperience/TovenmarkExperienceVersion.hpp"
