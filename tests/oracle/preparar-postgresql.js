'use strict';
// Names and types of the Oracle texts, checked on PostgreSQL with Debian's
// orafce extension (Oracle's functions and DUAL) in a database of our own:
//   1. orafce and compatibilidade-oracle.sql (the dictionary views and
//      packages the texts read);
//   2. the Oracle DDL of the dump (the stand-in ERP's tables, the routine
//      tables, the integration tables, the sequence) is run;
//   3. every query and DML text is PREPAREd, and so is every statement inside
//      the PL/SQL blocks;
//   4. the insurance back-fill block runs on sample data, and the five
//      values it writes are compared with the expected ones.
// The texts first get the few mechanical rewrites PostgreSQL needs (see
// reescrever); they serve this check only and say nothing of what Oracle
// does with the original.
//   node preparar-postgresql.js DUMP
// Needs psql and VX_TEST_PG_URI, VX_TEST_PG_USER, VX_TEST_PG_PASSWORD (as
// scripts/test exports them); fails saying so when they are missing.

const path = require('path');
const fs = require('fs');
const { spawnSync } = require('child_process');
const o = require('./textos-oracle');

// ---- psql ----

function conexao(banco) {
  const uri = process.env.VX_TEST_PG_URI;
  if (!uri) throw new Error('VX_TEST_PG_URI is not set: the PostgreSQL check cannot run (scripts/test sets it)');
  const url = new URL(uri);
  const base = `${url.protocol}//${url.host}`;
  return {
    admin: `${base}${url.pathname}`,
    banco: `${base}/${banco}`,
    usuario: process.env.VX_TEST_PG_USER || '',
    senha: process.env.VX_TEST_PG_PASSWORD || '',
  };
}

// Runs a script in one session; {ok, erro, saida}.
function psql(c, uri, sql) {
  const argumentos = [uri, '-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-f', '-'];
  if (c.usuario) argumentos.push('-U', c.usuario);
  const r = spawnSync('psql', argumentos, {
    input: sql,
    encoding: 'utf8',
    env: { ...process.env, PGPASSWORD: c.senha, PGOPTIONS: '-c client_min_messages=warning' },
  });
  if (r.error) throw new Error(`psql cannot run: ${r.error.message}`);
  const erro = (r.stderr || '').split('\n').filter((l) => /ERROR|FATAL/.test(l)).join(' ').trim();
  return { ok: r.status === 0, erro: erro || (r.stderr || '').trim(), saida: (r.stdout || '').trim() };
}

// A fresh database with orafce and our compatibility script.
function criarBanco(c, nome) {
  const recriar = psql(
    c,
    c.admin,
    `DROP DATABASE IF EXISTS ${nome} WITH (FORCE);\nCREATE DATABASE ${nome};\n` +
      `ALTER DATABASE ${nome} SET search_path = public, oracle, pg_catalog;\n`,
  );
  if (!recriar.ok) throw new Error(`creating the database ${nome}: ${recriar.erro}`);
  const extensao = psql(c, c.banco, 'CREATE EXTENSION orafce;');
  if (!extensao.ok) {
    throw new Error(`CREATE EXTENSION orafce failed (scripts/deps installs postgresql-15-orafce): ${extensao.erro}`);
  }
  const compat = psql(c, c.banco, fs.readFileSync(path.join(__dirname, 'compatibilidade-oracle.sql'), 'utf8'));
  if (!compat.ok) throw new Error(`compatibilidade-oracle.sql: ${compat.erro}`);
}

// ---- the rewrites ----

// Oracle to PostgreSQL, token by token, outside literals:
//   :NAME            -> $n (one number per name)
//   SYSDATE          -> sysdate() (orafce's function)
//   seq.NEXTVAL      -> nextval('seq'), seq.CURRVAL -> currval('seq')
//   (+)              -> dropped (the outer join's marker; the join's columns
//                       are checked all the same)
//   ROWNUM           -> 1
//   INSERT ALL       -> one INSERT per INTO, and the closing query
//                       (comandosDoInsertAll)
//   USER             -> current_user
//   registro.COLUNA  -> $n, for the records of a PL/SQL cursor loop
// and in DDL: NUMBER -> numeric, DATE -> timestamp(0), CLOB -> text,
// BLOB -> bytea, VARCHAR2(n [BYTE|CHAR]) -> varchar(n); a sequence's NOCACHE
// and ORDER dropped, NOCYCLE -> NO CYCLE, a MAXVALUE beyond bigint -> bigint's.
function reescrever(sql, { ddl = false, registros = [] } = {}) {
  const ts = o.tokens(o.semComentarios(sql));
  const binds = new Map();
  const numero = (nome) => {
    if (!binds.has(nome)) binds.set(nome, binds.size + 1);
    return `$${binds.get(nome)}`;
  };
  const sig = (i, passo) => {
    let j = i + passo;
    while (ts[j] && (ts[j].tipo === 'espaco' || ts[j].tipo === 'comentario')) j += passo;
    return j;
  };
  const U = (t) => (t ? t.texto.toUpperCase() : '');
  const saida = [];
  const sequencia = ddl && /^\s*CREATE\s+SEQUENCE\b/i.test(sql);
  for (let i = 0; i < ts.length; i++) {
    const t = ts[i];
    const u = U(t);
    if (t.tipo === 'bind') {
      saida.push(numero(u));
      continue;
    }
    if (t.tipo === 'simbolo' && t.texto === '(' && U(ts[sig(i, 1)]) === '+' && U(ts[sig(sig(i, 1), 1)]) === ')') {
      i = sig(sig(i, 1), 1);
      continue;
    }
    if (t.tipo !== 'nome') {
      saida.push(t.texto);
      continue;
    }
    const proximo = ts[sig(i, 1)];
    if (registros.includes(u) && proximo && proximo.texto === '.') {
      const coluna = ts[sig(sig(i, 1), 1)];
      saida.push(numero(`${u}.${U(coluna)}`));
      i = sig(sig(i, 1), 1);
      continue;
    }
    if (proximo && proximo.texto === '.' && ['NEXTVAL', 'CURRVAL'].includes(U(ts[sig(sig(i, 1), 1)]))) {
      saida.push(`${U(ts[sig(sig(i, 1), 1)]).toLowerCase()}('${t.texto}')`);
      i = sig(sig(i, 1), 1);
      continue;
    }
    const anterior = ts[sig(i, -1)];
    if (anterior && anterior.texto === '.') {
      saida.push(t.texto);
      continue;
    }
    if (u === 'SYSDATE') saida.push('sysdate()');
    else if (u === 'ROWNUM') saida.push('1');
    else if (u === 'USER') saida.push('current_user');
    else if (ddl && u === 'NUMBER') saida.push('numeric');
    else if (ddl && u === 'DATE') saida.push('timestamp(0)');
    else if (ddl && u === 'CLOB') saida.push('text');
    else if (ddl && u === 'BLOB') saida.push('bytea');
    else if (ddl && u === 'VARCHAR2') saida.push('varchar');
    else if (ddl && (u === 'BYTE' || u === 'CHAR') && anterior && anterior.tipo === 'numero') saida.push('');
    else if (sequencia && (u === 'NOCACHE' || u === 'ORDER' || u === 'NOORDER')) saida.push('');
    else if (sequencia && u === 'NOCYCLE') saida.push('NO CYCLE');
    else if (sequencia && u === 'MAXVALUE' && proximo && proximo.tipo === 'numero' && Number(proximo.texto) > 9.2e18) {
      saida.push('MAXVALUE 9223372036854775807');
      i = sig(i, 1);
    } else saida.push(t.texto);
  }
  return { sql: saida.join(''), parametros: binds.size };
}

// ---- the statements inside a PL/SQL block ----

// The SQL statements of an anonymous block: split at the ";" of the body,
// control words dropped (IF ... THEN, ELSE, END IF, END LOOP, EXCEPTION WHEN
// ... THEN), a cursor loop's query taken from FOR r IN (...) LOOP, INTO
// dropped from SELECT ... INTO, and a procedure call made a SELECT of it.
// Returns {comandos, registros}.
function comandosDoBloco(sql) {
  const ts = o.significativos(sql);
  const U = (t) => (t ? t.texto.toUpperCase() : '');
  let i = 0;
  if (U(ts[0]) === 'DECLARE') {
    while (i < ts.length && U(ts[i]) !== 'BEGIN') i++;
  }
  if (U(ts[i]) === 'BEGIN') i++;
  const partes = [];
  let atual = [];
  let nivel = 0;
  for (; i < ts.length; i++) {
    const t = ts[i];
    if (t.texto === '(') nivel++;
    if (t.texto === ')') nivel--;
    if (t.texto === ';' && nivel === 0) {
      partes.push(atual);
      atual = [];
    } else atual.push(t);
  }
  if (atual.length) partes.push(atual);
  const comandos = [];
  const registros = [];
  for (let parte of partes) {
    let mudou = true;
    while (mudou && parte.length) {
      mudou = false;
      const u0 = U(parte[0]);
      if (u0 === 'EXCEPTION' || u0 === 'IF' || u0 === 'ELSIF' || (u0 === 'WHEN' && parte.some((t) => U(t) === 'THEN'))) {
        const fim = parte.findIndex((t) => U(t) === 'THEN');
        parte = parte.slice(fim + 1);
        mudou = true;
      } else if (u0 === 'ELSE' || u0 === 'LOOP') {
        parte = parte.slice(1);
        mudou = true;
      } else if (u0 === 'FOR' && U(parte[2]) === 'IN' && parte[3] && parte[3].texto === '(') {
        registros.push(U(parte[1]));
        let n = 0;
        let fim = 3;
        for (; fim < parte.length; fim++) {
          if (parte[fim].texto === '(') n++;
          if (parte[fim].texto === ')' && --n === 0) break;
        }
        comandos.push(parte.slice(4, fim));
        parte = parte.slice(fim + 1);
        mudou = true;
      }
    }
    const u0 = U(parte[0]);
    if (!parte.length || u0 === 'END' || u0 === 'NULL' || u0 === 'COMMIT' || u0 === 'ROLLBACK') continue;
    if (u0 === 'SELECT') {
      const into = parte.findIndex((t) => U(t) === 'INTO');
      const from = parte.findIndex((t) => U(t) === 'FROM');
      if (into > 0 && from > into) parte = [...parte.slice(0, into), ...parte.slice(from)];
    }
    if (parte[0].tipo === 'nome' && !['SELECT', 'INSERT', 'UPDATE', 'DELETE', 'MERGE', 'WITH'].includes(u0)) {
      parte = [{ tipo: 'nome', texto: 'SELECT' }, ...parte];
    }
    comandos.push(parte);
  }
  const texto = (lista) =>
    lista
      .map((t, k) => {
        const antes = lista[k - 1];
        const junto = antes && (t.texto === '.' || antes.texto === '.' || (antes.texto === ':' && t.tipo === 'nome'));
        return (k && !junto ? ' ' : '') + t.texto;
      })
      .join('');
  return { comandos: comandos.map(texto), registros };
}

// Oracle's multi-table insert, INSERT ALL INTO t(...) VALUES(...) ... SELECT
// ... : one INSERT per INTO, and the closing query, for PostgreSQL has none.
function comandosDoInsertAll(sql) {
  const ts = o.significativos(o.semComentarios(sql));
  const U = (t) => t.texto.toUpperCase();
  if (ts.length < 2 || U(ts[0]) !== 'INSERT' || U(ts[1]) !== 'ALL') return null;
  const partes = [];
  let atual = null;
  let nivel = 0;
  for (const t of ts.slice(2)) {
    if (t.texto === '(') nivel++;
    if (t.texto === ')') nivel--;
    if (nivel === 0 && (U(t) === 'INTO' || U(t) === 'SELECT')) {
      atual = [U(t) === 'INTO' ? 'INSERT INTO' : 'SELECT'];
      partes.push(atual);
    } else if (atual) atual.push(t.texto);
  }
  return partes.map((p) => p.join(' ').replace(/ \. /g, '.').replace(/: (\w)/g, ':$1'));
}

// ---- the checks ----

function preparar(c, sql, opcoes) {
  const { sql: pg, parametros } = reescrever(sql, opcoes);
  let r = psql(c, c.banco, `PREPARE vx_texto AS ${pg};`);
  if (!r.ok && /could not determine (the )?data type of parameter/.test(r.erro) && parametros) {
    const tipos = Array(parametros).fill('text').join(', ');
    r = psql(c, c.banco, `PREPARE vx_texto(${tipos}) AS ${pg};`);
  }
  return { ...r, pg };
}

// Runs the checks on the records; returns {falhas, contagem}.
function verificar(c, registros, { log = console.log } = {}) {
  const falhas = [];
  const contagem = { ddl: 0, preparados: 0, blocos: 0, doBloco: 0, naoPreparados: 0 };
  const falhar = (r, motivo, texto) => {
    falhas.push({ origem: r.origem, motivo });
    log(`FAIL ${r.origem}\n  ${motivo}\n${texto.replace(/^/gm, '    | ')}`);
  };
  const textos = registros.filter((r) => !r.naoOracle).map((r) => ({ ...r, tipo: o.tipoDoTexto(r.texto) }));
  const finais = [];
  // Tables, indexes, keys and sequences first: the rest is checked against them.
  for (const r of textos.filter((x) => x.tipo === 'ddl')) {
    if (/^\s*DROP\b/i.test(r.texto)) {
      finais.push(r);
      continue;
    }
    const { sql } = reescrever(r.texto, { ddl: true });
    const x = psql(c, c.banco, `${sql};`);
    contagem.ddl++;
    if (!x.ok && !/already exists/.test(x.erro)) falhar(r, x.erro, sql);
  }
  for (const r of textos) {
    if (r.tipo === 'sql') {
      for (const comando of comandosDoInsertAll(r.texto) || [r.texto]) {
        const x = preparar(c, comando);
        if (!x.ok) falhar(r, x.erro, x.pg);
      }
      contagem.preparados++;
    } else if (r.tipo === 'bloco') {
      if (/^\s*CREATE\b/i.test(r.texto)) {
        contagem.naoPreparados++;  // a stored unit: compatibilidade-oracle.sql stands in for it
        continue;
      }
      contagem.blocos++;
      const { comandos, registros: cursores } = comandosDoBloco(r.texto);
      if (!comandos.length) falhar(r, 'no statement found in the block', r.texto);
      for (const comando of comandos) {
        const x = preparar(c, comando, { registros: cursores });
        contagem.doBloco++;
        if (!x.ok) falhar(r, x.erro, x.pg);
      }
    } else if (r.tipo === 'sessao') {
      contagem.naoPreparados++;  // ALTER SESSION: PostgreSQL has no such statement
    }
  }
  for (const r of finais) {
    const x = psql(c, c.banco, `${reescrever(r.texto, { ddl: true }).sql};`);
    contagem.ddl++;
    if (!x.ok) falhar(r, x.erro, r.texto);
  }
  return { falhas, contagem };
}

// The back-fill block of the insurance data, run as PL/pgSQL on sample rows:
// the five columns it writes must hold the values of the accepted answer,
// texts cut to the widths bound.
function executarPreenchimento(c, registros, { log = console.log } = {}) {
  const bloco = registros.find((r) => r.origem === 'TAtemSeguraRepository::ScriptDadosSeguro');
  if (!bloco) return ['the back-fill block is missing from the dump'];
  const valores = {
    NUMTRANSVENDA: '100001',
    CARACTERESAVERBACAO: '40', BYTESAVERBACAO: '40',
    CARACTERESAPOLICE: '40', BYTESAPOLICE: '40',
    CARACTERESCNPJ: '20', BYTESCNPJ: '20',
    CARACTERESNOME: '12', BYTESNOME: '13',
  };
  const dados =
    `DELETE FROM VXINTEGRACAOATEMLOG WHERE NUMTRANSVENDA IN (100001, 100002);\n` +
    `DELETE FROM VXNFSAID WHERE NUMTRANSVENDA IN (100001, 100002);\n` +
    `INSERT INTO VXNFSAID (NUMTRANSVENDA, CODFILIAL, NUMNOTA, ESPECIE, DTSAIDA) VALUES (100001, '1', 5001, 'NF', sysdate());\n` +
    `INSERT INTO VXNFSAID (NUMTRANSVENDA, CODFILIAL, NUMNOTA, ESPECIE, DTSAIDA) VALUES (100002, '1', 5002, 'NF', sysdate());\n` +
    `INSERT INTO VXINTEGRACAOATEMLOG (DTLOG, TIPOENVIO, XMLRETORNO, NUMTRANSVENDA, CODFILIAL) VALUES (sysdate(), 'AVERBARNFE', ` +
    `'<Averbado><Protocolo>1</Protocolo><DadosSeguro><NumeroAverbacao>0512300000123</NumeroAverbacao>` +
    `<CNPJSeguradora>12345678000199</CNPJSeguradora><NomeSeguradora>Seguradora Pérola S.A.</NomeSeguradora>` +
    `<NumApolice>AP-77</NumApolice><ValorAverbado>1234.56</ValorAverbado></DadosSeguro></Averbado>', 100001, '1');\n` +
    `INSERT INTO VXINTEGRACAOATEMLOG (DTLOG, TIPOENVIO, XMLRETORNO, NUMTRANSVENDA, CODFILIAL, CODERROATEM) VALUES (sysdate(), 'AVERBARNFE', ` +
    `'<NumeroAverbacao>999</NumeroAverbacao>', 100001, '1', '103');\n`;
  const carregar = psql(c, c.banco, dados);
  if (!carregar.ok) return [`sample rows: ${carregar.erro}`];
  // Binds become the sample values; the cursor loop's record is declared.
  const ts = o.tokens(o.semComentarios(bloco.texto));
  const corpo = ts.map((t) => (t.tipo === 'bind' ? valores[t.texto.slice(1).toUpperCase()] ?? 'NULL' : t.texto)).join('');
  const { sql } = reescrever(corpo);
  const plpgsql = `DO $vx$\nDECLARE DADOS record;\n${sql.replace(/;\s*$/, '')};\n$vx$;`;
  const x = psql(c, c.banco, plpgsql);
  if (!x.ok) return [`the back-fill block does not run: ${x.erro}`];
  const lido = psql(
    c,
    c.banco,
    `SELECT NUMTRANSVENDA || '|' || coalesce(NUMEROAVERBACAO,'') || '|' || coalesce(NUMEROAPOLICE,'') || '|' ||` +
      ` coalesce(CNPJSEGURADORA,'') || '|' || coalesce(NOMESEGURADORA,'') || '|' || coalesce(VLRAVERBACAO::text,'')` +
      ` FROM VXNFSAID WHERE NUMTRANSVENDA IN (100001, 100002) ORDER BY NUMTRANSVENDA;`,
  );
  if (!lido.ok) return [`reading the invoice back: ${lido.erro}`];
  // Only invoice 100001 is filled, from its accepted answer (the refused one
  // is ignored); the name is cut to 12 characters (13 bytes hold them).
  const esperado = ['100001|0512300000123|AP-77|12345678000199|Seguradora P|1234.56', '100002|||||'];
  const obtido = lido.saida.split('\n');
  log(`back-fill block on sample rows: ${obtido.join(' ; ')}`);
  return JSON.stringify(obtido) === JSON.stringify(esperado)
    ? []
    : [`the back-fill wrote ${JSON.stringify(obtido)}, expected ${JSON.stringify(esperado)}`];
}

function main() {
  const [dump] = process.argv.slice(2);
  if (!dump) {
    console.error('usage: preparar-postgresql.js DUMP');
    return 2;
  }
  let c;
  try {
    c = conexao('vxoracle');
    criarBanco(c, 'vxoracle');
  } catch (e) {
    console.error(`The PostgreSQL check cannot run: ${e.message}`);
    return 1;
  }
  const registros = o.lerDump(dump);
  const { falhas, contagem } = verificar(c, registros);
  const preenchimento = executarPreenchimento(c, registros);
  for (const f of preenchimento) console.log(`FAIL back-fill: ${f}`);
  console.log(
    `${contagem.ddl} DDL texts run, ${contagem.preparados} queries and DML prepared, ` +
      `${contagem.doBloco} statements of ${contagem.blocos} PL/SQL blocks prepared, ` +
      `${contagem.naoPreparados} texts not preparable (ALTER SESSION, stored units); ` +
      `${falhas.length + preenchimento.length} failure(s)`,
  );
  return falhas.length || preenchimento.length ? 1 : 0;
}

if (require.main === module) process.exitCode = main();

module.exports = { conexao, criarBanco, psql, reescrever, comandosDoBloco, comandosDoInsertAll, verificar, executarPreenchimento };
