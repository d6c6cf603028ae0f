'use strict';
// Parses every Oracle text of the dump with the open PL/SQL grammar and runs
// our own checks on it. Exits 1 when a text fails and is not an accepted
// exception below.
//   node verificar-textos.js DUMP NPM_FOLDER

const o = require('./textos-oracle');

// Where the grammar is narrower than Oracle. Each entry: the texts it covers
// and why the grammar's error is not a fault. Our own checks still run.
const EXCECOES_GRAMATICA = [
  {
    // The grammar knows ALTER SESSION SET only with a bare value; Oracle
    // takes the NLS settings' quoted values.
    re: /^ALTER\s+SESSION\s+SET\s+NLS_[A-Z_]+\s*=\s*'[^']*'\s*$/i,
    motivo: "ALTER SESSION SET NLS_... = '...'",
  },
  {
    // Nor does it take a quoted schema name, which Oracle takes (the name
    // as the catalog has it, its letter case kept).
    re: /^ALTER\s+SESSION\s+SET\s+CURRENT_SCHEMA\s*=\s*"[^"]+"\s*$/i,
    motivo: 'ALTER SESSION SET CURRENT_SCHEMA = "..."',
  },
];

function main() {
  const [dump, pastaNpm] = process.argv.slice(2);
  if (!dump || !pastaNpm) {
    console.error('usage: verificar-textos.js DUMP NPM_FOLDER');
    return 2;
  }
  const registros = o.lerDump(dump).filter((r) => !r.naoOracle);
  let analisar;
  try {
    analisar = o.carregarGramatica(pastaNpm);
  } catch (e) {
    console.error(`The PL/SQL grammar cannot run: ${e.message}`);
    return 1;
  }
  let falhas = 0;
  let excecoes = 0;
  for (const r of registros) {
    const texto = o.semComentarios(r.texto);
    const proprias = o.verificarTexto(r.texto);
    let gramatica = analisar(r.texto);
    const excecao = EXCECOES_GRAMATICA.find((e) => e.re.test(texto));
    if (gramatica.length && excecao) {
      excecoes++;
      console.log(`exception (${excecao.motivo}): ${r.origem}`);
      gramatica = [];
    }
    if (proprias.length || gramatica.length) {
      falhas++;
      console.log(`FAIL ${r.origem}`);
      for (const f of proprias) console.log(`  check: ${f}`);
      for (const f of gramatica) console.log(`  grammar: ${f}`);
      console.log(texto.replace(/^/gm, '    | '));
    }
  }
  console.log(
    `${registros.length} Oracle texts parsed and checked: ${registros.length - falhas} pass ` +
      `(${excecoes} listed grammar exceptions), ${falhas} fail`,
  );
  return falhas ? 1 : 0;
}

process.exitCode = main();
