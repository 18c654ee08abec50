#pragma once

#include <optional>
#include <string_view>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// What the log endpoint answers in "status". The second case keeps the spelling it has always had.
enum class PostLogResponseStatus { success, faliure };

namespace detail {
inline constexpr RawValueTable<PostLogResponseStatus, 2> kPostLogResponseStatusRawValues{{
    {PostLogResponseStatus::success, "Success"},
    {PostLogResponseStatus::faliure, "Failure"},
}};
}  // namespace detail

constexpr std::string_view toRaw(PostLogResponseStatus status) noexcept {
    return rawValueIn(detail::kPostLogResponseStatusRawValues, status);
}

constexpr std::optional<PostLogResponseStatus> postLogResponseStatusFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(detail::kPostLogResponseStatusRawValues, raw);
}

/// The reply of the log endpoint. Its body is never decoded: any accepted reply counts as `success`.
struct PostLogResponse {
    PostLogResponseStatus status = PostLogResponseStatus::success;
    friend bool operator==(const PostLogResponse&, const PostLogResponse&) = default;
};

}  // namespace tvm
