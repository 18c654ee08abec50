#pragma once

#include <string>
#include <utility>

namespace tvm {

/// Why a fetched definition (a web survey, a legacy-format form) cannot be used: a member it needs is
/// missing, or a value cannot be read as the type it stands for.
class MappingError {
public:
    enum class Kind { missingField, castingFailure };

    static MappingError missingField(std::string type, std::string field) {
        return MappingError(Kind::missingField, std::move(type), std::move(field));
    }
    static MappingError castingFailure(std::string originalType, std::string targetType) {
        return MappingError(Kind::castingFailure, std::move(originalType), std::move(targetType));
    }

    Kind kind() const noexcept { return kind_; }

    /// "Missing field <field> in <type> type." or "Cannot cast from <original> to <target> type."
    std::string description() const {
        if (kind_ == Kind::missingField) return "Missing field " + second_ + " in " + first_ + " type.";
        return "Cannot cast from " + first_ + " to " + second_ + " type.";
    }

    friend bool operator==(const MappingError&, const MappingError&) = default;

private:
    MappingError(Kind kind, std::string first, std::string second)
        : kind_(kind), first_(std::move(first)), second_(std::move(second)) {}

    Kind kind_;
    std::string first_;   // the type (missingField) or the original type (castingFailure)
    std::string second_;  // the field (missingField) or the target type (castingFailure)
};

}  // namespace tvm
