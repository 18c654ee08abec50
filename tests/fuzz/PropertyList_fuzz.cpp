// A property list as another program may have left it (the defaults file, a bundle's Info.plist), binary
// or XML. What reads as a value is one the writer takes, since the reader refuses what the writer would
// (text that is not UTF-8, nesting beyond the maximum); written and read back it is the same value, and
// written again the same bytes, as the layout follows the value alone.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzCheck.hpp"
#include "fuzz/SamePropertyList.hpp"
#include "platform/foundation/PropertyListSerialization.hpp"

using foundation::PropertyListSerialization;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = PropertyListSerialization::propertyList(std::span(data, size));
    if (!read) return 0;

    const auto valid = PropertyListSerialization::validate(*read);
    const auto written = PropertyListSerialization::data(*read);
    TVM_FUZZ_CHECK(valid.has_value());
    TVM_FUZZ_CHECK(written.has_value());

    const auto readBack = PropertyListSerialization::propertyList(*written);
    TVM_FUZZ_CHECK(readBack.has_value() && tvmfuzz::samePropertyList(*readBack, *read));
    const auto rewritten = PropertyListSerialization::data(*readBack);
    TVM_FUZZ_CHECK(rewritten.has_value() && *rewritten == *written);
    return 0;
}
