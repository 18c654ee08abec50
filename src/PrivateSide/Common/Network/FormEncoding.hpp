#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tvm {

/// A form body ("application/x-www-form-urlencoded"): "name=value" pairs joined by "&", in the order
/// given. Names and values keep ASCII letters, digits and - . _ ~ ! $ ' ( ) * , ; : [ ] as they are;
/// every other byte of their UTF-8 is written "%XX" (upper-case hex), so "&", "=" and "+" inside a name
/// or value can never be read as separators. A pair whose name or value is not valid UTF-8 is left out.
std::string formURLEncode(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace tvm
