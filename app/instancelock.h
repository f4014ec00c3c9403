// One running program per prefix: two would share the work folder c:\tavelin\trab, and each
// decryption empties it, deleting the other's plaintext.
#pragma once

#include <QString>

#include <memory>

namespace tav {

// Held while the program runs; the kernel lets go of it when the process ends, however it ends.
class InstanceLock
{
public:
    explicit InstanceLock(int fd) : m_fd(fd) {}
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

private:
    int m_fd;
};

// The lock file of the prefix.
QString instanceLockPath();

// Takes the prefix for this process. Null, after a message saying why, when another program
// holds it, the prefix folder is not ours, or the lock file cannot be made: the caller then ends.
std::unique_ptr<InstanceLock> lockPrefix();

} // namespace tav
