#pragma once

#include <string>
#include <utility>

namespace webkit {

/// When a user script runs in a document: before anything of the document has loaded, or once the
/// document has been parsed (before its subresources have finished).
enum class WKUserScriptInjectionTime { atDocumentStart, atDocumentEnd };

/// A script the web view runs in each document it loads. Immutable.
class WKUserScript {
public:
    WKUserScript(std::string source, WKUserScriptInjectionTime injectionTime, bool forMainFrameOnly)
        : source_(std::move(source)), injectionTime_(injectionTime), forMainFrameOnly_(forMainFrameOnly) {}

    const std::string& source() const { return source_; }
    WKUserScriptInjectionTime injectionTime() const { return injectionTime_; }
    /// True: only the top document runs it; false: every frame does.
    bool isForMainFrameOnly() const { return forMainFrameOnly_; }

    friend bool operator==(const WKUserScript&, const WKUserScript&) = default;

private:
    std::string source_;
    WKUserScriptInjectionTime injectionTime_;
    bool forMainFrameOnly_;
};

}  // namespace webkit
