#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/Engine/Model/LogicType.hpp"
#include "PrivateSide/Engine/Model/Operand.hpp"
#include "PrivateSide/Engine/Model/Operator.hpp"

namespace tvm {

/// One comparison: observed value of `property`, `op`, `operand`.
struct ConditionDetail {
    std::string property;
    Operator op = Operator::EQ;
    Operand operand = Operand::string({});

    bool operator==(const ConditionDetail&) const = default;
};

/// What an evaluation node decides: a leaf comparison, or an AND/OR of child conditions to any depth.
/// Immutable; copies share the whole condition (a graph is held by every evaluation of its intercept,
/// and each node's copy stays small), and neither copying nor destroying recurses, so a deep tree cannot
/// exhaust the stack.
class Condition {
public:
    struct Leaf {
        std::string type;  // always "condition" as mapped
        ConditionDetail condition;
    };
    struct Compound {
        LogicType type;
        std::vector<Condition> children;
    };

    static Condition leaf(std::string type, ConditionDetail condition) {
        return Condition(std::make_shared<const Leaf>(Leaf{std::move(type), std::move(condition)}));
    }
    static Condition compound(LogicType type, std::vector<Condition> children) {
        return Condition(std::make_shared<Compound>(Compound{type, std::move(children)}));
    }

    Condition(const Condition&) = default;
    Condition(Condition&&) noexcept = default;
    Condition& operator=(const Condition&) = default;
    Condition& operator=(Condition&&) noexcept = default;
    ~Condition();

    /// Null when the condition is compound.
    const Leaf* asLeaf() const noexcept {
        const auto* leaf = std::get_if<std::shared_ptr<const Leaf>>(&value_);
        return leaf ? leaf->get() : nullptr;
    }
    /// Null when the condition is a leaf.
    const Compound* asCompound() const noexcept {
        const auto* compound = std::get_if<std::shared_ptr<Compound>>(&value_);
        return compound ? compound->get() : nullptr;
    }

private:
    explicit Condition(std::shared_ptr<const Leaf> leaf) : value_(std::move(leaf)) {}
    explicit Condition(std::shared_ptr<Compound> compound) : value_(std::move(compound)) {}

    // Mutable only while the last owner takes it apart.
    std::variant<std::shared_ptr<const Leaf>, std::shared_ptr<Compound>> value_;
};

}  // namespace tvm
