#!/bin/sh
# Makes git use the repository's hooks (scripts/git-hooks): the subject of every commit is
# checked to be 72 characters or fewer. Run once in a clone.
cd "$(dirname -- "$0")/.." && git config core.hooksPath scripts/git-hooks && echo "hooks: scripts/git-hooks"
