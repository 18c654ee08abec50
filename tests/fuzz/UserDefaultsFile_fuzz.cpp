// The defaults file as another process may have left it. The store reads the bytes through its opener
// seam, from a memory file, while its own path holds nothing: a file that does not decode then has
// nothing to move aside and the store keeps to memory, so no input leaves a file behind. A store that
// loaded holds exactly the dictionary the decoder reads, answers each key through every typed accessor
// by its kind, writes what it holds, and a second store on the written file reads the same entries.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <system_error>

#include "fuzz/FuzzCheck.hpp"
#include "fuzz/SamePropertyList.hpp"
#include "platform/foundation/PropertyListSerialization.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/oslog/LogSink.hpp"

namespace {

namespace fs = std::filesystem;
using foundation::PropertyListDictionary;
using foundation::PropertyListValue;
using foundation::UserDefaults;
using Kind = PropertyListValue::Kind;

fs::path& folder() {
    static fs::path path;
    return path;
}

void removeFolder() {
    std::error_code ignored;
    fs::remove_all(folder(), ignored);
}

// A memory file holding `bytes`, read from its start; -1 when none could be made.
int memoryFile(std::span<const std::uint8_t> bytes) {
    const int fd = ::memfd_create("defaults", MFD_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sameEntries(const PropertyListDictionary& a, const PropertyListDictionary& b) {
    return tvmfuzz::samePropertyList(PropertyListValue(a), PropertyListValue(b));
}

// Every typed accessor answers a value exactly when the entry is of its kind (a real also for an
// integer), and that value is the entry's.
void readsEveryKey(const UserDefaults& store, const PropertyListDictionary& entries) {
    for (const auto& [key, value] : entries) {
        const auto object = store.object(key);
        TVM_FUZZ_CHECK(object && tvmfuzz::samePropertyList(*object, value));

        const auto text = store.string(key);
        TVM_FUZZ_CHECK(text.has_value() == (value.kind() == Kind::string));
        TVM_FUZZ_CHECK(!text || *text == *value.string());
        const auto integer = store.integer(key);
        TVM_FUZZ_CHECK(integer.has_value() == (value.kind() == Kind::integer));
        TVM_FUZZ_CHECK(!integer || *integer == *value.integer());
        const auto real = store.real(key);
        TVM_FUZZ_CHECK(real.has_value() == (value.kind() == Kind::real || value.kind() == Kind::integer));
        TVM_FUZZ_CHECK(
            !real ||
            tvmfuzz::sameBits(*real, value.real() ? *value.real() : static_cast<double>(*value.integer())));
        const auto boolean = store.boolean(key);
        TVM_FUZZ_CHECK(boolean.has_value() == (value.kind() == Kind::boolean));
        TVM_FUZZ_CHECK(!boolean || *boolean == *value.boolean());
        const auto date = store.date(key);
        TVM_FUZZ_CHECK(date.has_value() == (value.kind() == Kind::date));
        TVM_FUZZ_CHECK(!date || tvmfuzz::sameBits(date->timeIntervalSinceReferenceDate(),
                                                  value.date()->timeIntervalSinceReferenceDate()));
        const auto data = store.data(key);
        TVM_FUZZ_CHECK(data.has_value() == (value.kind() == Kind::data));
        TVM_FUZZ_CHECK(!data || *data == *value.data());
        bool readInPlace = false;
        const bool hadData = store.readData(key, [&](std::span<const std::uint8_t> bytes) {
            readInPlace =
                data && bytes.size() == data->size() && std::equal(bytes.begin(), bytes.end(), data->begin());
        });
        TVM_FUZZ_CHECK(hadData == data.has_value() && readInPlace == hadData);
        const auto array = store.array(key);
        TVM_FUZZ_CHECK(array.has_value() == (value.kind() == Kind::array));
        TVM_FUZZ_CHECK(!array || tvmfuzz::samePropertyList(PropertyListValue(*array), value));
        const auto dictionary = store.dictionary(key);
        TVM_FUZZ_CHECK(dictionary.has_value() == (value.kind() == Kind::dictionary));
        TVM_FUZZ_CHECK(!dictionary || tvmfuzz::samePropertyList(PropertyListValue(*dictionary), value));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The store writes one error line for each file it cannot use: not for every input.
    oslog::LogSystem::setMinimumType(oslog::OSLogType::fault);
    // On a memory file system the write's fsyncs cost nothing.
    std::error_code error;
    const fs::path base =
        fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "tvm-fuzz-defaults-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder() = pattern;
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // A process of the engine that ended removed the folder; the next one, forked from the same parent,
    // makes it again.
    std::error_code error;
    fs::create_directories(folder(), error);
    const fs::path path = folder() / "UserDefaults.plist";
    fs::remove(path, error);

    const int fd = memoryFile(bytes);
    if (fd < 0) return 0;
    UserDefaults::Options options;
    options.openFile = [fd](const char*, int) { return fd; };  // read once, and closed, by the store
    {
        UserDefaults store(path, std::move(options));
        const PropertyListDictionary held = store.dictionaryRepresentation();

        const auto decoded = foundation::PropertyListSerialization::propertyList(bytes);
        if (!decoded || decoded->dictionary() == nullptr) {
            TVM_FUZZ_CHECK(held.empty());
            return 0;
        }
        // The store orders its entries by key; the decoder keeps the file's order with unique keys.
        std::map<std::string, PropertyListValue> byKey(decoded->dictionary()->begin(),
                                                       decoded->dictionary()->end());
        TVM_FUZZ_CHECK(byKey.size() == decoded->dictionary()->size());
        TVM_FUZZ_CHECK(sameEntries(held, PropertyListDictionary({byKey.begin(), byKey.end()})));
        readsEveryKey(store, held);

        // A change makes the store write all it holds: an entry set to its own value, or one added and
        // removed again when there is none.
        if (held.empty()) {
            TVM_FUZZ_CHECK(store.set(true, "fuzz"));
            store.removeObject("fuzz");
        } else {
            TVM_FUZZ_CHECK(store.set(held.begin()->second, held.begin()->first));
        }
        TVM_FUZZ_CHECK(store.synchronize());

        const UserDefaults second(path);
        TVM_FUZZ_CHECK(sameEntries(second.dictionaryRepresentation(), held));
    }
    fs::remove(path, error);
    return 0;
}
