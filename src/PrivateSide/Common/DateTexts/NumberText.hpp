#pragma once

#include <string>

namespace tvm {

/// A number as the framework shows it in texts (embedded data, mismatch messages): the shortest decimal
/// text that reads back as the same double, integral values with ".0" ("42.0", "0.1", "-0.0"). Magnitudes
/// below 1e-4 or above 2^54 use exponent notation with a signed, at least two-digit exponent ("1e-05",
/// "1.5e+20"). Not-a-number is "nan", the infinities "inf" and "-inf".
std::string numberText(double value);

}  // namespace tvm
