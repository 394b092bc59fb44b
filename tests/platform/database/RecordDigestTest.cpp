// The payload records' digests: both XXH3-128 kernels against the xxHash library's own
// answers, SHA-256 through the same interface, and what counts as a stored digest.

#include <gtest/gtest.h>
#include <xxhash.h>

#include <string>
#include <vector>

#include "platform/core/AsciiText.h"
#include "platform/database/RecordDigest.h"
#include "platform/database/Xxh128Kernel.h"

namespace {

// Builds the reference digest with xxHash's one-shot call. The hash is put into its canonical byte
// order before hex, so the result can be compared digit for digit with the 16 bytes a kernel
// writes.
std::string LibraryXxh128(const std::string& bytes) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.data(), bytes.size()));
    return core::HexDigits(
        {reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest});
}

// Runs one kernel's whole life of create, update, digest and destroy, feeding piece bytes at a
// time. The last piece is whatever remains: 17 bytes in pieces of 7 go in as 7, 7 and 3.
std::string KernelXxh128(const database::Xxh128Kernel& kernel, const std::string& bytes,
                         std::size_t piece) {
    void* state = kernel.create();
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        kernel.update(state, bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    unsigned char digest[16];
    kernel.digest(state, digest);
    kernel.destroy(state);
    return core::HexDigits({reinterpret_cast<const char*>(digest), sizeof digest});
}

// Lengths on both sides of the hash's internal boundaries: short inputs, 128 and 240 bytes,
// its 1 KiB stripes and 64 KiB-scale blocks.
std::vector<std::string> Inputs() {
    std::vector<std::string> inputs;
    for (const std::size_t size :
         {0u, 1u, 3u, 16u, 17u, 128u, 129u, 240u, 241u, 1024u, 1025u, 70000u, (1u << 20) + 5u}) {
        std::string bytes(size, '\0');
        // The bytes follow a deterministic pattern of values 0 to 250 with period 251. That period
        // lines up with no power-of-two boundary, so a piece out of place changes the digest.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
        inputs.push_back(std::move(bytes));
    }
    return inputs;
}

TEST(RecordDigest, BothXxh128KernelsGiveTheLibrarysDigestHoweverTheBytesArrive) {
    std::vector<std::pair<const char*, const database::Xxh128Kernel*>> kernels = {
        {"baseline", &database::kXxh128Baseline}};
    // The AVX2 kernel is checked only on a CPU that reports AVX2; elsewhere only the baseline
    // runs.
    if (__builtin_cpu_supports("avx2")) kernels.emplace_back("avx2", &database::kXxh128Avx2);
    for (const auto& input : Inputs()) {
        const std::string expected = LibraryXxh128(input);
        for (const auto& [name, kernel] : kernels) {
            for (const std::size_t piece :
                 {std::size_t{1} << 20, std::size_t{7}, std::size_t{4096}}) {
                // Every input is fed in 1 MiB pieces. Only inputs under 100000 bytes are also fed
                // in pieces of 7 and 4096, which leaves out (1<<20)+5. That input goes in as
                // 1048576 bytes and then 5.
                if (piece == 1 << 20 || input.size() < 100000) {
                    EXPECT_EQ(KernelXxh128(*kernel, input, piece), expected)
                        << name << ", " << input.size() << " bytes in pieces of " << piece;
                }
            }
        }
    }
}

// HexDigest must leave the object empty. A second Update of "abc" then gives the digest of "abc"
// again, not of "abcabc".
TEST(RecordDigest, StartsAfreshAfterEachDigest) {
    const struct {
        database::DigestKind kind;
        const char* abc;
    } cases[] = {
        {database::DigestKind::Xxh128, nullptr},
        {database::DigestKind::Sha256,
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const auto& c : cases) {
        database::RecordDigest digest(c.kind);
        digest.Update("abc", 3);
        const std::string first = digest.HexDigest();
        digest.Update("abc", 3);
        EXPECT_EQ(digest.HexDigest(), first) << database::DigestName(c.kind);
        // A null expectation means the xxHash library's own answer for "abc".
        EXPECT_EQ(first, c.abc ? std::string(c.abc) : LibraryXxh128("abc"));
    }
}

// A stored digest must be exactly 32 hex digits for Xxh128 or 64 for Sha256, in either letter
// case. It is refused if it is one digit short or long, has a leading space or trailing newline,
// contains a non-hex 'g', has the other kind's length, or is empty.
TEST(RecordDigest, AStoredDigestIsExactlyItsHexadecimalDigits) {
    const std::string xxh(32, 'a');
    const std::string sha(64, '0');
    const struct {
        database::DigestKind kind;
        std::string text;
        bool digest;
    } cases[] = {
        {database::DigestKind::Xxh128, xxh, true},
        {database::DigestKind::Xxh128, "0123456789ABCDEFabcdef0123456789", true},
        {database::DigestKind::Xxh128, xxh.substr(1), false},
        {database::DigestKind::Xxh128, xxh + "a", false},
        {database::DigestKind::Xxh128, " " + xxh.substr(1), false},
        {database::DigestKind::Xxh128, xxh.substr(1) + "\n", false},
        {database::DigestKind::Xxh128, xxh.substr(1) + "g", false},
        {database::DigestKind::Xxh128, sha, false},
        {database::DigestKind::Sha256, sha, true},
        {database::DigestKind::Sha256, xxh, false},
        {database::DigestKind::Sha256, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(database::IsDigestText(c.kind, c.text), c.digest)
            << database::DigestName(c.kind) << " '" << c.text << "'";
    }
}

// Letter case is ignored, but a digit that differs or a shorter text is never the same digest.
TEST(RecordDigest, AStoredDigestMatchesInEitherCase) {
    EXPECT_TRUE(database::SameDigest("00ABcd", "00abcd"));
    EXPECT_FALSE(database::SameDigest("00abce", "00abcd"));
    EXPECT_FALSE(database::SameDigest("00abc", "00abcd"));
}

}  // namespace
