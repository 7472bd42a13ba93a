#!/usr/bin/env bash
# The demonstration program's command line, without any display: the list of
# screens, and an unknown screen refused in French with exit code 2.
set -u
DEMO="$1"
fail() { echo "ÉCHEC : $*" >&2; exit 1; }
run() { env -i PATH="$PATH" HOME="${TMPDIR:-/tmp}" "$DEMO" "$@"; }

ecrans="analytique-modele campagnes composeur-modele comptes ecran-modeles envoi-modeles fiche journal mise-a-jour modeles reglages relances"

for demande in --help ""; do
  if [ -n "$demande" ]; then out="$(run "$demande")"; else out="$(run)"; fi
  [ $? -eq 0 ] || fail "« kovra_demo $demande » doit se terminer par 0"
  grep -q "^Usage : kovra_demo <écran>" <<<"$out" || fail "pas d'usage pour « kovra_demo $demande » : $out"
  for e in $ecrans; do
    grep -q "^  $e — " <<<"$out" || fail "l'écran $e n'est pas listé par « kovra_demo $demande »"
  done
done

err="$(run ecran-qui-nexiste-pas 2>&1)"
rc=$?
[ $rc -eq 2 ] || fail "un écran inconnu doit se terminer par 2 (et non $rc)"
grep -q "Écran inconnu : « ecran-qui-nexiste-pas »" <<<"$err" || fail "refus sans message : $err"
grep -q "^  modeles — " <<<"$err" || fail "le refus ne liste pas les écrans : $err"
echo "OK"
