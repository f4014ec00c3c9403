#!/bin/bash
# A GnuPG home with many keys for the key-listing benchmark, made once with stock gpg and kept
# for later runs (making 2,000 keys takes minutes; the benchmark only reads them).
#
#   bench/keyring_home.sh [KEYS] [HOME]     prints the home's path when it is ready
#
# Besides GnuPG's own keybox the home holds pubring.pgp, the same keys as the keyring file pgp
# reads (pgp keeps its public keys there, in the classic keyring format). That file is a bare
# export: gpg checks every self-signature of it at each listing. The folder "imported" in the
# home holds the same keys as a keyring gpg wrote itself, which is what pgp's own keyring is
# (every key comes in through -ka or -kg): GnuPG keeps the result of each signature check
# beside the signature, and a listing checks nothing.
#
# HOME defaults to /tmp/tavelin-bench-keys. The keys are made in a folder beside it and
# renamed into place only when all exist, so an interrupted run never leaves a short keyring
# that a later run would take for the real one.
set -euo pipefail

keys=${1:-2000}
home=${2:-/tmp/tavelin-bench-keys}
# The keyring as gpg writes it, imported from the home's keys into a folder beside the target
# and renamed into place when whole. A keyring file has no index: gpg looks for each key it
# imports by reading the keyring so far, so an import takes time with the square of the keys:
# 20,000 at once would take a hundred times as long as 2,000. The keys go in by chunks of
# 250, each into a keyring of its own, and the keyrings are joined: a keyring is its key
# blocks one after the other, as gpg appends them.
imported() { # home
    [ -s "$1/imported/pubring.pgp" ] && return 0
    local part chunk n=0
    part=$(mktemp -d "$1/imp.XXXX")
    chmod 700 "$part"
    gpg --homedir "$1" --batch --trust-model always --with-colons --list-keys 2>/dev/null |
        awk -F: '$1 == "pub" { want = 1 } $1 == "fpr" && want { print $10; want = 0 }' |
        split -a 3 -l 250 - "$part/fprs."
    for chunk in "$part"/fprs.*; do
        n=$((n + 1))
        mkdir -m 700 "$part/c$n"
        printf '%s\n' "no-default-keyring" "keyring gnupg-ring:pubring.pgp" >"$part/c$n/gpg.conf"
        # shellcheck disable=SC2046 # one argument a fingerprint
        gpg --homedir "$1" --batch --export $(cat "$chunk") 2>/dev/null |
            gpg --homedir "$part/c$n" --batch --quiet --import 2>/dev/null
        gpgconf --homedir "$part/c$n" --kill all 2>/dev/null || true
        cat "$part/c$n/pubring.pgp" >>"$part/pubring.pgp" || { rm -rf "$part"; return 1; }
        rm -rf "$part/c$n" "$chunk"
    done
    printf '%s\n' "no-default-keyring" "keyring gnupg-ring:pubring.pgp" >"$part/gpg.conf"
    gpg --homedir "$part" --batch --quiet --check-trustdb 2>/dev/null
    gpgconf --homedir "$part" --kill all 2>/dev/null || true
    local count
    count=$(gpg --homedir "$part" --batch --no-auto-check-trustdb --with-colons --list-keys 2>/dev/null |
        grep -c '^pub:')
    if [ "$count" = "$keys" ] && [ -s "$part/pubring.pgp" ]; then
        rm -rf "$1/imported"
        mv "$part" "$1/imported"
    else
        echo "a importação deu $count chaves" >&2
        rm -rf "$part"
        return 1
    fi
}

if [ -f "$home/.complete-$keys" ]; then
    if [ ! -s "$home/pubring.pgp" ]; then
        gpg --homedir "$home" --batch --export >"$home/pubring.pgp.tmp" 2>/dev/null &&
            mv "$home/pubring.pgp.tmp" "$home/pubring.pgp"
    fi
    imported "$home" || { echo "a importação das chaves falhou" >&2; exit 1; }
    echo "$home"
    exit 0
fi
command -v gpg >/dev/null || { echo "gpg não encontrado" >&2; exit 2; }

# A short path: the agent's socket lives in the home when /run/user is missing.
part=$(mktemp -d /tmp/tbk.XXXX)
cleanup() { gpgconf --homedir "$part" --kill all 2>/dev/null || true; rm -rf "$part"; }
trap cleanup EXIT
chmod 700 "$part"

echo "gerando $keys chaves em $part (só na primeira vez)" >&2
# One gpg run for all keys: a process per key would spend more on start-up than on the key.
for i in $(seq -w 1 "$keys"); do
    printf '%s\n' "Key-Type: eddsa" "Key-Curve: ed25519" "Key-Usage: sign" \
        "Subkey-Type: ecdh" "Subkey-Curve: cv25519" "Subkey-Usage: encrypt" \
        "Name-Real: Chave $i" "Name-Email: chave$i@example.com" "Expire-Date: 0" \
        "%no-protection" "%commit"
done >"$part/params"
gpg --homedir "$part" --batch --quiet --no-tty --gen-key "$part/params" 2>/dev/null
rm -f "$part/params"
gpg --homedir "$part" --batch --quiet --check-trustdb 2>/dev/null || true
gpgconf --homedir "$part" --kill all 2>/dev/null || true
count=$(gpg --homedir "$part" --batch --with-colons --list-keys | grep -c '^pub:')
[ "$count" = "$keys" ] || { echo "esperava $keys chaves, há $count" >&2; exit 1; }
gpg --homedir "$part" --batch --export >"$part/pubring.pgp" 2>/dev/null
touch "$part/.complete-$keys"
rm -rf "$home"
mv "$part" "$home"
trap - EXIT
imported "$home" || { echo "a importação das chaves falhou" >&2; exit 1; }
echo "$home"
