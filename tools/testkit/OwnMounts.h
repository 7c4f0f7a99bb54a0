#pragma once
// Small disks of a test's own: the test program gets mounts of its own (a mount namespace), so
// that a tmpfs it fills or makes read-only is seen by it and the programs it starts, and by
// nothing else on the machine.

#include <string>

namespace testkit {

// This process (and what it starts from now on) with mounts of its own; false when the system
// allows none or the process already runs more than one thread. Once per process.
bool OwnMounts();

// A tmpfs of `size` (as mount(8) takes it) on the folder, made when missing, for the object's life.
class SmallDisk {
public:
    explicit SmallDisk(std::string folder, const char* size = "64k");
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    // False when the test may mount nothing (it then skips).
    bool mounted() const { return mounted_; }
    // Fills the disk with the file "fill.bin" until no byte more fits; Empty removes it.
    void Fill() const;
    void Empty() const;
    // Makes the disk read-only, or writable again.
    bool MakeReadOnly(bool readOnly) const;

private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace testkit
