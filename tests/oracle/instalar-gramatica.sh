#!/bin/sh
# Installs the PL/SQL grammar's npm packages, exact versions, into FOLDER
# (once; later runs find them). Fails, saying why, when npm is missing or
# cannot reach its registry: the grammar check never passes without them.
#   instalar-gramatica.sh FOLDER
set -eu
pasta=$1
instalado() {
  [ -f "$pasta/node_modules/$1/package.json" ] &&
    grep -q "\"version\": *\"$2\"" "$pasta/node_modules/$1/package.json"
}
if instalado antlr4ts-sql 1.1.0 && instalado antlr4ts 0.5.0-alpha.4; then
  echo "antlr4ts-sql 1.1.0 and antlr4ts 0.5.0-alpha.4 are installed in $pasta"
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "npm is missing: scripts/deps installs Debian's nodejs and npm" >&2
  exit 1
fi
mkdir -p "$pasta"
if ! npm install --prefix "$pasta" --no-audit --no-fund --no-package-lock --save-exact \
  antlr4ts-sql@1.1.0 antlr4ts@0.5.0-alpha.4 >"$pasta/npm.log" 2>&1; then
  cat "$pasta/npm.log" >&2
  echo "npm could not install antlr4ts-sql 1.1.0 and antlr4ts 0.5.0-alpha.4 (no network?):" \
    "the Oracle grammar check cannot run" >&2
  exit 1
fi
instalado antlr4ts-sql 1.1.0 && instalado antlr4ts 0.5.0-alpha.4 || {
  echo "npm installed other versions than antlr4ts-sql 1.1.0 and antlr4ts 0.5.0-alpha.4" >&2
  exit 1
}
echo "antlr4ts-sql 1.1.0 and antlr4ts 0.5.0-alpha.4 installed in $pasta"
