#!/bin/bash
# pgp -es / pgp -p against stock gpg doing the same work on the same files, in one run on one
# machine. Each figure alternates the two sides (the one that goes first swaps every run) and
# gives the medians, the spread (lowest-highest) and the median of the paired ratios, for the
# elapsed time and for the CPU time of everything each side started (bench/cputime counts the
# gpg that GPGME detaches). Prints the table rows bench/run reads ("row<TAB>...").
#
#   bench/pgp_vs_gpg.sh CPUTIME [PGP] [SIZE_MIB] [RUNS] [KEY_HOME] [SCALE_MIB...]
#
# CPUTIME is the built bench/cputime. PGP defaults to $TAVELIN_BUILD_DIR/pgp/pgp, then
# build/pgp/pgp. KEY_HOME (bench/keyring_home.sh, optional) is a home with many keys: their
# export is added to a second home for the row of a small file in a big keyring. SCALE_MIB are
# the sizes of the -p scaling rows. Any command that fails ends the run with its error.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cputime=${1:?usage: pgp_vs_gpg.sh CPUTIME [PGP] [SIZE_MIB] [RUNS] [KEY_HOME] [SCALE_MIB...]}
pgp=${2:-${TAVELIN_BUILD_DIR:-$here/build}/pgp/pgp}
size_mib=${3:-256}
runs=${4:-5}
key_home=${5:-}
shift $(($# < 5 ? $# : 5))
scale=("$@")
[ -x "$cputime" ] || { echo "cputime não encontrado: $cputime" >&2; exit 2; }
[ -x "$pgp" ] || { echo "pgp não encontrado: $pgp" >&2; exit 2; }
cputime=$(realpath "$cputime") pgp=$(realpath "$pgp")
command -v gpg >/dev/null || { echo "gpg não encontrado" >&2; exit 2; }
command -v taskset >/dev/null || { echo "taskset não encontrado" >&2; exit 2; }

# Short homes: the agent's socket lives in the home when /run/user is missing.
home=$(mktemp -d /tmp/pb.XXXX)
big=$(mktemp -d /tmp/pbk.XXXX)
work=$(mktemp -d /tmp/pbw.XXXX)
cleanup() {
    gpgconf --homedir "$home" --kill all 2>/dev/null || true
    gpgconf --homedir "$big" --kill all 2>/dev/null || true
    rm -rf "$home" "$big" "$work"
}
trap cleanup EXIT

export PGPPATH=$home
pass=bench-senha
uid="Bancada <bancada@example.com>"
printf '%s\n%s\n%s\n%s\n' "Bancada" "bancada@example.com" "$pass" "$pass" | "$pgp" -kg 1 >/dev/null 2>&1 ||
    { echo "ERRO: pgp -kg falhou" >&2; exit 1; }
fpr=$(gpg --homedir "$home" --with-colons --list-secret-keys | awk -F: '$1=="fpr"{print $10; exit}')
[ -n "$fpr" ] || { echo "ERRO: a chave da bancada não foi criada" >&2; exit 1; }
printf '%s\n' "$pass" >"$work/pass"

gpg_common=(--batch --yes --pinentry-mode loopback --passphrase-fd 0)
# Warm the agent's passphrase cache, so both tools skip the same work; the agent then runs
# before any measured command, and cputime does not wait for it.
warm() { # home
    echo aquece | gpg --homedir "$1" "${gpg_common[@]}" -u "$fpr" -r "$fpr" -es >/dev/null 2>&1 <"$work/pass" ||
        { echo "ERRO: gpg não assinou em $1" >&2; exit 1; }
}
warm "$home"

# Text-like: the licence texts again and again (deflate sees only 32 KiB at a time, so the
# repetition does not flatter the compression). Random: what an image or an archive is.
make_input() { # kind MiB file
    local bytes=$(($2 * 1024 * 1024))
    if [ "$1" = texto ]; then
        { while cat /usr/share/common-licenses/*; do :; done 2>/dev/null || true; } | head -c "$bytes" >"$3"
    else
        head -c "$bytes" /dev/urandom >"$3"
    fi
}

# One measured command: prints "WALL CPU"; a failure ends the whole run.
pin=()
timed() {
    if ! "$cputime" "$work/time" "${pin[@]}" "$@" <"$work/pass" >/dev/null 2>"$work/err"; then
        echo "ERRO: falhou: $*" >&2
        cat "$work/err" >&2
        exit 1
    fi
    cat "$work/time"
}

src= gpghome=$home
es_pgp() { rm -f "$work/saida.pgp"; timed "$pgp" -es "$src" "$uid" -u "$uid" -o "$work/saida.pgp"; }
es_gpg() { timed gpg --homedir "$gpghome" "${gpg_common[@]}" -u "$fpr" -r "$fpr" -o "$work/saida.gpg" -es "$src"; }
es_gpg_z0() { timed gpg --homedir "$gpghome" "${gpg_common[@]}" -z 0 -u "$fpr" -r "$fpr" -o "$work/saida0.gpg" -es "$src"; }
p_pgp() { rm -rf "$work/dec"; mkdir "$work/dec"; (cd "$work/dec" && timed "$pgp" -p "$work/saida.gpg"); }
p_gpg() { rm -rf "$work/dec"; mkdir "$work/dec"; timed gpg --homedir "$gpghome" "${gpg_common[@]}" -o "$work/dec/saida" -d "$work/saida.gpg"; }
# The two sides alternated RUNS times; rows for the time and the CPU.
pair() { # figure ours_fn reference_fn wall_goal cpu_goal [n]
    local n=${6:-$runs} r o f
    : >"$work/samples"
    for r in $(seq "$n"); do
        if ((r % 2)); then
            o=$($2)
            f=$($3)
        else
            f=$($3)
            o=$($2)
        fi
        echo "$o $f" >>"$work/samples"
    done
    awk -v figure="$1" -v wgoal="$4" -v cgoal="$5" -v n="$n" '
    function sortv(a, k,   i, j, t) { for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j-1] > a[j]; j--) { t = a[j]; a[j] = a[j-1]; a[j-1] = t } }
    function med(a, k) { sortv(a, k); return k % 2 ? a[(k+1)/2] : (a[k/2] + a[k/2+1]) / 2 }
    function lo(a, k) { sortv(a, k); return a[1] }
    function hi(a, k) { sortv(a, k); return a[k] }
    function cell(a, k,   m) { m = med(a, k); return sprintf("%.2f s (%.2f-%.2f)", m, lo(a, k), hi(a, k)) }
    { k++; ow[k] = $1; oc[k] = $2; fw[k] = $3; fc[k] = $4; rw[k] = $1 / $3; rc[k] = $2 / $4 }
    END {
        printf "row\t%s, tempo (mediana de %d)\t%s\t%s\t%.2f\t%s\n", figure, n, cell(ow, k), cell(fw, k), med(rw, k), wgoal
        printf "row\t  o mesmo, CPU\t%s\t%s\t%.2f\t%s\n", cell(oc, k), cell(fc, k), med(rc, k), cgoal
    }' "$work/samples"
}

for kind in texto aleatorio; do
    src=$work/$kind
    make_input "$kind" "$size_mib" "$src"
    es_gpg >/dev/null # the message both sides decrypt
    if [ "$kind" = texto ]; then
        pair "pgp -es texto ($size_mib MiB; gpg -se)" es_pgp es_gpg "<= 1.00" "<= 1.20"
        pair "pgp -p texto ($size_mib MiB; gpg -d)" p_pgp p_gpg "<= 1.00" "<= 1.20"
        pin=(taskset -c 0)
        pair "pgp -es texto, os dois num só núcleo" es_pgp es_gpg "<= 1.10" ""
        pair "pgp -p texto, os dois num só núcleo" p_pgp p_gpg "<= 1.10" ""
        pin=()
    else
        # Random bytes do not compress: pgp stores them, gpg -z 0 makes the same shape.
        pair "pgp -es aleatório ($size_mib MiB; gpg -z 0 -se)" es_pgp es_gpg_z0 "<= 1.00" "<= 1.20"
        pair "pgp -p aleatório ($size_mib MiB; gpg -d)" p_pgp p_gpg "<= 1.00" "<= 1.20"
        pin=(taskset -c 0)
        pair "pgp -p aleatório, os dois num só núcleo" p_pgp p_gpg "<= 1.10" ""
        pin=()
    fi
    # The bytes come back.
    rm -rf "$work/dec" && mkdir "$work/dec"
    (cd "$work/dec" && "$pgp" -p "$work/saida.pgp" <"$work/pass" >/dev/null 2>&1) &&
        cmp -s "$work/dec/$kind" "$src" || { echo "ERRO: pgp -p não devolveu os bytes de $kind" >&2; exit 1; }
    rm -f "$src" "$work"/saida*
done

# A small file in a big keyring: pgp must not pay for the keys it does not use.
if [ -n "$key_home" ]; then
    cp -a "$home/." "$big/"
    rm -f "$big"/S.* "$big"/*.lock
    gpg --homedir "$big" --batch --quiet --import "$key_home/pubring.pgp" 2>/dev/null ||
        { echo "ERRO: a importação de $key_home falhou" >&2; exit 1; }
    keys=$(gpg --homedir "$big" --batch --with-colons --list-keys 2>/dev/null | grep -c '^pub:')
    warm "$big"
    src=$work/pequeno
    head -c 1024 /dev/urandom >"$src"
    PGPPATH=$big gpghome=$big pair "pgp -es 1 KiB com $keys chaves" es_pgp es_gpg_z0 "<= 1.10" "" \
        $((runs * 2))
    gpghome=$home
fi

# -p as the message grows.
for mib in "${scale[@]}"; do
    src=$work/escala
    make_input aleatorio "$mib" "$src"
    es_gpg >/dev/null
    rm -f "$src"
    pair "pgp -p aleatório, $mib MiB" p_pgp p_gpg "<= 1.00" "<= 1.20"
    rm -f "$work"/saida*
done
