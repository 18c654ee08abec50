#pragma once

#include <optional>
#include <string_view>

namespace tvm {

/// The kind of a legacy creative; the raw values are integers.
enum class CreativeType { notification = 0, popOver = 1, embeddedFeedback = 2 };

constexpr int toRaw(CreativeType type) noexcept {
    return static_cast<int>(type);
}

/// 0, 1 and 2 are the kinds; any other value is none.
constexpr std::optional<CreativeType> creativeTypeFromRaw(int raw) noexcept {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<CreativeType>(raw);
}

/// The name the legacy targeting result gives a kind.
constexpr std::string_view displayName(CreativeType type) noexcept {
    switch (type) {
        case CreativeType::notification:
            return "MobileNotification";
        case CreativeType::popOver:
            return "MobilePopOver";
        case CreativeType::embeddedFeedback:
            break;
    }
    return "MobileEmbeddedFeedback";
}

/// The root of every creative definition, and the member names its documents share.
class CreativeDefinition {
public:
    /// The top-level object of a creative document.
    struct CreativeKeys {
        static constexpr std::string_view creativeDefinition = "CreativeDefinition";
    };
    /// The members of that object.
    struct CreativeDefinitionKeys {
        static constexpr std::string_view creativeID = "CreativeID";
        static constexpr std::string_view options = "Options";
    };

    CreativeDefinition() = default;
    virtual ~CreativeDefinition() = default;

protected:
    CreativeDefinition(const CreativeDefinition&) = default;
    CreativeDefinition& operator=(const CreativeDefinition&) = default;
};

/// What every kind of creative offers: its kind, readable and writable. Each kind is also decodable
/// from its document (a `fromJson` for `std::shared_ptr` of the kind).
class CreativeProtocol {
public:
    virtual ~CreativeProtocol() = default;
    virtual CreativeType creativeType() const = 0;
    virtual void setCreativeType(CreativeType type) = 0;
};

}  // namespace tvm
