// The helper programs pgp starts (gpg for the data, gpg-connect-agent for the cache question):
// always from an argument list, never through a shell.
#pragma once

#include <QByteArray>
#include <QList>

#include <sys/types.h>
#include <vector>

namespace pgpcmd {

// The argv posix_spawn wants over args, ended by a null pointer; it points into args, which must
// outlive it.
std::vector<char *> argumentVector(QList<QByteArray> &args);

// Waits for pid to end, through interrupting signals; its wait status.
int waitForChild(pid_t pid);

} // namespace pgpcmd
