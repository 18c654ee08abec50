#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tvm {

/// A form body ("application/x-www-form-urlencoded"): "name=value" pairs joined by "&", in the order
/// given. Names and values keep ASCII letters, digits and - . _ ~ ! $ ' ( ) * , ; : [ ] as they are;
/// every other byte of their UTF-8 is written "%XX" (upper-case hex), so "&", "=" and "+" inside a name
/// or value can never be read as separators. A pair whose name or value is not valid UTF-8 is left out.
std::string formURLEncode(const std::vector<std::pair<std::string, std::string>>& fields);

/// `text` with only the unreserved characters (ASCII letters, digits, - . _ ~) as they are and every
/// other byte written "%XX" (upper-case hex): safe as one path segment or one form value, whatever it
/// holds ("/", "?", "#", "&", "=", "+", "%").
std::string percentEncodeUnreserved(std::string_view text);

}  // namespace tvm
