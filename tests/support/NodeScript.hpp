#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "support/TemporaryFile.hpp"

namespace tvmtest {

/// Runs a script that a web view injects into a page under node, after a shim of the page's `document`
/// and `window` whose only message handler is `handler`, then runs `driver`. The driver calls `load()`
/// to run the script (again, for a reload) and `dispatch(target, type, event)` to fire the listeners
/// the script registered on 'document' or 'window'; listeners registered with `once` fire once.
///
/// Answers what the script posted to `handler`, in order. Node (Debian's nodejs, which scripts/bootstrap
/// installs) is required: when it is missing, or the script throws or posts to another handler, the
/// calling test fails and the answer is null, so that CI cannot pass these tests without running them.
inline nlohmann::json runPageScriptUnderNode(const std::string& script, const std::string& handler,
                                             const std::string& driver) {
    if (std::system("command -v node >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "node is not on this machine: scripts/bootstrap installs it (Debian's nodejs)";
        return nullptr;
    }
    const TemporaryFile file(R"JS(
var posted = [];
var listeners = { document: {}, window: {} };
function add(target) {
  return function(type, listener, options) {
    (listeners[target][type] = listeners[target][type] || []).push({ listener: listener, options: options });
  };
}
var messageHandlers = {};
messageHandlers[)JS" + nlohmann::json(handler).dump() +
                                 R"JS(] = { postMessage: function(m) { posted.push(m); } };
var document = { addEventListener: add('document') };
var window = { addEventListener: add('window'), webkit: { messageHandlers: messageHandlers } };
function dispatch(target, type, event) {
  var entries = listeners[target][type] || [];
  listeners[target][type] = entries.filter(function(e) { return !(e.options && e.options.once); });
  entries.forEach(function(e) { e.listener(event); });
}
function load() {
)JS" + script + R"JS(
}
)JS" + driver + R"JS(
console.log(JSON.stringify(posted));
)JS",
                             ".js");
    std::string output;
    int status = -1;
    if (FILE* pipe = ::popen(("node " + file.path.string() + " 2>&1").c_str(), "r")) {
        std::array<char, 256> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
            output += buffer.data();
        }
        status = ::pclose(pipe);
    }
    const auto posted = nlohmann::json::parse(output, nullptr, false);
    if (status != 0 || !posted.is_array()) {
        ADD_FAILURE() << "node ended with status " << status << ":\n" << output;
        return nullptr;
    }
    return posted;
}

}  // namespace tvmtest
