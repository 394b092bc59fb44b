/*
 * Computes a record's digest as XXH3-128 or SHA-256 behind one interface. RecordDigest holds one
 * of two optional hashers, chosen by its constructor, and Update and HexDigest forward to
 * whichever is engaged. Xxh128 drives a kernel's table of plain functions around a state it
 * creates and destroys, with the kernel picked by Kernel(). The free functions give each kind's
 * column name, display name and digit count, and compare hexadecimal text regardless of case.
 */
#include "platform/database/RecordDigest.h"

#include <algorithm>
#include <new>
#include <optional>

#include "platform/core/AsciiText.h"
#include "platform/database/Sha256.h"
#include "platform/database/Xxh128Kernel.h"

namespace database {

namespace {

// Chosen once: the processor does not change while the program runs.
const Xxh128Kernel& Kernel() {
#if defined(__x86_64__)
    // A function-local static is initialised once, so the processor test runs only on the first
    // call.
    static const Xxh128Kernel& kernel =
        __builtin_cpu_supports("avx2") ? kXxh128Avx2 : kXxh128Baseline;
    return kernel;
#else
    return kXxh128Baseline;
#endif
}

class Xxh128 {
public:
    Xxh128() : kernel_(Kernel()), state_(kernel_.create()) {
        // create returns null when memory is short; throwing here stops a null state from reaching
        // update or destroy.
        if (!state_) throw std::bad_alloc();
    }
    ~Xxh128() { kernel_.destroy(state_); }
    Xxh128(const Xxh128&) = delete;
    Xxh128& operator=(const Xxh128&) = delete;

    void Update(const char* data, std::size_t length) { kernel_.update(state_, data, length); }
    std::string HexDigest() {
        unsigned char digest[16];
        kernel_.digest(state_, digest);
        return core::HexDigits({reinterpret_cast<const char*>(digest), sizeof digest});
    }

private:
    const Xxh128Kernel& kernel_;
    void* state_;
};

}  // namespace

std::string_view DigestColumn(DigestKind kind) {
    return kind == DigestKind::Xxh128 ? "XXH128" : "SHA256";
}

std::string_view DigestName(DigestKind kind) {
    return kind == DigestKind::Xxh128 ? "XXH3-128" : "SHA-256";
}

bool IsDigestText(DigestKind kind, std::string_view text) {
    // XXH3-128 gives 16 bytes, which is 32 digits; SHA-256 gives 32 bytes, which is 64 digits.
    const std::size_t digits = kind == DigestKind::Xxh128 ? 32 : 64;
    return text.size() == digits && std::all_of(text.begin(), text.end(), core::IsHexDigit);
}

bool SameDigest(std::string_view stored, std::string_view hexDigest) {
    return core::EqualsIgnoringAsciiCase(stored, hexDigest);
}

// One of the two, by the kind asked for.
struct RecordDigest::State {
    std::optional<Xxh128> xxh128;
    std::optional<Sha256> sha256;
};

RecordDigest::RecordDigest(DigestKind kind) : kind_(kind), state_(std::make_unique<State>()) {
    if (kind == DigestKind::Xxh128)
        state_->xxh128.emplace();
    else
        state_->sha256.emplace();
}

RecordDigest::~RecordDigest() = default;

void RecordDigest::Update(const char* data, std::size_t length) {
    // The constructor engages exactly one of the two, so the other branch always has a hasher.
    if (state_->xxh128)
        state_->xxh128->Update(data, length);
    else
        state_->sha256->Update(data, length);
}

std::string RecordDigest::HexDigest() {
    return state_->xxh128 ? state_->xxh128->HexDigest() : state_->sha256->HexDigest();
}

}  // namespace database
