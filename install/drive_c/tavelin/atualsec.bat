# Writes the listing of the secret keys to c:\tavelin\chaves ($PGPPATH/chaves), where the
# program reads it. The program runs this file with /bin/sh; it puts c:\tavelin first on
# PATH, so "pgp" is the command installed there.
#
# The listing goes to a temporary file beside chaves and replaces it only when pgp succeeded:
# a failed listing leaves the previous one whole.
dir=${PGPPATH:-$(dirname -- "$0")}
tmp=$(mktemp "$dir/chaves.XXXXXX") || exit 1
trap 'rm -f -- "$tmp"' EXIT
trap 'exit 1' HUP INT TERM
pgp -kvs >"$tmp" || exit 1
mv -f -- "$tmp" "$dir/chaves"
