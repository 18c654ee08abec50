#pragma once

#include <array>

namespace tvm {

/// Why a recording could not go on.
enum class TError {
    undefined,
    permissionNotGranted,
    permissionNotRevoked,
    recordingCanceled,
    customClassMaskingFailed,
};

/// Every case, in declaration order.
inline constexpr std::array<TError, 5> allTErrors{TError::undefined, TError::permissionNotGranted,
                                                  TError::permissionNotRevoked, TError::recordingCanceled,
                                                  TError::customClassMaskingFailed};

}  // namespace tvm
