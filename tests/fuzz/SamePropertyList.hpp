#pragma once

// Exact equality of property-list values for the fuzz targets' round trips: reals and dates by their
// bits (a NaN read back is the NaN written, and 0.0 is not -0.0), dictionaries entry by entry in their
// order, which the reader keeps as the file has it and the writer keeps as the value has it.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/foundation/PropertyList.hpp"

namespace tvmfuzz {

inline bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline bool samePropertyList(const foundation::PropertyListValue& a, const foundation::PropertyListValue& b) {
    using Kind = foundation::PropertyListValue::Kind;
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Kind::real:
            return sameBits(*a.real(), *b.real());
        case Kind::date:
            return sameBits(a.date()->timeIntervalSinceReferenceDate(),
                            b.date()->timeIntervalSinceReferenceDate());
        case Kind::array: {
            const auto& left = *a.array();
            const auto& right = *b.array();
            if (left.size() != right.size()) return false;
            for (std::size_t i = 0; i < left.size(); ++i) {
                if (!samePropertyList(left[i], right[i])) return false;
            }
            return true;
        }
        case Kind::dictionary: {
            const auto& left = *a.dictionary();
            const auto& right = *b.dictionary();
            if (left.size() != right.size()) return false;
            for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
                if (l->first != r->first || !samePropertyList(l->second, r->second)) return false;
            }
            return true;
        }
        default:
            return a == b;
    }
}

}  // namespace tvmfuzz
