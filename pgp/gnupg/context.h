// One GPGME context per operation, on the home, with the loopback pinentry; and the gpg that
// GPGME starts.
#pragma once

#include <gpgme++/context.h>

#include <QString>

#include <memory>

namespace pgpcmd {

// A context on the home useHome named, binary output, loopback pinentry. Making one starts
// gpg once, for its version.
std::unique_ptr<GpgME::Context> openContext(const QString &home, QString *error);
// The gpg GPGME starts, without asking GPGME: the first on PATH (GPGME's own search when it
// does not ask gpgconf); empty when PATH has none.
QString gpgOnPath();
// The gpg GPGME starts: the one on PATH, else the one GPGME knows; empty when there is none.
QString gpgProgram();

} // namespace pgpcmd
