// The helper programs pgp starts (gpg for the data, gpg-connect-agent for the cache question):
// always from an argument list, never through a shell.
#pragma once

#include <QByteArray>
#include <QList>

#include <spawn.h>
#include <sys/types.h>
#include <vector>

namespace pgpcmd {

// The argv posix_spawn wants over args, ended by a null pointer; it points into args, which must
// outlive it.
std::vector<char *> argumentVector(QList<QByteArray> &args);

// The child's standard input, output and error on /dev/null: gpg asks nothing of a terminal
// and tells us only on the descriptors we give it.
void nullStandardStreams(posix_spawn_file_actions_t &actions);

// Waits for pid to end, through interrupting signals; its wait status.
int waitForChild(pid_t pid);

// Runs program (a path) with args (argv[0] first), nothing in and nothing out, to its end; its
// exit status, or -1 when it could not start or a signal ended it.
int runQuietly(const QByteArray &program, QList<QByteArray> args);

} // namespace pgpcmd
