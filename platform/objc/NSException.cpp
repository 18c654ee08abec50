/*
 * Builds the runtime's exception, composing the "name: reason" text once in the constructor so
 * that what() only returns a pointer into it.
 */
#include "platform/objc/NSException.hpp"

#include <utility>

namespace objc {

NSException::NSException(std::string name, std::string reason, std::map<std::string, std::string> userInfo)
    : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo)) {
    description_ = name_ + ": " + reason_;
}

void NSException::raise(std::string name, std::string reason) {
    throw NSException(std::move(name), std::move(reason));
}

}  // namespace objc
