#!/usr/bin/env bash
# The program's command line as a user runs it, on a machine without any
# display: the usage, a refused option, a workspace created and a lost
# password replaced, and the modes of the data left behind.
set -u
KOVRA="$1"
HOME_DIR="$(mktemp -d)"
trap 'rm -rf "$HOME_DIR"' EXIT
fail() { echo "ÉCHEC : $*" >&2; exit 1; }

run() {
  env -i PATH="$PATH" HOME="$HOME_DIR" XDG_DATA_HOME="$HOME_DIR/data" XDG_CONFIG_HOME="$HOME_DIR/config" \
    XDG_CACHE_HOME="$HOME_DIR/cache" KOVRA_EMBEDDED_PORT=0 \
    "$KOVRA" "$@"
}

out="$(run --help)" || fail "--help doit se terminer par 0"
grep -q "^Usage : kovra" <<<"$out" || fail "--help n'affiche pas l'usage"
[ ! -e "$HOME_DIR/data" ] || fail "--help a démarré quelque chose"

if err="$(run --inconnue 2>&1)"; then fail "une option inconnue est acceptée"; fi
grep -q "Option inconnue" <<<"$err" || fail "refus sans message : $err"

out="$(run --provision --entreprise "Essai" --email admin@essai.test 2>&1)" || fail "--provision : $out"
first="$(sed -n 's/^  Mot de passe : //p' <<<"$out")"
[ -n "$first" ] || fail "--provision n'affiche pas de mot de passe : $out"

out="$(run --nouveau-mot-de-passe --email admin@essai.test 2>&1)" || fail "--nouveau-mot-de-passe : $out"
second="$(sed -n 's/^  Mot de passe : //p' <<<"$out")"
[ -n "$second" ] && [ "$second" != "$first" ] || fail "pas de nouveau mot de passe : $out"

if out="$(run --nouveau-mot-de-passe --email personne@essai.test 2>&1)"; then
  fail "un compte inconnu est accepté"
fi

backend="$(find "$HOME_DIR/data" -type d -name backend | head -n 1)"
[ -n "$backend" ] || fail "dossier du backend introuvable"
open="$(find "$backend" \( -type d ! -perm 700 \) -o \( -type f ! -perm 600 \))"
[ -z "$open" ] || fail "accessibles à d'autres comptes : $open"
echo "OK"
