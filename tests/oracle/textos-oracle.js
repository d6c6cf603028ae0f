'use strict';
// What the Oracle checks share: reading the dump, a small SQL tokenizer, the
// kind of each text, the grammar's parse and our own checks.

const fs = require('fs');
const path = require('path');

// The grammar's packages, exact versions (a range of antlr4ts installs a
// build that crashes on load).
const PACOTES = { 'antlr4ts-sql': '1.1.0', antlr4ts: '0.5.0-alpha.4' };

function lerDump(arquivo) {
  const linhas = fs.readFileSync(arquivo, 'utf8').split('\n').filter((l) => l.trim() !== '');
  return linhas.map((linha, i) => {
    try {
      return JSON.parse(linha);
    } catch (e) {
      throw new Error(`${arquivo}:${i + 1}: not a JSON line: ${e.message}`);
    }
  });
}

// ---- tokens ----

// Tokens of a text: {tipo, texto, inicio}. tipo: 'texto' ('...'),
// 'nome' (identifier or keyword), 'citado' ("..."), 'bind' (:NAME), 'numero',
// 'comentario', 'espaco', 'simbolo'. An unclosed quote is a 'erro' token.
function tokens(sql) {
  const lista = [];
  let i = 0;
  const n = sql.length;
  const push = (tipo, inicio, fim) => lista.push({ tipo, texto: sql.slice(inicio, fim), inicio });
  while (i < n) {
    const c = sql[i];
    const inicio = i;
    if (/\s/.test(c)) {
      while (i < n && /\s/.test(sql[i])) i++;
      push('espaco', inicio, i);
    } else if (c === '-' && sql[i + 1] === '-') {
      while (i < n && sql[i] !== '\n' && sql[i] !== '\r') i++;
      push('comentario', inicio, i);
    } else if (c === '/' && sql[i + 1] === '*') {
      const fim = sql.indexOf('*/', i + 2);
      i = fim < 0 ? n : fim + 2;
      push(fim < 0 ? 'erro' : 'comentario', inicio, i);
    } else if (c === "'") {
      i++;
      let fechado = false;
      while (i < n) {
        if (sql[i] === "'") {
          if (sql[i + 1] === "'") {
            i += 2;
            continue;
          }
          i++;
          fechado = true;
          break;
        }
        i++;
      }
      push(fechado ? 'texto' : 'erro', inicio, i);
    } else if (c === '"') {
      const fim = sql.indexOf('"', i + 1);
      i = fim < 0 ? n : fim + 1;
      push(fim < 0 ? 'erro' : 'citado', inicio, i);
    } else if (c === ':' && /[A-Za-z_]/.test(sql[i + 1] || '')) {
      i++;
      while (i < n && /[A-Za-z0-9_$#]/.test(sql[i])) i++;
      push('bind', inicio, i);
    } else if (/[0-9]/.test(c) || (c === '.' && /[0-9]/.test(sql[i + 1] || ''))) {
      while (i < n && /[0-9.]/.test(sql[i])) i++;
      if (/[eE]/.test(sql[i] || '') && /[-+0-9]/.test(sql[i + 1] || '')) {
        i += 2;
        while (i < n && /[0-9]/.test(sql[i])) i++;
      }
      push('numero', inicio, i);
    } else if (/[A-Za-z_\u0080-\uffff]/.test(c)) {
      while (i < n && /[A-Za-z0-9_$#\u0080-\uffff]/.test(sql[i])) i++;
      push('nome', inicio, i);
    } else {
      const dois = sql.slice(i, i + 2);
      i += ['::', '||', '<=', '>=', '<>', '!=', ':='].includes(dois) ? 2 : 1;
      push('simbolo', inicio, i);
    }
  }
  return lista;
}

// The tokens that mean something (no blanks, no comments).
function significativos(sql) {
  return tokens(sql).filter((t) => t.tipo !== 'espaco' && t.tipo !== 'comentario');
}

// The text without its comments, as the session sends it.
function semComentarios(sql) {
  return tokens(sql)
    .map((t) => (t.tipo === 'comentario' ? (t.texto.startsWith('--') ? '' : ' ') : t.texto))
    .join('')
    .replace(/[ \t]+$/gm, '')
    .trim();
}

// 'bloco' (PL/SQL: anonymous block or stored unit), 'sessao' (ALTER SESSION),
// 'ddl', or 'sql' (a query or DML).
function tipoDoTexto(sql) {
  const t = significativos(sql).map((x) => x.texto.toUpperCase());
  const [a, b, c, d] = t;
  if (a === 'BEGIN' || a === 'DECLARE') return 'bloco';
  if (a === 'CREATE' && ['PACKAGE', 'PROCEDURE', 'FUNCTION', 'TRIGGER', 'TYPE'].includes(b === 'OR' ? d : b)) {
    return 'bloco';
  }
  if (a === 'ALTER' && b === 'SESSION') return 'sessao';
  if (['CREATE', 'ALTER', 'DROP', 'TRUNCATE', 'COMMENT', 'GRANT', 'RENAME'].includes(a)) return 'ddl';
  void c;
  return 'sql';
}

// ---- our own checks ----

// Constructs of PostgreSQL and SQLite that Oracle does not have.
const OUTROS_DIALETOS = [
  { re: /::/, motivo: "'::' cast (PostgreSQL)" },
  { palavra: 'ILIKE', motivo: 'ILIKE (PostgreSQL)' },
  { palavra: 'LIMIT', motivo: 'LIMIT (PostgreSQL/SQLite; Oracle: ROWNUM)' },
  { seq: ['ON', 'CONFLICT'], motivo: 'ON CONFLICT (PostgreSQL/SQLite; Oracle: MERGE or DUP_VAL_ON_INDEX)' },
  { seq: ['INSERT', 'OR'], motivo: 'INSERT OR ... (SQLite)' },
  { palavra: 'EXCLUDED', ponto: true, motivo: 'excluded.column (PostgreSQL/SQLite)' },
  { palavra: 'IFNULL', funcao: true, motivo: 'IFNULL (SQLite; Oracle: NVL)' },
  { palavra: 'NOW', funcao: true, motivo: 'now() (PostgreSQL; Oracle: SYSDATE)' },
  { palavra: 'STRFTIME', funcao: true, motivo: 'strftime (SQLite)' },
  { palavra: 'DATETIME', funcao: true, motivo: 'datetime() (SQLite)' },
  { palavra: 'JULIANDAY', funcao: true, motivo: 'julianday (SQLite)' },
  { palavra: 'STRING_AGG', funcao: true, motivo: 'string_agg (PostgreSQL; Oracle: LISTAGG)' },
  { palavra: 'GROUP_CONCAT', funcao: true, motivo: 'group_concat (SQLite)' },
  { palavra: 'NEXTVAL', funcao: true, motivo: 'nextval() (PostgreSQL; Oracle: seq.NEXTVAL)' },
  { palavra: 'CURRENT_SETTING', funcao: true, motivo: 'current_setting (PostgreSQL)' },
  { palavra: 'SET_CONFIG', funcao: true, motivo: 'set_config (PostgreSQL)' },
  { palavra: 'AUTOINCREMENT', motivo: 'AUTOINCREMENT (SQLite)' },
  { palavra: 'SERIAL', motivo: 'SERIAL (PostgreSQL)' },
  { palavra: 'BIGSERIAL', motivo: 'BIGSERIAL (PostgreSQL)' },
  { palavra: 'RETURNING', semInto: true, motivo: 'RETURNING without INTO (PostgreSQL/SQLite)' },
  { re: /\$\d/, motivo: '$n placeholder (PostgreSQL)' },
  { re: /\?\d*/, motivo: '? placeholder (SQLite/ODBC)', foraDeTexto: true },
];

// Functions whose number of arguments Oracle fixes (the grammar takes any).
const ARIDADE = { NVL: [2, 2], NVL2: [3, 3], DECODE: [3, Infinity], SUBSTR: [2, 3], INSTR: [2, 4], TO_DATE: [1, 3], TO_CHAR: [1, 3], TO_NUMBER: [1, 3], TRUNC: [1, 2] };

// The number of arguments of the call whose "(" is at index i of ts.
function argumentos(ts, i) {
  let nivel = 0;
  let virgulas = 0;
  let vazio = true;
  for (let j = i; j < ts.length; j++) {
    const t = ts[j].texto;
    if (t === '(') nivel++;
    else if (t === ')') {
      nivel--;
      if (nivel === 0) return vazio ? 0 : virgulas + 1;
    } else if (nivel === 1) {
      if (t === ',') virgulas++;
      vazio = false;
    } else vazio = false;
  }
  return -1;
}

// Our own checks of one text; returns the list of faults found.
function verificarTexto(sql) {
  const falhas = [];
  const texto = semComentarios(sql);
  const tipo = tipoDoTexto(texto);
  const todos = tokens(texto);
  const ts = todos.filter((t) => t.tipo !== 'espaco' && t.tipo !== 'comentario');
  const maiusculas = ts.map((t) => t.texto.toUpperCase());

  for (const t of todos) {
    if (t.tipo === 'erro') falhas.push(`unclosed quote or comment at: ${t.texto.slice(0, 30)}`);
  }
  if (tipo === 'bloco') {
    if (!/\bEND\s*[A-Za-z0-9_$#"]*\s*;\s*$/i.test(texto)) {
      falhas.push('a PL/SQL block must end with END;');
    }
  } else if (/;\s*$/.test(texto)) {
    falhas.push("a plain statement sent through the client must not end with ';'");
  }
  for (const t of ts) {
    if (t.tipo === 'nome' || t.tipo === 'citado' || t.tipo === 'bind') {
      const nome = t.tipo === 'citado' ? t.texto.slice(1, -1) : t.texto.replace(/^:/, '');
      if (Buffer.byteLength(nome, 'utf8') > 30) falhas.push(`identifier longer than 30 bytes: ${nome}`);
    }
  }
  for (const regra of OUTROS_DIALETOS) {
    let achou = false;
    if (regra.re) {
      const alvo = todos
        .filter((t) => t.tipo !== 'texto' && t.tipo !== 'comentario' && t.tipo !== 'citado')
        .map((t) => t.texto)
        .join('');
      achou = regra.re.test(alvo);
    } else if (regra.seq) {
      achou = maiusculas.some((_, i) => regra.seq.every((p, k) => maiusculas[i + k] === p));
    } else {
      maiusculas.forEach((p, i) => {
        if (ts[i].tipo !== 'nome' || p !== regra.palavra) return;
        if (regra.funcao && ts[i + 1]?.texto !== '(') return;
        if (regra.ponto && ts[i + 1]?.texto !== '.') return;
        if (regra.semInto && maiusculas.slice(i).includes('INTO')) return;
        achou = true;
      });
    }
    if (achou) falhas.push(`construct of another dialect: ${regra.motivo}`);
  }
  // "FROM T AS X": Oracle takes no AS before a table's alias.
  maiusculas.forEach((p, i) => {
    if ((p === 'FROM' || p === 'JOIN') && ts[i + 1]?.tipo === 'nome' && maiusculas[i + 1] !== 'TABLE') {
      let j = i + 2;
      while (ts[j]?.texto === '.' && ts[j + 1]?.tipo === 'nome') j += 2;
      if (maiusculas[j] === 'AS' && ts[j + 1]?.tipo === 'nome') {
        falhas.push(`AS before a table alias: ${ts[i + 1].texto} AS ${ts[j + 1].texto}`);
      }
    }
  });
  maiusculas.forEach((p, i) => {
    const aridade = ARIDADE[p];
    if (!aridade || ts[i].tipo !== 'nome' || ts[i + 1]?.texto !== '(' || ts[i - 1]?.texto === '.') return;
    const n = argumentos(ts, i + 1);
    if (n >= 0 && (n < aridade[0] || n > aridade[1])) falhas.push(`${p} with ${n} argument(s)`);
  });
  return falhas;
}

// ---- the grammar ----

function carregarGramatica(pastaNpm) {
  const modulos = path.resolve(pastaNpm, 'node_modules');
  for (const [nome, versao] of Object.entries(PACOTES)) {
    const pacote = path.join(modulos, nome, 'package.json');
    if (!fs.existsSync(pacote)) {
      throw new Error(`${nome} ${versao} is not installed in ${modulos} (the oracle_npm test installs it)`);
    }
    const instalada = JSON.parse(fs.readFileSync(pacote, 'utf8')).version;
    if (instalada !== versao) throw new Error(`${nome} ${instalada} installed, ${versao} required`);
  }
  const antlr = require(path.join(modulos, 'antlr4ts-sql'));
  const gramatica = new antlr.antlr4tsSQL(antlr.SQLDialect.PLSQL);
  // The syntax errors of one text; the grammar wants a plain statement
  // closed as a script closes it. The fast SLL prediction is tried first;
  // only a text it cannot take is parsed again with full LL, whose errors
  // are the answer.
  return function analisar(sql) {
    const erros = [];
    const ouvinte = {
      syntaxError: (_r, simbolo, linha, coluna, mensagem) => {
        const perto = simbolo && simbolo.text !== undefined ? ` near '${simbolo.text}'` : '';
        erros.push(`${linha}:${coluna}${perto}: ${mensagem.split(' expecting ')[0]}`);
      },
    };
    const texto = semComentarios(sql);
    const entrada = /;\s*$/.test(texto) ? texto : `${texto}\n;`;
    const rapido = gramatica.getParser(gramatica.getTokens(entrada, [ouvinte]), []);
    rapido.removeErrorListeners();
    rapido.interpreter.setPredictionMode(antlr.PredictionMode.SLL);
    rapido.errorHandler = new antlr.BailErrorStrategy();
    try {
      gramatica.getParseTree(rapido);
      return erros;
    } catch (e) {
      erros.length = 0;
    }
    const parser = gramatica.getParser(gramatica.getTokens(entrada, [ouvinte]), [ouvinte]);
    gramatica.getParseTree(parser);
    return erros;
  };
}

module.exports = {
  PACOTES,
  lerDump,
  tokens,
  significativos,
  semComentarios,
  tipoDoTexto,
  verificarTexto,
  carregarGramatica,
};
