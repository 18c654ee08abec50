#pragma once

// Doubles for the legacy interface's tests: a URL session that records what it is asked to send, a legacy
// service that records its calls and a scripted random source.

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "PrivateSide/Legacy/Services/URLSessionProtocol.hpp"
#include "PrivateSide/Legacy/Services/VistrelService.hpp"
#include "platform/foundation/RandomSource.hpp"

namespace tvmtest {

/// Records every request a task is resumed with, and keeps its completion for the test to call.
class RecordingURLSession final : public tvm::URLSessionProtocol {
public:
    struct Sent {
        foundation::URLRequest request;
        CompletionHandler completion;
    };

    std::shared_ptr<tvm::URLSessionDataTaskProtocol> dataTask(foundation::URLRequest request,
                                                              CompletionHandler completionHandler) override {
        std::lock_guard lock(mutex_);
        ++created_;
        return std::make_shared<Task>(this, std::move(request), std::move(completionHandler));
    }

    std::vector<foundation::URLRequest> requests() const {
        std::lock_guard lock(mutex_);
        std::vector<foundation::URLRequest> out;
        for (const auto& s : sent_) out.push_back(s.request);
        return out;
    }
    /// Calls the completion of the `index`th sent request.
    void complete(std::size_t index, std::optional<foundation::URLError> error) {
        CompletionHandler completion;
        {
            std::lock_guard lock(mutex_);
            completion = sent_.at(index).completion;
        }
        if (error) {
            completion(std::nullopt, std::nullopt, std::move(error));
        } else {
            completion(std::vector<std::uint8_t>{}, foundation::HTTPURLResponse(), std::nullopt);
        }
    }
    int created() const {
        std::lock_guard lock(mutex_);
        return created_;
    }

private:
    class Task final : public tvm::URLSessionDataTaskProtocol {
    public:
        Task(RecordingURLSession* session, foundation::URLRequest request, CompletionHandler completion)
            : session_(session), request_(std::move(request)), completion_(std::move(completion)) {}
        void resume() override {
            std::lock_guard lock(session_->mutex_);
            session_->sent_.push_back({request_, completion_});
        }

    private:
        RecordingURLSession* session_;
        foundation::URLRequest request_;
        CompletionHandler completion_;
    };

    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
    int created_ = 0;
};

/// Records the calls the rest of the framework makes on the legacy service.
class RecordingVistrelService final : public tvm::VistrelServiceProtocol {
public:
    struct Metric {
        std::string metric;
        std::string id;
        std::optional<std::string> creativeId;
        std::optional<std::string> actionSetId;
        bool operator==(const Metric&) const = default;
    };

    void recordMetric(const std::string& metric, const std::string& id,
                      const std::optional<std::string>& creativeId,
                      const std::optional<std::string>& actionSetId) override {
        metrics.push_back({metric, id, creativeId, actionSetId});
    }
    void reportError(const std::string& message, std::optional<bool>) override { errors.push_back(message); }
    void configure(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    std::string clientType() const override { return "MobileIOS"; }
    void setClientType(std::string) override {}

    std::vector<Metric> metrics;
    std::vector<std::string> errors;
};

/// Answers the reals it is given, in order (then the last one again).
class ScriptedRandom final : public foundation::RandomSource {
public:
    explicit ScriptedRandom(std::deque<double> reals) : reals_(std::move(reals)) {}
    std::int64_t uniformInteger(std::int64_t low, std::int64_t) override { return low; }
    double uniformReal(double, double) override {
        ++draws;
        const double value = reals_.front();
        if (reals_.size() > 1) reals_.pop_front();
        return value;
    }
    int draws = 0;

private:
    std::deque<double> reals_;
};

/// The text of a request body.
inline std::string bodyText(const foundation::URLRequest& request) {
    const auto& body = request.httpBody();
    return body ? std::string(body->begin(), body->end()) : std::string();
}

/// "%XX" decoded (a form value; "+" is left as it is, since the encoder never writes one for a space).
inline std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

/// The fields of a form body, split at "&" and at each field's first "=".
inline std::vector<std::pair<std::string, std::string>> formFields(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string_view field = body.substr(start, end - start);
        const std::size_t equals = field.find('=');
        fields.emplace_back(
            std::string(field.substr(0, equals)),
            equals == std::string_view::npos ? std::string() : std::string(field.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

}  // namespace tvmtest
