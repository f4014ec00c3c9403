// A full disk for the file layer's reason, run in a mount namespace of its own (unshare -rm):
// mounts a 16 KiB tmpfs on the folder given, writes 64 KiB there through the program's
// writer and prints the reason it got. Exits 77 when it may not mount.
#include "platform/paths/winfs.h"

#include <QFile>

#include <cstdio>
#include <sys/mount.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    if (::mount("tmpfs", argv[1], "tmpfs", 0, "size=16k") != 0) {
        std::perror("mount");
        return 77;
    }
    const win::Status s = win::fs::writeBytes(QFile::decodeName(argv[1]) + QStringLiteral("/carta.doc"),
                                              QByteArray(64 * 1024, 'x'));
    std::printf("%s\n", s ? "ok" : s.error.toUtf8().constData());
    return 0;
}
