#pragma once

#include "TovenmarkExperience/Export.hpp"

extern "C" {
/// The framework's version number, 1.0.
TVM_EXPORT extern const double TovenmarkExperienceVersionNumber;
/// The framework's what(1) version text, ending in a line feed.
TVM_EXPORT extern const unsigned char TovenmarkExperienceVersionString[];
}
