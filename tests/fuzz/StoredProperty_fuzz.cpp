// A custom property's record as another writer may have left it in the defaults file: read as each of
// the four types, the fast path for the record's own layout must answer what the general decoder
// answers, and whatever reads as a value must write and read back to the same value. The input is also
// taken as a value to store, which must read back unchanged.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "PrivateSide/Common/Storage/StoredProperty.hpp"
#include "fuzz/FuzzCheck.hpp"

namespace {

using tvm::PersistedStorageError;

// Values compare by their bits, so a NaN read back is the NaN written.
bool same(const std::string& a, const std::string& b) {
    return a == b;
}
bool same(bool a, bool b) {
    return a == b;
}
bool same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool same(foundation::Date a, foundation::Date b) {
    return same(a.timeIntervalSinceReferenceDate(), b.timeIntervalSinceReferenceDate());
}

template <typename T>
bool same(const std::expected<T, PersistedStorageError>& a,
          const std::expected<T, PersistedStorageError>& b) {
    if (a.has_value() != b.has_value()) return false;
    return a.has_value() ? same(*a, *b) : a.error() == b.error();
}

template <typename T>
void storesAndReadsBack(const T& value) {
    const auto record = tvm::encodeStoredProperty(value);
    if (!record) return;  // a text that is not UTF-8 cannot be stored, and says so
    const auto read = tvm::decodeStoredProperty<T>(*record);
    TVM_FUZZ_CHECK(read.has_value() && same(*read, value));
    TVM_FUZZ_CHECK(same(tvm::decodeStoredPropertyInGeneral<T>(*record), read));
}

template <typename T>
void readsAs(std::span<const std::uint8_t> bytes) {
    const auto read = tvm::decodeStoredProperty<T>(bytes);
    TVM_FUZZ_CHECK(same(read, tvm::decodeStoredPropertyInGeneral<T>(bytes)));
    if (read) storesAndReadsBack(*read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    readsAs<std::string>(bytes);
    readsAs<bool>(bytes);
    readsAs<double>(bytes);
    readsAs<foundation::Date>(bytes);

    storesAndReadsBack(std::string(reinterpret_cast<const char*>(data), size));
    if (size >= sizeof(double)) {
        double number = 0;
        std::memcpy(&number, data, sizeof number);
        storesAndReadsBack(number);
        storesAndReadsBack(foundation::Date(number));
    }
    return 0;
}
