#include "PrivateSide/Common/RemoteLog/LogPayloadText.hpp"

#include <nlohmann/json.hpp>

#include "PrivateSide/Common/Network/JsonBytes.hpp"

namespace tvm {

std::string serializeLogPayload(const LogPayloadMembers& members) {
    // Only the layout is ours: each key and value is written by the one JSON writer of every body,
    // so its escapes and its repair of ill-formed text are those of every request.
    std::string out = "{\n";
    bool first = true;
    for (const auto& [key, value] : members) {
        if (!first) out += ",\n";
        first = false;
        out += "  ";
        out += jsonText(nlohmann::json(key));
        out += " : ";
        out += jsonText(nlohmann::json(value));
    }
    out += "\n}";
    return out;
}

}  // namespace tvm
