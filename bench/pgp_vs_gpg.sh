#!/bin/bash
# pgp -es / pgp -p against stock gpg doing the same work, on 256 MiB of text-like and of
# random bytes, in one run on one machine (figures are ratios; the machine is shared and
# noisy, so each figure is the best of several alternated runs).
#
#   bench/pgp_vs_gpg.sh [PGP] [SIZE_MIB] [RUNS]
#
# PGP defaults to $TAVELIN_BUILD_DIR/pgp/pgp, then build/pgp/pgp. Goals: pgp at most 1.05
# times gpg; on random bytes pgp -es at least 3 times faster than gpg -es with its defaults
# (pgp stores input that does not compress), while text stays compressed.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
pgp=${1:-${TAVELIN_BUILD_DIR:-$here/build}/pgp/pgp}
size_mib=${2:-256}
runs=${3:-3}
[ -x "$pgp" ] || { echo "pgp não encontrado: $pgp" >&2; exit 2; }
command -v gpg >/dev/null || { echo "gpg não encontrado" >&2; exit 2; }

# A short home: the agent's socket lives in it when /run/user is missing.
home=$(mktemp -d /tmp/pb.XXXX)
work=$(mktemp -d /tmp/pbw.XXXX)
cleanup() {
    gpgconf --homedir "$home" --kill all 2>/dev/null || true
    rm -rf "$home" "$work"
}
trap cleanup EXIT

export PGPPATH=$home
pass=bench-senha
uid="Bancada <bancada@example.com>"
printf '%s\n%s\n%s\n%s\n' "Bancada" "bancada@example.com" "$pass" "$pass" | "$pgp" -kg 1 >/dev/null 2>&1
fpr=$(gpg --homedir "$home" --with-colons --list-secret-keys | awk -F: '$1=="fpr"{print $10; exit}')
printf '%s\n' "$pass" >"$work/pass"

# Text-like: the licence texts again and again (deflate sees only 32 KiB at a time, so the
# repetition does not flatter the compression). Random: what an image or an archive is.
bytes=$((size_mib * 1024 * 1024))
while cat /usr/share/common-licenses/*; do :; done 2>/dev/null | head -c "$bytes" >"$work/texto.txt" || true
head -c "$bytes" /dev/urandom >"$work/aleatorio.bin"

gpg_common=(--homedir "$home" --batch --yes --pinentry-mode loopback --passphrase-fd 0)
# Warm the agent's passphrase cache, so both tools skip the same work.
echo aquece | gpg "${gpg_common[@]}" -u "$fpr" -r "$fpr" -es >/dev/null 2>&1 <"$work/pass" || true

# Elapsed seconds of a command, standard input from the pass file. (Not CPU time: GPGME starts
# gpg detached, so no rusage of ours would include it.)
measure() {
    /usr/bin/time -f '%e' -o "$work/time" "$@" <"$work/pass" >/dev/null 2>&1 || true
    cat "$work/time"
}
best() { # current best, new value
    if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi
}
row() { # figure, ours, reference, goal text
    printf '%-40s %7.2f s %7.2f s   razão %5.2f   meta %s\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)" "$4"
}

printf "%-40s %9s %9s\n" "figura ($size_mib MiB, melhor de $runs)" "pgp" "gpg"
for kind in texto.txt aleatorio.bin; do
    src=$work/$kind
    es_pgp= es_gpg= es_gpg_plain= p_pgp= p_gpg= p_gpg_pipes=
    for _ in $(seq "$runs"); do
        rm -f "$work/saida.pgp"
        es_pgp=$(best "$es_pgp" "$(measure "$pgp" -es "$src" "$uid" -u "$uid" -o "$work/saida.pgp")")
        es_gpg=$(best "$es_gpg" "$(measure gpg "${gpg_common[@]}" -u "$fpr" -r "$fpr" -o "$work/saida.gpg" -es "$src")")
        if [ "$kind" = aleatorio.bin ]; then
            # The same message shape as ours: stock gpg told not to compress.
            es_gpg_plain=$(best "$es_gpg_plain" "$(measure gpg "${gpg_common[@]}" -z 0 -u "$fpr" -r "$fpr" \
                -o "$work/saida0.gpg" -es "$src")")
        fi
        mkdir -p "$work/dec"
        p_pgp=$(best "$p_pgp" "$(cd "$work/dec" && measure "$pgp" -p "$work/saida.gpg")")
        rm -f "$work/dec/"*
        p_gpg=$(best "$p_gpg" "$(measure gpg "${gpg_common[@]}" -o "$work/dec/$kind" -d "$work/saida.gpg")")
        rm -f "$work/dec/"*
        if [ "$kind" = aleatorio.bin ]; then
            # GPGME hands gpg pipes, never files: stock gpg between two plain pipes is the floor
            # of any command built on it.
            p_gpg_pipes=$(best "$p_gpg_pipes" "$(measure bash -c 'exec 3<&0; cat "$1" | gpg "${@:3}" -d | cat >"$2"' _ \
                "$work/saida.gpg" "$work/dec/$kind" --homedir "$home" --batch --yes --pinentry-mode loopback \
                --passphrase-fd 3)")
            rm -f "$work/dec/"*
        fi
    done
    cmp -s <(cd "$work/dec" && "$pgp" -p "$work/saida.pgp" </dev/null >/dev/null 2>&1 && cat "$work/dec/$kind") "$src" ||
        echo "ERRO: pgp -p não devolveu os bytes de $kind" >&2
    rm -f "$work/dec/"*
    if [ "$kind" = texto.txt ]; then
        row "-es texto (gpg: mesmos padrões)" "$es_pgp" "$es_gpg" "<= 1.05"
        row "-p texto (mesma mensagem)" "$p_pgp" "$p_gpg" "<= 1.05"
        printf '%-40s %8d B %8d B\n' "  tamanho cifrado" "$(stat -c %s "$work/saida.pgp")" "$(stat -c %s "$work/saida.gpg")"
    else
        row "-es aleatório (gpg sem compressão)" "$es_pgp" "$es_gpg_plain" "<= 1.05"
        row "-es aleatório (gpg com seus padrões)" "$es_pgp" "$es_gpg" "<= 0.33"
        row "-p aleatório (mesma mensagem)" "$p_pgp" "$p_gpg" "<= 1.05"
        row "  gpg entre pipes, como o GPGME o usa" "$p_gpg_pipes" "$p_gpg" "(o piso)"
    fi
done
