#pragma once
// A small memory-backed file system mounted for one test, unmounted however the test ends: a
// disk that fills at a known size, or a medium that can be made read-only. Mounting needs
// root; where it is refused, Mounted() says so and the test skips.

#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <utility>

namespace testing_support {

class SmallFileSystem {
public:
    // size as tmpfs takes it: "1m", "4m".
    SmallFileSystem(std::filesystem::path at, const std::string& size) : at_(std::move(at)) {
        std::filesystem::create_directories(at_);
        mounted_ = mount("tmpfs", at_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) umount2(at_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::filesystem::path& Path() const { return at_; }
    // From now on every write into it fails, as on a read-only medium.
    bool MakeReadOnly() const {
        return mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

}  // namespace testing_support
