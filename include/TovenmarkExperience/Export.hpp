#pragma once

// Symbols of the public API are the only ones libTovenmarkExperience.so exports.
#define TVM_EXPORT __attribute__((visibility("default")))
