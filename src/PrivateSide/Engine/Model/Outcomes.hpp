#pragma once

#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/Engine/Model/Node.hpp"
#include "PrivateSide/Engine/Model/Operand.hpp"
#include "PrivateSide/Engine/Model/Operator.hpp"

namespace tvm {

/// What can turn a failure that asks for a restart into a pass on a later cycle.
enum class RestartCue {
    /// Anything, time included (a date, a display that ends): the next cycle follows a pause.
    anyChange,
    /// Only a write to the stored records (a custom property, the language, a survey-taken stamp): the
    /// next cycle waits for one, since until then it could only fail again.
    storedWrite,
    /// Nothing of its own: a logic node fails through its predecessors, whose own failures tell.
    predecessors,
};

/// How one evaluation of an intercept ended.
struct EvaluationResult {
    // No default member initialisers here: they would keep the result from being default-constructed
    // inside its own class, which awaiting it in a spawned task needs (g++ 12).
    struct Failure {
        std::string reason;
        bool shouldRestartEngine;
        RestartCue restartCue;
    };
    struct Invalid {
        std::string reason;
    };
    struct Success {};

    std::variant<Failure, Invalid, Success> value;

    static EvaluationResult failure(std::string reason, bool shouldRestartEngine,
                                    RestartCue restartCue = RestartCue::anyChange) {
        return {Failure{std::move(reason), shouldRestartEngine, restartCue}};
    }
    static EvaluationResult invalid(std::string reason) { return {Invalid{std::move(reason)}}; }
    static EvaluationResult success() { return {Success{}}; }
};

/// Raised by the resolver factory when it cannot make a resolver for a node.
struct EvaluationError {
    std::string invalidNode;  // the one case's text

    /// The default rendering of the value: `invalidNode("<text>")`.
    std::string rendering() const;
    bool operator==(const EvaluationError&) const = default;
};

/// Why a node was decided negatively.
class ResolverFailure {
public:
    struct ValueMismatch {
        std::string property;
        std::string expected;
        std::string actual;
        bool operator==(const ValueMismatch&) const = default;
    };
    struct NotFound {
        std::string message;
        bool operator==(const NotFound&) const = default;
    };
    struct DisplayBlocked {
        std::string message;
        bool operator==(const DisplayBlocked&) const = default;
    };

    static ResolverFailure valueMismatch(std::string property, std::string expected, std::string actual) {
        return ResolverFailure(ValueMismatch{std::move(property), std::move(expected), std::move(actual)});
    }
    static ResolverFailure notFound(std::string message) {
        return ResolverFailure(NotFound{std::move(message)});
    }
    static ResolverFailure displayBlocked(std::string message) {
        return ResolverFailure(DisplayBlocked{std::move(message)});
    }

    const std::variant<ValueMismatch, NotFound, DisplayBlocked>& value() const noexcept { return value_; }
    /// "Value 'silver' for property plan does not match expected: 'gold'", "Value not found: X",
    /// "Display blocked: X".
    std::string description() const;
    bool operator==(const ResolverFailure&) const = default;

private:
    template <typename Case>
    explicit ResolverFailure(Case value) : value_(std::move(value)) {}
    std::variant<ValueMismatch, NotFound, DisplayBlocked> value_;
};

/// Why a node cannot be decided as defined.
class ResolverError {
public:
    struct IncorrectPropertyKey {
        std::string key;
        bool operator==(const IncorrectPropertyKey&) const = default;
    };
    struct UnsupportedOperator {
        Operator op;
        bool operator==(const UnsupportedOperator&) const = default;
    };
    struct UnsupportedOperandType {
        Operand operand;
        bool operator==(const UnsupportedOperandType&) const = default;
    };
    struct DefinitionUnavailable {
        std::string message;
        bool operator==(const DefinitionUnavailable&) const = default;
    };

    static ResolverError incorrectPropertyKey(std::string key) {
        return ResolverError(IncorrectPropertyKey{std::move(key)});
    }
    static ResolverError unsupportedOperator(Operator op) { return ResolverError(UnsupportedOperator{op}); }
    static ResolverError unsupportedOperandType(Operand operand) {
        return ResolverError(UnsupportedOperandType{std::move(operand)});
    }
    static ResolverError definitionUnavailable(std::string message) {
        return ResolverError(DefinitionUnavailable{std::move(message)});
    }

    const std::variant<IncorrectPropertyKey, UnsupportedOperator, UnsupportedOperandType,
                       DefinitionUnavailable>&
    value() const noexcept {
        return value_;
    }
    /// "Incorrect property key: k", "Unsupported operator: GTE", "Unsupported operand type: 5 (INTEGER)",
    /// "Definition unavailable: x"; an operand's zone offset is the one at `now`.
    std::string description(foundation::Date now) const;
    bool operator==(const ResolverError&) const = default;

private:
    template <typename Case>
    explicit ResolverError(Case value) : value_(std::move(value)) {}
    std::variant<IncorrectPropertyKey, UnsupportedOperator, UnsupportedOperandType, DefinitionUnavailable>
        value_;
};

/// A resolver's answer for its node.
struct ResolverResult {
    struct Success {
        std::vector<NodeId> nextNodeIds;
        bool operator==(const Success&) const = default;
    };
    struct Failure {
        ResolverFailure failure;
        bool shouldRestartEngine = false;
        RestartCue restartCue = RestartCue::anyChange;
        bool operator==(const Failure&) const = default;
    };
    struct Invalid {
        ResolverError error;
        bool operator==(const Invalid&) const = default;
    };

    std::variant<Success, Failure, Invalid> value;

    static ResolverResult success(std::vector<NodeId> nextNodeIds) {
        return {Success{std::move(nextNodeIds)}};
    }
    static ResolverResult failure(ResolverFailure failure, bool shouldRestartEngine,
                                  RestartCue restartCue = RestartCue::anyChange) {
        return {Failure{std::move(failure), shouldRestartEngine, restartCue}};
    }
    static ResolverResult invalid(ResolverError error) { return {Invalid{std::move(error)}}; }

    bool operator==(const ResolverResult&) const = default;
};

}  // namespace tvm
