#pragma once

#include "platform/objc/Object.hpp"

namespace uikit {

/// One touch event: an identity (the object) and the time it happened, in seconds of system uptime.
/// Every delivery of the same touch carries the same object.
class UIEvent : public objc::Object {
public:
    static const objc::Class& classObject();
    explicit UIEvent(double timestamp) : objc::Object(classObject()), timestamp_(timestamp) {}
    double timestamp() const { return timestamp_; }

private:
    double timestamp_;
};

}  // namespace uikit
