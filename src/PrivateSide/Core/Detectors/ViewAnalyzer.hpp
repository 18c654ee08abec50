#pragma once

#include <functional>
#include <string>
#include <variant>

namespace tvm {

/// Answers whether the window's content changed within a short delay after a tap.
class ViewAnalyzer {
public:
    struct Error {
        std::string message;
        friend bool operator==(const Error&, const Error&) = default;
    };
    struct Equal {
        friend bool operator==(const Equal&, const Equal&) = default;
    };
    struct NotEqual {
        friend bool operator==(const NotEqual&, const NotEqual&) = default;
    };
    using ComparisonResult = std::variant<Error, Equal, NotEqual>;
    using Completion = std::function<void(const ComparisonResult&)>;

    virtual ~ViewAnalyzer() = default;

    /// Main thread. Takes the "before" capture now and answers `completion` exactly once, on the main
    /// thread, after the delay.
    virtual void analyze(Completion completion) = 0;
};

}  // namespace tvm
