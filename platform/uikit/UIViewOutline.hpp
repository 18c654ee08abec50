#pragma once

#include <string>

namespace uikit {

class UIView;

/// A readable text outline of a view tree, one line per view, indented two spaces per level: the
/// runtime class, then what a person checking the screen reads off it (identifier, tag, frame, hidden,
/// colours, the label's or text view's text, a button's title, image and state, an image view's image,
/// accessibility label and whether it is an element). For test failure messages and demos. Main thread.
std::string outline(const UIView& root);

/// The line `outline` writes for `view`, without indentation.
std::string describeView(const UIView& view);

}  // namespace uikit
