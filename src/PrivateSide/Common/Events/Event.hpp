#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "PrivateSide/Common/Events/ButtonTapEvent.hpp"
#include "PrivateSide/Common/Events/CustomEvent.hpp"
#include "PrivateSide/Common/Events/DeadTapSignalEvent.hpp"
#include "PrivateSide/Common/Events/RageTapSignalEvent.hpp"
#include "PrivateSide/Common/Events/ScreenChangeEvent.hpp"
#include "PrivateSide/Common/Events/TapInteractionEvent.hpp"

namespace tvm {

/// What the event stream carries: one immutable value of one of the six kinds. Subscribers recover the
/// kind with `std::get_if` (or through `EventKey`).
using Event = std::variant<ButtonTapEvent, ScreenChangeEvent, CustomEvent, TapInteractionEvent,
                           DeadTapSignalEvent, RageTapSignalEvent>;

/// One of the kinds an `Event` can hold.
template <typename T>
concept EventKind = std::same_as<T, ButtonTapEvent> || std::same_as<T, ScreenChangeEvent> ||
    std::same_as<T, CustomEvent> || std::same_as<T, TapInteractionEvent> ||
    std::same_as<T, DeadTapSignalEvent> || std::same_as<T, RageTapSignalEvent>;

/// Kinds that carry the point of a user interaction.
template <typename T>
concept InteractionEvent = std::same_as<T, TapInteractionEvent>;

/// Kinds that carry a detected tap signal.
template <typename T>
concept SignalEvent = std::same_as<T, DeadTapSignalEvent> || std::same_as<T, RageTapSignalEvent>;

/// The moment of the observation, in milliseconds since 1970.
std::int64_t timestamp(const Event& event) noexcept;

/// The name of the event's kind, e.g. "ButtonTapEvent".
std::string_view kindName(const Event& event) noexcept;

/// A one-line description for log metadata: the kind's name and every field in declaration order, e.g.
/// `CustomEvent(key: "CUSTOM_EVENT", timestamp: 1700000000000, value: "checkout")`. Texts are quoted and
/// escaped as in log metadata, enumerations show their raw values, points as `Target(x: 1.5, y: 2.0)`.
std::string description(const Event& event);

}  // namespace tvm
