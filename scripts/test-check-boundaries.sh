#!/usr/bin/env bash
# The boundary check on a small tree with calls in and out of place: it must
# fail and name exactly the stray calls (scripts/boundary-fixtures/expected.txt).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
fixtures="$here/boundary-fixtures"
report=$("$here/check-boundaries.sh" "$fixtures" 2>&1 >/dev/null)
status=$?
if [ $status -ne 1 ]; then
    echo "check-boundaries.sh answered $status on the fixtures, expected 1" >&2
    echo "$report" >&2
    exit 1
fi
if ! diff <(sort <<<"$report") <(sort "$fixtures/expected.txt"); then
    echo "check-boundaries.sh reported other lines than expected (diff above: < got, > expected)" >&2
    exit 1
fi
echo "check-boundaries.sh finds exactly the stray calls of the fixtures"
