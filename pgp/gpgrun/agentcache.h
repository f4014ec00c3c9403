// Whether gpg-agent already holds a key's passphrase. -es asks for the passphrase before the
// data by signing a probe first; when the agent holds it there is nothing to ask, and the
// probe would cost a whole signature (the agent derives the key again for each one, a fixed
// fraction of a second that a small file's whole encryption costs).
#pragma once

#include <gpgme++/key.h>

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace pgpcmd {

// The agent of a home asked about every key it holds, while the command goes on: asked before
// the keys are listed, the answer costs no time of its own.
class AgentCacheQuery
{
public:
    // Starts the question (gpg-connect-agent, without starting an agent that is not running).
    explicit AgentCacheQuery(const QString &home);
    ~AgentCacheQuery();
    AgentCacheQuery(const AgentCacheQuery &) = delete;
    AgentCacheQuery &operator=(const AgentCacheQuery &) = delete;

    // True only when the agent says it holds the passphrase of every subkey that may sign for
    // key; false when it does not, when it is not running, or when anything is unclear.
    bool signingPassphraseCached(const GpgME::Key &key);

private:
    const QByteArray &answer();

    pid_t pid_ = -1;
    int out_ = -1;
    QByteArray answer_;
};

// The agent's answer to KEYINFO for one keygrip: whether its passphrase is cached. Separate
// for the tests.
bool keyInfoSaysCached(const QByteArray &answer, const QByteArray &keygrip);

} // namespace pgpcmd
