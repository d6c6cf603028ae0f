// The statement of the candidate listing, line by line. On Oracle it is the
// ERP's statement; the branch, vehicle and CFOP lines carry one placeholder
// per code where the ERP wrote the codes themselves, and the codes are bound.

#include "queue/AtemAverbacaoEnvioRepository.h"
#include "queue/AtemAverbacaoFiltroModel.h"
#include "vxframework/db/Dialect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx {
namespace {

using Linhas = std::vector<std::string>;
using Repo = TAtemAverbacaoEnvioRepository;

// The three dialects every statement here is built for. Only the Oracle output is compared line
// for line with a full expected text; PostgreSQL and SQLite are checked for identical lines where
// Oracle has nothing they cannot run, for bound values and for refusals.
const db::Dialect kOracle(db::Dialect::Kind::Oracle);
const db::Dialect kPostgres(db::Dialect::Kind::PostgreSql);
const db::Dialect kSqlite(db::Dialect::Kind::Sqlite);
// The fixed clock is handed to every filter model, so any default that the model derives from
// "now" is the same on every run. The cycle's window itself is written with SYSDATE and is not
// bound from this clock.
const ManualClock kRelogio(DateTime{2024, 3, 15, 10, 30, 0, 0});

// Builds the select list and FROM clause shared by the four selects. The flag is written as a
// literal column: 'N' for the two selects of issued documents and 'S' for the two cancelled ones.
// For example, Cabecalho('S') yields "      ,'S' AS CANCELADA". VXCARREG is outer-joined in
// Oracle's (+) form, and VXINTEGRACAOATEMCONFIG T is joined with no condition at all.
Linhas Cabecalho(char cancelada) {
  return {
      "SELECT DISTINCT S.CODFILIAL",
      "      ,S.DTSAIDA",
      "      ,S.DTCANCEL",
      std::string("      ,'") + cancelada + "' AS CANCELADA",
      "      ,C.CODVEICULO",
      "      ,S.NUMNOTA",
      "      ,S.NUMCAR",
      "      ,S.NUMTRANSVENDA",
      "      ,NVL(S.FRETEDESPACHO,'C') AS FRETEDESPACHO",
      "      ,S.ESPECIE",
      "      ,S.SITUACAONFE",
      "      ,S.SITUACAOCTE",
      "  FROM VXNFSAID S",
      "      ,VXCARREG C",
      "      ,VXINTEGRACAOATEMCONFIG T",
      " WHERE C.NUMCAR(+) = S.NUMCAR",
  };
}

// L1 and L2 open the WHERE clause of the issued selects, and L3 and L4 open the cancelled ones. L4
// differs from L2 only in limiting the accepted-log check to the two cancellation kinds. Because
// of that, an accepted issue does not hide the document's later cancellation.
const std::string L1 = "   AND S.DTCANCEL IS NULL";
const std::string L2 =
    "   AND NOT EXISTS (SELECT 1 FROM VXINTEGRACAOATEMLOG L WHERE L.NUMTRANSVENDA = "
    "S.NUMTRANSVENDA AND L.CODERROATEM IS NULL)";
const std::string L3 = "   AND S.DTCANCEL IS NOT NULL";
const std::string L4 =
    "   AND NOT EXISTS (SELECT 1 FROM VXINTEGRACAOATEMLOG L WHERE L.NUMTRANSVENDA = "
    "S.NUMTRANSVENDA AND L.CODERROATEM IS NULL AND L.TIPOENVIO IN ('AVERBARNFECANCELADA', "
    "'AVERBARCTECANCELADO'))";
// D1 and D3 are the cycle's window, on the issue date and on the cancellation date. Both keep the
// trailing space, which the exact line comparison requires.
const std::string D1 = "   AND S.DTSAIDA BETWEEN TRUNC(SYSDATE -1) AND TRUNC(SYSDATE) ";
const std::string D3 = "   AND S.DTCANCEL BETWEEN TRUNC(SYSDATE -1) AND TRUNC(SYSDATE) ";
// K, N and T carry only named placeholders, never the numbers. In the cycle only K appears; N and
// T appear only outside it.
const std::string K = "   AND S.NUMCAR >= :NUMCARINICIAL AND S.NUMCAR <= :NUMCARFINAL";
const std::string N = "   AND S.NUMNOTA >= :NUMNOTAINICIAL AND S.NUMNOTA <= :NUMNOTAFINAL";
const std::string T = "   AND S.NUMTRANSVENDA = :NUMTRANSVENDA";
// R appears only in the first select of each pair. The second select repeats the first without it,
// so the union brings back whatever R removed.
const std::string R =
    "   AND S.NUMTRANSVENDA IN(SELECT M.NUMTRANSVENDA FROM VXMOV M WHERE M.CODOPER NOT IN('SR'))";
// kAmbos is used when both kinds are chosen, kSoNf for invoices only and kSoCo for CT-e only. An
// NF passes only with a loading number above 0, while a CO passes without one. All three lines end
// in a space.
const std::string kAmbos = "   AND (S.ESPECIE = 'CO' OR (S.ESPECIE = 'NF' AND S.NUMCAR > 0)) ";
const std::string kSoNf = "   AND (S.ESPECIE = 'NF' AND S.NUMCAR > 0) ";
const std::string kSoCo = "   AND S.ESPECIE = 'CO' ";
// The eight freight codes in the order the IN list writes them when every freight flag is on.
const std::string kTodosFretes = "'C','F','T','R','D','G','S','N'";

// Concatenates the groups in the order given. Each expected statement is then written as header,
// conditions and separators, mirroring the four selects of the listing.
Linhas Juntar(std::initializer_list<Linhas> partes) {
  Linhas todas;
  for (const auto& parte : partes) {
    todas.insert(todas.end(), parte.begin(), parte.end());
  }
  return todas;
}

// UNION with 53 dashes on each side joins the two issued selects. UNION ALL, which has a trailing
// space, joins the issued pair to the cancelled pair. UNION with 51 dashes joins the two cancelled
// selects. The dash lines are part of the expected text, so their lengths are checked too.
Linhas Uniao() {
  return {std::string(53, '-'), "UNION", std::string(53, '-')};
}
Linhas UniaoTodos() {
  return {std::string(51, '-'), "UNION ALL ", std::string(51, '-')};
}
Linhas UniaoCanceladas() {
  return {std::string(51, '-'), "UNION", std::string(51, '-')};
}

void CompararLinhas(const Linhas& obtidas, const Linhas& esperadas) {
  for (std::size_t i = 0; i < std::max(obtidas.size(), esperadas.size()); ++i) {
    const std::string a = i < obtidas.size() ? obtidas[i] : "<none>";
    const std::string b = i < esperadas.size() ? esperadas[i] : "<none>";
    EXPECT_EQ(a, b) << "line " << i + 1;
  }
}

// Returns the first parameter whose name matches exactly, or nullptr. Most callers dereference the
// result because the parameter must exist; the CFOP test compares it with nullptr to prove that a
// name is absent.
const db::Value* ValorDe(const Repo::Comando& c, const std::string& nome) {
  for (const auto& p : c.parametros) {
    if (p.nome == nome) {
      return &p.valor;
    }
  }
  return nullptr;
}

// Sorted so that the checks do not depend on the order in which MontarListar binds parameters.
// Duplicated names would stay in the list and make the comparison fail.
std::vector<std::string> NomesDosParametros(const Repo::Comando& c) {
  std::vector<std::string> nomes;
  for (const auto& p : c.parametros) {
    nomes.push_back(p.nome);
  }
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

// The automatic cycle with the filter's defaults: every kind and freight
// code, no branch, vehicle or CFOP, the window from yesterday to today.
TEST(ListagemSqlOracleTest, CicloComFiltroPadrao) {
  TAtemAverbacaoFiltroModel filtro(kRelogio);
  filtro.SetNumNotaInicial(10);  // ignored in the cycle
  filtro.SetNumTransVenda(55);   // ignored in the cycle
  // Sincronizar selects the automatic cycle. This is why the note and transaction values set above
  // produce neither an N nor a T line, nor any parameter.
  filtro.SetSincronizar(true);
  const auto modelo = Repo::Converter(filtro);
  const Repo::Comando c = Repo::MontarListar(*modelo, kOracle);

  // P and P4 differ only in the space after IN. The fourth select writes "IN (" where the other
  // three write "IN(", and F4 and V4 in the later tests follow the same pattern.
  const std::string P = "   AND NVL(S.FRETEDESPACHO,'C') IN(" + kTodosFretes + ")";
  const std::string P4 = "   AND NVL(S.FRETEDESPACHO,'C') IN (" + kTodosFretes + ")";
  // Four selects: issued with R, issued without R, cancelled with R, cancelled without R. Every
  // one ends with kAmbos, because both kinds are on.
  const Linhas esperadas = Juntar({
      Cabecalho('N'),
      {L1, L2, D1, K, R, P, kAmbos},
      Uniao(),
      Cabecalho('N'),
      {L1, L2, D1, K, P, kAmbos},
      UniaoTodos(),
      Cabecalho('S'),
      {L3, L4, D3, K, R, P, kAmbos},
      UniaoCanceladas(),
      Cabecalho('S'),
      {L3, L4, D3, K, P4, kAmbos},
  });
  CompararLinhas(c.linhas, esperadas);
  // In the cycle only the loading range is bound, from 0 to 9999999999. In ListagemTest a loading
  // number of 0 passes this range, while a NULL one does not.
  EXPECT_EQ(NomesDosParametros(c), (std::vector<std::string>{"NUMCARFINAL", "NUMCARINICIAL"}));
  EXPECT_EQ(*ValorDe(c, "NUMCARINICIAL"), db::Value{0.0});
  EXPECT_EQ(*ValorDe(c, "NUMCARFINAL"), db::Value{9999999999.0});
}

// Outside the cycle, with every condition of the filter in use.
TEST(ListagemSqlOracleTest, FiltroInterativoCompleto) {
  TAtemAverbacaoFiltroModel filtro(kRelogio);
  // MULTIPLOS switches the branch and the CFOP to their description lists, "1,3" and "5102,6102".
  // The vehicle "101" stays a single code, and it still gets a numbered placeholder.
  filtro.SetFilialId("MULTIPLOS");
  filtro.SetFilialDescricao("1,3");
  filtro.SetVeiculoId("101");
  filtro.SetCfopId("MULTIPLOS");
  filtro.SetCfopDescricao("5102,6102");
  // Sending simples remessa drops R. The first select of each pair then carries the CFOP line (C1
  // or C2) in its place.
  filtro.SetEnviarSimplesRemessa("S");
  filtro.SetEnviarNotasCanceladas("S");
  // The 13:45 is dropped, and D2 starts at TO_DATE('01/03/2024').
  filtro.SetDataInicial({2024, 3, 1, 13, 45, 0});
  filtro.SetDataFinal({2024, 11, 9});
  filtro.SetNumNotaInicial(10);
  filtro.SetNumNotaFinal(20);
  filtro.SetNumCarInicial(5);
  filtro.SetNumCarFinal(50);
  filtro.SetNumTransVenda(777);
  // Of the freight flags only CIF is left on, which gives IN('C'). CT-e off leaves the NF-only
  // kind line.
  filtro.SetFreteDespachoFob("N");
  filtro.SetFreteDespachoTerceiros("N");
  filtro.SetFreteDespachoRemetente("N");
  filtro.SetFreteDespachoDestinatario("N");
  filtro.SetFreteDespachoSemTransporte("N");
  filtro.SetTipoAverbacaoCte("N");
  const auto modelo = Repo::Converter(filtro);
  const Repo::Comando c = Repo::MontarListar(*modelo, kOracle);

  // D2 compares DTSAIDA as stored, so an issue on 09/11/2024 after 00:00 falls outside. D4
  // truncates DTCANCEL, so a cancellation at any time on that day falls inside.
  const std::string D2 =
      "   AND S.DTSAIDA BETWEEN TO_DATE('01/03/2024','DD/MM/YYYY') AND "
      "TO_DATE('09/11/2024','DD/MM/YYYY') ";
  const std::string D4 =
      "   AND TRUNC(S.DTCANCEL) BETWEEN TO_DATE('01/03/2024','DD/MM/YYYY') AND "
      "TO_DATE('09/11/2024','DD/MM/YYYY') ";
  // The ERP wrote IN('1','3'), IN(101) and IN(5102,6102) here.
  const std::string F = "   AND S.CODFILIAL IN(:CODFILIAL1,:CODFILIAL2)";
  const std::string F4 = "   AND S.CODFILIAL IN (:CODFILIAL1,:CODFILIAL2)";
  const std::string V = "   AND C.CODVEICULO IN(:CODVEICULO1)";
  const std::string V4 = "   AND C.CODVEICULO IN (:CODVEICULO1)";
  // C1 also lets every NF through by its OR; C2, on the cancelled side, has no such branch. Both
  // use one placeholder per code.
  const std::string C1 =
      "   AND ((S.NUMTRANSVENDA IN(SELECT M.NUMTRANSVENDA FROM VXMOV M WHERE M.CODFISCAL "
      "IN(:CFOP1,:CFOP2))) OR S.ESPECIE = 'NF' )";
  const std::string C2 =
      "   AND S.NUMTRANSVENDA IN(SELECT M.NUMTRANSVENDA FROM VXMOV M WHERE M.CODFISCAL "
      "IN(:CFOP1,:CFOP2))";
  const std::string P = "   AND NVL(S.FRETEDESPACHO,'C') IN('C')";
  const std::string P4 = "   AND NVL(S.FRETEDESPACHO,'C') IN ('C')";
  const Linhas esperadas = Juntar({
      Cabecalho('N'),
      {L1, L2, D2, F, V, C1, N, K, T, P, kSoNf},
      Uniao(),
      Cabecalho('N'),
      {L1, L2, D2, F, V, N, K, T, P, kSoNf},
      UniaoTodos(),
      Cabecalho('S'),
      {L3, L4, D4, F, V, C2, N, K, T, P, kSoNf},
      UniaoCanceladas(),
      Cabecalho('S'),
      {L3, L4, D4, F4, V4, N, K, T, P4, kSoNf},
  });
  CompararLinhas(c.linhas, esperadas);

  // Each list gets its own numbered placeholders starting at 1: two branches, one vehicle and two
  // CFOPs. The ranges and the transaction add five more, making ten in all.
  EXPECT_EQ(NomesDosParametros(c),
            (std::vector<std::string>{"CFOP1", "CFOP2", "CODFILIAL1", "CODFILIAL2", "CODVEICULO1",
                                      "NUMCARFINAL", "NUMCARINICIAL", "NUMNOTAFINAL",
                                      "NUMNOTAINICIAL", "NUMTRANSVENDA"}));
  // Branch codes are bound as text, for example "1". Vehicle and CFOP codes are bound as numbers,
  // for example 101.0 and 5102.0, and so are the ranges and the transaction.
  EXPECT_EQ(*ValorDe(c, "CODFILIAL1"), db::Value{std::string("1")});
  EXPECT_EQ(*ValorDe(c, "CODFILIAL2"), db::Value{std::string("3")});
  EXPECT_EQ(*ValorDe(c, "CODVEICULO1"), db::Value{101.0});
  EXPECT_EQ(*ValorDe(c, "CFOP1"), db::Value{5102.0});
  EXPECT_EQ(*ValorDe(c, "CFOP2"), db::Value{6102.0});
  EXPECT_EQ(*ValorDe(c, "NUMNOTAINICIAL"), db::Value{10.0});
  EXPECT_EQ(*ValorDe(c, "NUMNOTAFINAL"), db::Value{20.0});
  EXPECT_EQ(*ValorDe(c, "NUMCARINICIAL"), db::Value{5.0});
  EXPECT_EQ(*ValorDe(c, "NUMCARFINAL"), db::Value{50.0});
  EXPECT_EQ(*ValorDe(c, "NUMTRANSVENDA"), db::Value{777.0});
}

// Outside the cycle without cancelled documents: only the issued pair;
// branch "99", no period, no freight flag, loading limits 0 and 0, CT-e only.
TEST(ListagemSqlOracleTest, SemCanceladasSemPeriodoSemFrete) {
  TAtemAverbacaoFiltroModel filtro(kRelogio);
  // Branch "99" writes no branch line at all; in ListagemTest it lists documents of every branch.
  filtro.SetFilialId("99");
  // Outside the cycle with cancellations off, only the issued pair is built. The statement
  // therefore ends after the second select, with no UNION ALL.
  filtro.SetEnviarNotasCanceladas("N");
  // An empty start date leaves out the period line. With these values the expected statement has
  // neither K nor N, and the final check confirms that nothing is bound.
  filtro.SetDataInicial({});
  filtro.SetNumCarFinal(0);
  filtro.SetNumNotaInicial(0);
  // With every freight flag off, the freight line disappears entirely rather than being written as
  // an empty IN list.
  for (auto set : {&TAtemAverbacaoFiltroModel::SetFreteDespachoCif,
                   &TAtemAverbacaoFiltroModel::SetFreteDespachoFob,
                   &TAtemAverbacaoFiltroModel::SetFreteDespachoTerceiros,
                   &TAtemAverbacaoFiltroModel::SetFreteDespachoRemetente,
                   &TAtemAverbacaoFiltroModel::SetFreteDespachoDestinatario,
                   &TAtemAverbacaoFiltroModel::SetFreteDespachoSemTransporte}) {
    (filtro.*set)("N");
  }
  // NF-e off leaves CT-e only, so every select ends with kSoCo.
  filtro.SetTipoAverbacaoNfe("N");
  const auto modelo = Repo::Converter(filtro);
  const Repo::Comando c = Repo::MontarListar(*modelo, kOracle);
  const Linhas esperadas = Juntar({
      Cabecalho('N'),
      {L1, L2, R, kSoCo},
      Uniao(),
      Cabecalho('N'),
      {L1, L2, kSoCo},
  });
  CompararLinhas(c.linhas, esperadas);
  EXPECT_TRUE(c.parametros.empty());
}

// No kind flag: no kind line at all; an empty vehicle list from MULTIPLOS:
// no vehicle line.
TEST(ListagemSqlOracleTest, SemTipoESemVeiculo) {
  TAtemAverbacaoFiltroModel filtro(kRelogio);
  filtro.SetSincronizar(true);
  // An empty NF-e flag with CT-e "N" counts as no kind chosen, so no select gets a kind line.
  // MULTIPLOS without a vehicle description yields an empty list and therefore no vehicle line.
  filtro.SetTipoAverbacaoNfe("");
  filtro.SetTipoAverbacaoCte("N");
  filtro.SetVeiculoId("MULTIPLOS");
  filtro.SetFilialId("2");
  const auto modelo = Repo::Converter(filtro);
  // SqlListar returns only the lines; this test does not look at the bound values.
  const Linhas linhas = Repo::SqlListar(*modelo, kOracle);
  const std::string F = "   AND S.CODFILIAL IN(:CODFILIAL1)";
  const std::string F4 = "   AND S.CODFILIAL IN (:CODFILIAL1)";
  const std::string P = "   AND NVL(S.FRETEDESPACHO,'C') IN(" + kTodosFretes + ")";
  const std::string P4 = "   AND NVL(S.FRETEDESPACHO,'C') IN (" + kTodosFretes + ")";
  const Linhas esperadas = Juntar({
      Cabecalho('N'),
      {L1, L2, D1, F, K, R, P},
      Uniao(),
      Cabecalho('N'),
      {L1, L2, D1, F, K, P},
      UniaoTodos(),
      Cabecalho('S'),
      {L3, L4, D3, F, K, R, P},
      UniaoCanceladas(),
      Cabecalho('S'),
      {L3, L4, D3, F4, K, P4},
  });
  CompararLinhas(linhas, esperadas);
}

// The kind line compares the whole text: anything but exactly 'NF' or 'CO'
// gives the line for both kinds.
TEST(ListagemSqlOracleTest, LinhaDeTipoSoParaTextoExato) {
  // The kind text is set directly on a model built without Converter. Only the exact texts 'NF'
  // and 'CO' select a single kind. A leading space or lower case falls back to the line for both
  // kinds, and a text of spaces alone gives no kind line.
  struct Caso {
    std::string tipo;
    std::string linha;
  };
  for (const Caso& caso : {Caso{"'NF'", kSoNf}, Caso{"'CO'", kSoCo}, Caso{"'CO','NF'", kAmbos},
                           Caso{" 'NF'", kAmbos}, Caso{"'nf'", kAmbos}, Caso{"  ", ""}}) {
    TAtemAverbacaoEnvioModel modelo;
    modelo.SetTipoAvervacao(caso.tipo);
    const Linhas linhas = Repo::SqlListar(modelo, kOracle);
    // The check counts every line containing "S.ESPECIE =". Exactly two are expected, and both
    // must equal the case's line, so no other kind line may sneak in.
    const auto tipos = std::count_if(linhas.begin(), linhas.end(), [](const std::string& l) {
      return l.find("S.ESPECIE =") != std::string::npos;
    });
    if (caso.linha.empty()) {
      EXPECT_EQ(tipos, 0) << "'" << caso.tipo << "'";
    } else {
      EXPECT_EQ(tipos, 2) << "'" << caso.tipo << "'";
      EXPECT_EQ(std::count(linhas.begin(), linhas.end(), caso.linha), 2) << "'" << caso.tipo << "'";
    }
  }
}

// ---------------------------------------------------------------------------
// Hostile values of the saved filter

// Whatever a branch code holds, it travels as a bound value: the statement is
// the same as for an ordinary code.
TEST(ListagemSqlTest, FilialHostilNaoMudaOComando) {
  // For each dialect, the statement for branch "1" is the reference. Every hostile code must give
  // exactly the same lines, with its whole text bound as CODFILIAL1; the lone quote in "O'" is
  // included.
  for (const db::Dialect& dialect : {kOracle, kPostgres, kSqlite}) {
    TAtemAverbacaoFiltroModel comum(kRelogio);
    comum.SetSincronizar(true);
    comum.SetFilialId("1");
    const Repo::Comando esperado = Repo::MontarListar(*Repo::Converter(comum), dialect);
    for (const std::string hostil :
         {"') OR 1=1 --", "1' OR '1'='1", "'; DELETE FROM VXINTEGRACAOATEMFILA; --", "O'"}) {
      // Copies the ordinary filter, so the branch code is the only difference from the reference.
      TAtemAverbacaoFiltroModel filtro = comum;
      filtro.SetFilialId(hostil);
      const Repo::Comando c = Repo::MontarListar(*Repo::Converter(filtro), dialect);
      EXPECT_EQ(c.linhas, esperado.linhas) << dialect.Name() << " " << hostil;
      EXPECT_EQ(*ValorDe(c, "CODFILIAL1"), db::Value{hostil});
    }
  }
}

TEST(ListagemSqlTest, FiliaisMultiplasHostisSaoValoresSeparados) {
  TAtemAverbacaoFiltroModel filtro(kRelogio);
  filtro.SetFilialId("MULTIPLOS");
  // The description is split at commas first, giving "1') OR 1=1 --" and "2" as two bound values.
  // No line of the statement may contain the text "1=1".
  filtro.SetFilialDescricao("1') OR 1=1 --,2");
  const Repo::Comando c = Repo::MontarListar(*Repo::Converter(filtro), kOracle);
  EXPECT_EQ(*ValorDe(c, "CODFILIAL1"), db::Value{std::string("1') OR 1=1 --")});
  EXPECT_EQ(*ValorDe(c, "CODFILIAL2"), db::Value{std::string("2")});
  for (const auto& linha : c.linhas) {
    EXPECT_EQ(linha.find("1=1"), std::string::npos) << linha;
  }
}

// Vehicle and CFOP codes are whole numbers; anything else is refused before
// a statement exists, with a message that names the value.
TEST(ListagemSqlTest, VeiculoECfopSoNumeros) {
  struct Caso {
    const char* veiculo;
    const char* cfop;
    const char* oque;  // nullptr: accepted
  };
  // Spaces around codes and after commas are accepted. A trailing comma, an exponent, a sign or a
  // blank is refused for a vehicle, although the CFOP test accepts "1e3" and "-1" as CFOP codes.
  for (const Caso& caso :
       {Caso{"101", "", nullptr}, Caso{" 101 , 102", "5102, 6102", nullptr},
        Caso{"101) OR (1=1", "", "veículo"}, Caso{"') OR 1=1 --", "", "veículo"},
        Caso{"101,", "", "veículo"}, Caso{"1e3", "", "veículo"}, Caso{"-1", "", "veículo"},
        Caso{" ", "", "veículo"}, Caso{"", "5102) OR S.ESPECIE IS NOT NULL OR (1", "CFOP"},
        Caso{"", "'5102'", "CFOP"}}) {
    // The refusal must occur on every dialect, before any dialect-specific text matters.
    for (const db::Dialect& dialect : {kOracle, kPostgres, kSqlite}) {
      TAtemAverbacaoFiltroModel filtro(kRelogio);
      filtro.SetVeiculoId(caso.veiculo);
      filtro.SetCfopId(caso.cfop);
      const auto modelo = Repo::Converter(filtro);
      if (caso.oque == nullptr) {
        EXPECT_NO_THROW(Repo::MontarListar(*modelo, dialect)) << caso.veiculo << caso.cfop;
        continue;
      }
      try {
        Repo::MontarListar(*modelo, dialect);
        ADD_FAILURE() << "accepted: " << caso.veiculo << caso.cfop;
      } catch (const std::runtime_error& e) {
        const std::string valor = std::string(caso.veiculo) + caso.cfop;
        // The message must name the field, as in "código de veículo inválido" or "código de CFOP
        // inválido".
        EXPECT_NE(std::string(e.what()).find(std::string("código de ") + caso.oque + " inválido"),
                  std::string::npos)
            << e.what();
      }
    }
  }
}

// A CFOP code is any plain number, decimals included ("5.102" is how the
// ERP's screen often shows one): each is bound as the number it reads, with
// a point as the decimal point whatever the locale; only a text that is not
// a number is refused, with the message that names it.
TEST(ListagemSqlTest, CfopNumerosDecimaisAceitos) {
  struct Caso {
    const char* cfop;
    std::vector<double> valores;  // empty: refused
  };
  // An empty valores list means refused, except for "", which is handled on its own. Worked cases:
  // "5102." reads as 5102 and ".5" as 0.5. "5,102" is two codes, 5 and 102, because the comma
  // separates codes. "5.102," is refused for its trailing empty element.
  const std::vector<Caso> casos = {
      {"5.102", {5.102}},
      {"5102,5.102", {5102, 5.102}},
      {" 6.108 , 5102 ", {6.108, 5102}},
      {"5102.", {5102}},
      {".5", {0.5}},
      {"-1", {-1}},
      {"+5102", {5102}},
      {"1e3", {1000}},
      {"5.102E-1", {0.5102}},
      {"5,102", {5, 102}},
      {"5.1.2", {}},
      {"5..102", {}},
      {"5 102", {}},
      {"5.102,", {}},
      {"", {}},  // with MULTIPLOS below: an empty description lists no CFOP
      {".", {}},
      {"-", {}},
      {"1e", {}},
      {"e3", {}},
      {"0x10", {}},
      {"inf", {}},
      {"nan", {}},
      {"1e999", {}},
      {"cinco", {}},
      {"5102) OR (1=1", {}},
      {"'5.102'", {}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.cfop);
    for (const db::Dialect& dialect : {kOracle, kPostgres, kSqlite}) {
      TAtemAverbacaoFiltroModel filtro(kRelogio);
      filtro.SetSincronizar(true);  // both CFOP lines, issued and cancelled
      filtro.SetCfopId("MULTIPLOS");
      filtro.SetCfopDescricao(caso.cfop);
      const auto modelo = Repo::Converter(filtro);
      // MULTIPLOS with an empty description lists no CFOP, so nothing is bound and no refusal
      // occurs.
      if (std::string(caso.cfop).empty()) {
        const Repo::Comando c = Repo::MontarListar(*modelo, dialect);
        EXPECT_EQ(ValorDe(c, "CFOP1"), nullptr);
        continue;
      }
      if (!caso.valores.empty()) {
        const Repo::Comando c = Repo::MontarListar(*modelo, dialect);
        for (std::size_t i = 0; i < caso.valores.size(); ++i) {
          const db::Value* valor = ValorDe(c, "CFOP" + std::to_string(i + 1));
          ASSERT_NE(valor, nullptr) << i;
          EXPECT_EQ(*valor, db::Value{caso.valores[i]}) << i;
        }
        // The placeholder after the last code must not exist, so no extra code is bound.
        EXPECT_EQ(ValorDe(c, "CFOP" + std::to_string(caso.valores.size() + 1)), nullptr);
        // The lines carry placeholders only, never the code's text.
        std::string marcadores;
        for (std::size_t i = 0; i < caso.valores.size(); ++i) {
          marcadores += (i == 0 ? ":CFOP" : ",:CFOP") + std::to_string(i + 1);
        }
        // comCfop counts lines with exactly the case's placeholder list, for example "CODFISCAL
        // IN(:CFOP1,:CFOP2))" for "5102,5.102". comCodFiscal counts any line that mentions
        // CODFISCAL. Both must be 2, one issued line and one cancelled line, so the codes appear
        // nowhere else.
        const auto comCfop =
            std::count_if(c.linhas.begin(), c.linhas.end(), [&marcadores](const std::string& l) {
              return l.find("CODFISCAL IN(" + marcadores + "))") != std::string::npos;
            });
        const auto comCodFiscal = std::count_if(
            c.linhas.begin(), c.linhas.end(),
            [](const std::string& l) { return l.find("CODFISCAL") != std::string::npos; });
        EXPECT_EQ(comCfop, 2);
        EXPECT_EQ(comCodFiscal, 2);
        continue;
      }
      try {
        Repo::MontarListar(*modelo, dialect);
        ADD_FAILURE() << "accepted";
      } catch (const std::runtime_error& e) {
        // rfind with position 0 succeeds only at the start, so the message must begin with this
        // prefix and also contain the hint asking for numeric codes.
        EXPECT_EQ(
            std::string(e.what()).rfind("Filtro de averbação com código de CFOP inválido: '", 0),
            0u)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("Informe códigos numéricos separados por vírgula."),
                  std::string::npos)
            << e.what();
      }
    }
  }
}

// The freight list is the only list written into the text: a model that did
// not come from Converter cannot smuggle SQL through it.
TEST(ListagemSqlTest, FreteForaDoFormatoERecusado) {
  // The freight text is written into the statement, so MontarListar checks its shape even on a
  // model that Converter did not build. A closing parenthesis or an empty quoted code is refused,
  // while surrounding spaces are accepted.
  TAtemAverbacaoEnvioModel modelo;
  modelo.SetFreteDespacho("'C') OR (1=1");
  EXPECT_THROW(Repo::MontarListar(modelo, kOracle), std::runtime_error);
  modelo.SetFreteDespacho("'C',''");
  EXPECT_THROW(Repo::MontarListar(modelo, kSqlite), std::runtime_error);
  modelo.SetFreteDespacho(" 'C','F' ");
  EXPECT_NO_THROW(Repo::MontarListar(modelo, kPostgres));
}

// ---------------------------------------------------------------------------
// PostgreSQL and SQLite: the same selects, with only what they cannot run
// replaced.

TEST(ListagemSqlTest, OutrosBancosTrocamSoOQueNaoRodam) {
  // Same filter on all three dialects. The line counts must match, and no PostgreSQL or SQLite
  // line may keep (+), NVL(, SYSDATE or NOT IN (SELECT.
  TAtemAverbacaoFiltroModel filtro(kRelogio);
  filtro.SetSincronizar(true);
  const auto modelo = Repo::Converter(filtro);
  const Linhas oracle = Repo::SqlListar(*modelo, kOracle);
  for (const db::Dialect& dialect : {kPostgres, kSqlite}) {
    const Linhas linhas = Repo::SqlListar(*modelo, dialect);
    ASSERT_EQ(linhas.size(), oracle.size()) << dialect.Name();
    for (std::size_t i = 0; i < linhas.size(); ++i) {
      const std::string& o = oracle[i];
      const std::string& l = linhas[i];
      EXPECT_EQ(l.find("(+)"), std::string::npos) << l;
      EXPECT_EQ(l.find("NVL("), std::string::npos) << l;
      EXPECT_EQ(l.find("SYSDATE"), std::string::npos) << l;
      EXPECT_EQ(l.find("NOT IN (SELECT"), std::string::npos) << l;
      // Lines that held one of these constructs on Oracle may differ, and so may the two FROM
      // table lines, which change with the join form. Every other line must match Oracle's
      // exactly.
      const bool trocada =
          o.find("(+)") != std::string::npos || o.find("NVL(") != std::string::npos ||
          o.find("SYSDATE") != std::string::npos || o.find("NOT IN (SELECT") != std::string::npos ||
          o == "      ,VXCARREG C" || o == "      ,VXINTEGRACAOATEMCONFIG T";
      if (!trocada) {
        EXPECT_EQ(l, o) << dialect.Name() << " line " << i + 1;
      }
    }
  }
}

// Outside the cycle the dates are bound on PostgreSQL and SQLite, at 00:00 of
// their day, as TO_DATE of the day gives them on Oracle.
TEST(ListagemSqlTest, DatasDoPeriodoSaoParametros) {
  // Both dates carry a time of day. Each is expected to be bound at 00:00 of its day, so 9 March
  // 23:00 becomes 9 March 00:00, and the issue window ends at midnight of its last day.
  TAtemAverbacaoFiltroModel filtro(kRelogio);
  filtro.SetEnviarNotasCanceladas("S");
  filtro.SetDataInicial({2024, 3, 1, 13, 45, 0});
  filtro.SetDataFinal({2024, 3, 9, 23, 0, 0});
  const auto modelo = Repo::Converter(filtro);
  for (const db::Dialect& dialect : {kPostgres, kSqlite}) {
    const Repo::Comando c = Repo::MontarListar(*modelo, dialect);
    EXPECT_EQ(*ValorDe(c, "DATAEMISSAOINICIAL"), (db::Value{DateTime{2024, 3, 1, 0, 0, 0, 0}}));
    EXPECT_EQ(*ValorDe(c, "DATAEMISSAOFINAL"), (db::Value{DateTime{2024, 3, 9, 0, 0, 0, 0}}));
    EXPECT_EQ(*ValorDe(c, "DATACANCELAMENTOINICIAL"),
              (db::Value{DateTime{2024, 3, 1, 0, 0, 0, 0}}));
    EXPECT_EQ(*ValorDe(c, "DATACANCELAMENTOFINAL"), (db::Value{DateTime{2024, 3, 9, 0, 0, 0, 0}}));
  }
}

}  // namespace
}  // namespace vx
