'use strict';
// Shows that each kind of check catches what it is there for: sound texts
// of the project's own kinds pass, and each seeded fault is caught by the
// check named for it (and the sound text it was seeded into is not).
//   node falhas-semeadas.js NPM_FOLDER
// The PostgreSQL cases need VX_TEST_PG_URI (scripts/test sets it).

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const o = require('./textos-oracle');
const pg = require('./preparar-postgresql');
const { construtores, verificarCobertura } = require('./verificar-cobertura');

const SAO = {
  consulta: "SELECT S.NUMTRANSVENDA, NVL(S.FRETEDESPACHO,'C') FRETEDESPACHO\n  FROM VXNFSAID S, VXCARREG C\n WHERE S.NUMCAR = C.NUMCAR(+)\n   AND S.NUMTRANSVENDA = :NUMTRANSVENDA\n   AND ROWNUM = 1",
  insercao: "INSERT INTO VXINTEGRACAOATEMFILA (NUMTRANSVENDA, TIPOENVIO, DATA)\nVALUES (:NUMTRANSVENDA, :TIPOENVIO, SYSDATE)",
  bloco: "BEGIN\n  UPDATE VXINTEGRACAOATEMFILA SET TIPOENVIO = :TIPOENVIO WHERE NUMTRANSVENDA = :NUMTRANSVENDA;\n  IF SQL%ROWCOUNT = 0 THEN\n    INSERT INTO VXINTEGRACAOATEMFILA (NUMTRANSVENDA, TIPOENVIO, DATA) VALUES (:NUMTRANSVENDA, :TIPOENVIO, SYSDATE);\n  END IF;\nEND;",
  sequencia: 'SELECT SEQ_VXSEMEADA.NEXTVAL FROM DUAL',
  varias: 'INSERT ALL\n  INTO VXINTEGRACAOATEMFILA (NUMTRANSVENDA, TIPOENVIO, DATA) VALUES (:N0, :T0, SYSDATE)\n  INTO VXINTEGRACAOATEMFILA (NUMTRANSVENDA, TIPOENVIO, DATA) VALUES (:N1, :T1, SYSDATE)\nSELECT 1 FROM DUAL',
};

// Each fault: the text, and which checks must catch it.
//   gramatica: the PL/SQL grammar; propria: our own checks; prepare: PREPARE on PostgreSQL.
const FALHAS = [
  { nome: 'a wrong column', texto: SAO.consulta.replace('S.FRETEDESPACHO', 'S.FRETEDESPACH'), prepare: true },
  { nome: 'a wrong table qualifier', texto: SAO.consulta.replace('C.NUMCAR(+)', 'X.NUMCAR(+)'), prepare: true },
  { nome: 'NVL with three arguments', texto: SAO.consulta.replace("NVL(S.FRETEDESPACHO,'C')", "NVL(S.FRETEDESPACHO,'C','D')"), propria: true, prepare: true },
  { nome: 'LIMIT', texto: SAO.consulta.replace('   AND ROWNUM = 1', ' LIMIT 1'), gramatica: true, propria: true },
  { nome: "'::' cast", texto: SAO.consulta.replace('S.NUMTRANSVENDA = :NUMTRANSVENDA', 'S.NUMTRANSVENDA = :NUMTRANSVENDA::numeric'), gramatica: true, propria: true },
  { nome: 'ILIKE', texto: SAO.consulta.replace("   AND ROWNUM = 1", "   AND S.ESPECIE ILIKE 'nf'"), gramatica: true, propria: true },
  { nome: 'ON CONFLICT', texto: `${SAO.insercao}\nON CONFLICT (NUMTRANSVENDA) DO NOTHING`, gramatica: true, propria: true },
  { nome: 'AS before a table alias', texto: SAO.consulta.replace('FROM VXNFSAID S,', 'FROM VXNFSAID AS S,'), gramatica: true, propria: true },
  { nome: "';' after a plain statement", texto: `${SAO.insercao};`, propria: true },
  { nome: 'a block without END;', texto: SAO.bloco.replace(/END;$/, 'END'), propria: true },
  { nome: 'an identifier over 30 bytes', texto: SAO.consulta.replace('FRETEDESPACHO\n', 'FRETEDESPACHO_DO_DOCUMENTO_ELETRONICO\n'), propria: true },
  { nome: 'an unquoted apostrophe', texto: "begin dbms_application_info.set_module('[Emissão d'Água - 1.0]', '100000'); end;", gramatica: true, propria: true, prepare: true },
  { nome: 'a number written as 1e+05', texto: 'CREATE SEQUENCE SEQ_VXSEMEADA2 START WITH 1e+05 INCREMENT BY 1', gramatica: true, prepare: true },
  { nome: 'a wrong column in a multi-table insert', texto: 'INSERT ALL\n  INTO VXINTEGRACAOATEMFILA (NUMTRANSVENDA, TIPOENVIO, DATA) VALUES (:N0, :T0, SYSDATE)\n  INTO VXINTEGRACAOATEMFILA (NUMTRANSVENDA, TIPO, DATA) VALUES (:N1, :T1, SYSDATE)\nSELECT 1 FROM DUAL', prepare: true },
  { nome: 'a wrong column inside a PL/SQL block', texto: SAO.bloco.replace('SET TIPOENVIO', 'SET TIPO_ENVIO'), prepare: true },
];

const ddl = [
  'CREATE TABLE VXNFSAID (NUMTRANSVENDA NUMBER(10) NOT NULL, ESPECIE VARCHAR2(2), NUMCAR NUMBER(10), FRETEDESPACHO VARCHAR2(1))',
  'CREATE TABLE VXCARREG (NUMCAR NUMBER(10) NOT NULL, CODVEICULO NUMBER(10))',
  'CREATE TABLE VXINTEGRACAOATEMFILA (NUMTRANSVENDA NUMBER(10), TIPOENVIO VARCHAR2(50), DATA DATE)',
  'CREATE SEQUENCE SEQ_VXSEMEADA START WITH 100000 INCREMENT BY 1 NOCACHE',
];

let casos = 0;
function caso(nome, f) {
  try {
    f();
    casos++;
    console.log(`ok   ${nome}`);
  } catch (e) {
    console.log(`FAIL ${nome}: ${e.message}`);
    process.exitCode = 1;
  }
}

function main() {
  const [pastaNpm] = process.argv.slice(2);
  const analisar = o.carregarGramatica(pastaNpm);
  let c = null;
  let semPg = null;
  try {
    c = pg.conexao('vxoracle_semeadas');
    pg.criarBanco(c, 'vxoracle_semeadas');
  } catch (e) {
    semPg = e.message;
  }
  const registros = (textos) => textos.map((texto, i) => ({ origem: `caso ${i}`, texto }));
  const prepara = (texto) => {
    if (semPg) throw new Error(`PostgreSQL cannot run: ${semPg}`);
    return pg.verificar(c, registros([...ddl, texto]), { log: () => {} }).falhas.length === 0;
  };

  caso('sound texts pass every check', () => {
    for (const texto of Object.values(SAO)) {
      assert.deepStrictEqual(analisar(texto), [], texto);
      assert.deepStrictEqual(o.verificarTexto(texto), [], texto);
      assert.ok(prepara(texto), `PREPARE failed: ${texto}`);
    }
  });
  for (const falha of FALHAS) {
    caso(`seeded fault caught: ${falha.nome}`, () => {
      if (falha.gramatica) assert.notDeepStrictEqual(analisar(falha.texto), [], 'the grammar let it pass');
      if (falha.propria) assert.notDeepStrictEqual(o.verificarTexto(falha.texto), [], 'our own checks let it pass');
      if (falha.prepare) assert.ok(!prepara(falha.texto), 'PREPARE let it pass');
    });
  }

  caso('a builder missing from the dump is reported', () => {
    const pasta = fs.mkdtempSync(path.join(os.tmpdir(), 'vx-cobertura-'));
    try {
      fs.mkdirSync(path.join(pasta, 'src'));
      fs.writeFileSync(
        path.join(pasta, 'src', 'Repositorio.h'),
        'class TRepositorio {\n public:\n  enum class Comando { Buscar, Salvar };\n' +
          '  static std::vector<std::string> Linhas(Comando comando);\n' +
          '  static std::vector<std::string> SqlExcluir(bool todos);\n};\n' +
          'namespace novo_sql {\nLinhas Travar(const db::Dialect& dialect);\n}  // namespace novo_sql\n',
      );
      const dump = [
        { origem: 'TRepositorio::Linhas(Buscar)', texto: 'SELECT 1 FROM DUAL' },
        { origem: 'TRepositorio::SqlExcluir(todos)', texto: 'DELETE FROM T' },
      ];
      const { todos, faltando } = verificarCobertura(pasta, dump);
      assert.deepStrictEqual(todos.map((x) => x.nome).sort(), ['TRepositorio::Linhas(Buscar)', 'TRepositorio::Linhas(Salvar)', 'TRepositorio::SqlExcluir', 'novo_sql::Travar'].sort());
      assert.deepStrictEqual(faltando.map((x) => x.nome).sort(), ['TRepositorio::Linhas(Salvar)', 'novo_sql::Travar']);
      assert.deepStrictEqual(construtores('x.h', 'class T {\n  static int Soma(int a);\n};\n'), []);
    } finally {
      fs.rmSync(pasta, { recursive: true, force: true });
    }
  });

  caso('the rewrites for PostgreSQL touch no literal', () => {
    const { sql, parametros } = pg.reescrever(
      "SELECT S.NEXTVAL, SYSDATE, 'SYSDATE :X (+)' FROM T, U WHERE T.A = U.A(+) AND T.B = :X AND T.C = :Y AND T.D = :X AND ROWNUM = 1",
    );
    assert.strictEqual(sql, "SELECT nextval('S'), sysdate(), 'SYSDATE :X (+)' FROM T, U WHERE T.A = U.A AND T.B = $1 AND T.C = $2 AND T.D = $1 AND 1 = 1");
    assert.strictEqual(parametros, 2);
  });

  caso('a multi-table insert is prepared one INTO at a time', () => {
    assert.deepStrictEqual(pg.comandosDoInsertAll(SAO.varias), [
      'INSERT INTO VXINTEGRACAOATEMFILA ( NUMTRANSVENDA , TIPOENVIO , DATA ) VALUES ( :N0 , :T0 , SYSDATE )',
      'INSERT INTO VXINTEGRACAOATEMFILA ( NUMTRANSVENDA , TIPOENVIO , DATA ) VALUES ( :N1 , :T1 , SYSDATE )',
      'SELECT 1 FROM DUAL',
    ]);
    assert.strictEqual(pg.comandosDoInsertAll(SAO.insercao), null);
  });

  caso('the statements of a PL/SQL block are found', () => {
    const { comandos, registros: cursores } = pg.comandosDoBloco(
      'BEGIN FOR R IN (SELECT A FROM T WHERE B = :B) LOOP UPDATE U SET C = R.A; END LOOP; ' +
        "pacote.chamar('x'); EXCEPTION WHEN DUP_VAL_ON_INDEX THEN DELETE FROM U; END;",
    );
    assert.deepStrictEqual(comandos, ['SELECT A FROM T WHERE B = :B', 'UPDATE U SET C = R.A', "SELECT pacote.chamar ( 'x' )", 'DELETE FROM U']);
    assert.deepStrictEqual(cursores, ['R']);
  });

  console.log(`${casos} case(s) pass`);
  if (semPg) console.log(`PostgreSQL cannot run: ${semPg}`);
}

main();
