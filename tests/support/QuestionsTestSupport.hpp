/*
 * Doubles and helpers for tests of question views. They provide a text model whose binding records
 * each write, a wrapper that makes a view observe a model, and recorders for scroll requests and
 * question events. There is also a way to run what the main loop has pending, and an environment
 * whose host bundle translates one key in English. Both recorders keep their vector behind a
 * `shared_ptr`, so every copy of the callback they hand out appends to the one vector the test
 * reads.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/Form/Model/NAFAnswer.hpp"
#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/HostEnvironment.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace questiontest {

/// The caller's text of an input, recording every write the input makes.
class TextModel final : public swiftui::ObservableObject {
public:
    swiftui::Published<std::string> text{*this, ""};
    std::vector<std::string> writes;

    swiftui::Binding<std::string> binding() {
        // The binding holds only a weak pointer and so does not keep the model alive. Once the
        // model is gone, reading gives an empty string and writes are dropped.
        std::weak_ptr<TextModel> weak = std::static_pointer_cast<TextModel>(shared_from_this());
        return swiftui::Binding<std::string>(
            [weak] {
                auto self = weak.lock();
                return self ? self->text.get() : std::string();
            },
            [weak](std::string value) {
                if (auto self = weak.lock()) {
                    // Every write is recorded before it is published, even one that repeats the
                    // current text, so a test can count writes that changed nothing.
                    self->writes.push_back(value);
                    self->text.set(std::move(value));
                }
            });
    }
};

/// `content` observing `model`, as a question view observes its view model.
inline swiftui::View observing(const std::shared_ptr<swiftui::ObservableObject>& model,
                               swiftui::View content) {
    // `content` is captured by value and returned unchanged; the component adds only the
    // observation of `model`.
    return swiftui::View::component("Observer", [model, content](swiftui::ViewContext& context) {
        context.observe(model);
        return content;
    });
}

/// What the sheet's scroll action was asked.
struct ScrollCall {
    std::string id;
    swiftui::UnitPoint anchor;
    friend bool operator==(const ScrollCall&, const ScrollCall&) = default;
};

struct ScrollRecorder {
    // Shared so that the action, once copied into a view, still appends to the vector this
    // recorder exposes.
    std::shared_ptr<std::vector<ScrollCall>> calls = std::make_shared<std::vector<ScrollCall>>();
    tvm::ScrollToVisibleAction action() const {
        return [calls = calls](const std::string& id, swiftui::UnitPoint anchor) {
            calls->push_back({id, anchor});
        };
    }
};

/// Runs what was posted to the main loop so far.
inline void runMainLoop() {
    concurrency::MainLoop::shared().runPending();
}

/// The events a question emitted.
struct EventLog {
    // Shared for the same reason as the scroll recorder: copies of `handler()` all write here.
    std::shared_ptr<std::vector<tvm::NAFQuestionEvent>> events =
        std::make_shared<std::vector<tvm::NAFQuestionEvent>>();
    std::function<void(const tvm::NAFQuestionEvent&)> handler() const {
        return [events = events](const tvm::NAFQuestionEvent& event) { events->push_back(event); };
    }
};

/// `environment` with a host main bundle whose English strings translate `key` as `translation`.
inline swiftui::EnvironmentValues withHostTranslating(swiftui::EnvironmentValues environment,
                                                      const std::string& key,
                                                      const std::string& translation) {
    // The strings nest as locale, then table, then key. With key "Submit" and translation "Send",
    // the bundle's strings entry holds en → Localizable → Submit → Send.
    foundation::PropertyListDictionary table{{key, translation}};
    foundation::PropertyListDictionary english{{"Localizable", table}};
    foundation::PropertyListDictionary strings{{"en", english}};
    const auto bundle = foundation::Bundle::make(
        foundation::PropertyListDictionary{{"CFBundleIdentifier", "com.example.host"},
                                           {"CFBundleDevelopmentRegion", "en"},
                                           {std::string(foundation::localizedStringsKey), strings}});
    // The environment key holds a function rather than a bundle, and every call answers the same
    // bundle built above.
    environment.set<tvm::HostMainBundleKey>([bundle] { return bundle; });
    return environment;
}

}  // namespace questiontest
