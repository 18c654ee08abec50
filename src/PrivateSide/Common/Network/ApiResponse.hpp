#pragma once

#include <map>
#include <string>
#include <type_traits>

namespace tvm {

class JsonValue;

/// Reply headers by their exact names, as the session reports them.
using HeaderDictionary = std::map<std::string, std::string>;

/// A decoded reply body together with the reply's headers.
template <typename T>
struct ApiResponse {
    T data;
    HeaderDictionary headers;
};

/// The body type of replies whose content does not matter: any well-formed JSON document decodes into
/// it.
struct EmptyResponse {
    friend bool operator==(const EmptyResponse&, const EmptyResponse&) = default;
};

/// Reads nothing, so every document is accepted.
EmptyResponse fromJson(const JsonValue& value, std::type_identity<EmptyResponse>);

}  // namespace tvm
