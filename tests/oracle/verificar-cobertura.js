'use strict';
// Fails when a statement builder of the code is missing from the dump of
// Oracle texts, so that a builder added later cannot escape the checks. The
// builders are found in the headers by the names the code gives them:
//   - every function declared in a namespace whose name ends in "_sql";
//   - static members named Sql..., Montar..., Script... or Linhas(Comando)
//     (each value of the class's enum Comando), ComandoProprietario, and
//     static constants named kSql...;
//   - the integration tables' plans (Plano...) and their existence test,
//     ColumnWidthsSql, and erp-sample's Oracle scripts.
// A builder counts as dumped when a record's origin is its name, alone or
// followed by a blank or "(". Builders that serve only the other engines are
// in the dump too, marked naoOracle.
//   node verificar-cobertura.js SOURCE_DIR DUMP

const fs = require('fs');
const path = require('path');
const o = require('./textos-oracle');

function cabecalhos(pasta) {
  const lista = [];
  for (const entrada of fs.readdirSync(pasta, { withFileTypes: true })) {
    const caminho = path.join(pasta, entrada.name);
    if (entrada.isDirectory()) lista.push(...cabecalhos(caminho));
    else if (entrada.name.endsWith('.h')) lista.push(caminho);
  }
  return lista;
}

// The builders a header declares: [{nome, arquivo}].
function construtores(arquivo, texto) {
  const nomes = [];
  const semComentarios = texto.replace(/\/\/.*$/gm, '');
  // Functions of the *_sql namespaces.
  for (const bloco of semComentarios.matchAll(/namespace\s+(\w+_sql)\s*\{([\s\S]*?)\n\}/g)) {
    for (const f of bloco[2].matchAll(/^[\w:<>, ]*?[\w>]\s+(\w+)\s*\(/gm)) {
      nomes.push(`${bloco[1]}::${f[1]}`);
    }
  }
  // Static members of classes.
  for (const classe of semComentarios.matchAll(/\bclass\s+(\w+)[^;{]*\{([\s\S]*?)\n\};/g)) {
    const [, nomeClasse, corpo] = classe;
    for (const f of corpo.matchAll(/\bstatic\b[^;(]*?\b((?:Sql|Montar|Script)\w*|ComandoProprietario)\s*\(/g)) {
      nomes.push(`${nomeClasse}::${f[1]}`);
    }
    for (const k of corpo.matchAll(/\bstatic\s+constexpr\b[^;=]*?\b(kSql\w*)\s*=/g)) {
      nomes.push(`${nomeClasse}::${k[1]}`);
    }
    if (/\bstatic\b[^;(]*\bLinhas\s*\(\s*Comando\b/.test(corpo)) {
      const enumeracao = corpo.match(/enum\s+class\s+Comando\s*\{([^}]*)\}/);
      for (const valor of (enumeracao ? enumeracao[1] : '').split(',').map((v) => v.trim()).filter(Boolean)) {
        nomes.push(`${nomeClasse}::Linhas(${valor.split('=')[0].trim()})`);
      }
    }
  }
  // Free builders of the integration tables, the column widths and erp-sample.
  for (const f of semComentarios.matchAll(/^\s*[\w:<>]+\s+(Plano\w+|TesteExistencia|ColumnWidthsSql|\w+SchemaScript)\s*\(/gm)) {
    nomes.push(f[1]);
  }
  return [...new Set(nomes)].map((nome) => ({ nome, arquivo }));
}

function coberto(nome, origens) {
  return origens.some((origem) => origem === nome || origem.startsWith(`${nome} `) || origem.startsWith(`${nome}(`));
}

function verificarCobertura(raiz, registros) {
  const origens = registros.map((r) => r.origem);
  const pastas = ['src', 'tools', 'apps'].map((p) => path.join(raiz, p)).filter((p) => fs.existsSync(p));
  const todos = pastas.flatMap(cabecalhos).flatMap((a) => construtores(path.relative(raiz, a), fs.readFileSync(a, 'utf8')));
  return { todos, faltando: todos.filter((c) => !coberto(c.nome, origens)) };
}

function main() {
  const [raiz, dump] = process.argv.slice(2);
  if (!raiz || !dump) {
    console.error('usage: verificar-cobertura.js SOURCE_DIR DUMP');
    return 2;
  }
  const registros = o.lerDump(dump);
  const { todos, faltando } = verificarCobertura(raiz, registros);
  for (const c of faltando) {
    console.log(`FAIL ${c.nome} (${c.arquivo}) is not in the dump: call it from tests/oracle/DumpTextosOracle.cpp`);
  }
  const textos = registros.filter((r) => !r.naoOracle).length;
  console.log(`${todos.length} statement builders found, ${todos.length - faltando.length} in the dump; ${textos} Oracle texts dumped`);
  if (todos.length === 0) {
    console.log('FAIL no statement builder found: the search no longer matches the code');
    return 1;
  }
  return faltando.length ? 1 : 0;
}

if (require.main === module) process.exitCode = main();

module.exports = { construtores, verificarCobertura };
