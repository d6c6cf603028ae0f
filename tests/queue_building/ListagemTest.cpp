// The candidate listing on real databases: each rule of the filter, the
// date window, the log and the hostile values.

#include "FilaTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace vx::test {
namespace {

using Filtro = TAtemAverbacaoFiltroModel;

// One scenario of RegrasDoFiltro. The documents are built from hoje, so the window boundaries hold
// on any day the test runs. An entry such as "3:S" means that transaction 3 came from a cancelled
// select.
struct Caso {
  const char* nome;
  // The documents, given today's date at 00:00 (the database's).
  std::function<std::vector<Doc>(const DateTime& hoje)> docs;
  // Log rows: transaction, kind, error code.
  std::vector<std::tuple<std::int64_t, std::string, std::string>> logs;
  // Changes to the filter of the automatic cycle (every kind and freight
  // code, no branch, vehicle or CFOP, Sincronizar on).
  std::function<void(Filtro&, const DateTime& hoje)> filtro;
  std::set<std::string> esperados;  // "transaction:CANCELADA"
};

// Only the transaction and the issue date are set; every other field keeps Doc's defaults.
Doc Nf(std::int64_t trans, DateTime saida) {
  Doc d;
  d.trans = trans;
  d.saida = saida;
  return d;
}

// Turns an NF into a CT-e by setting its kind to CO and giving it one movement line, {5353, "S"}.
Doc Co(std::int64_t trans, DateTime saida) {
  Doc d = Nf(trans, saida);
  d.especie = "CO";
  d.linhas = {{5353, "S"}};
  return d;
}

// Takes the document by value and returns the changed copy, so it can wrap Nf or Co directly. It
// sets the cancellation date and a status of 101.
Doc Cancelada(Doc d, DateTime cancel) {
  d.cancel = cancel;
  d.situacao = 101;
  return d;
}

// Turns all six freight flags off. Cases then switch back on only the flags they test; with none
// on, no freight line is written and every code passes.
void SemFretes(Filtro& f) {
  for (auto set : {&Filtro::SetFreteDespachoCif, &Filtro::SetFreteDespachoFob,
                   &Filtro::SetFreteDespachoTerceiros, &Filtro::SetFreteDespachoRemetente,
                   &Filtro::SetFreteDespachoDestinatario, &Filtro::SetFreteDespachoSemTransporte}) {
    (f.*set)("N");
  }
}

auto Nada = [](Filtro&, const DateTime&) {};

std::vector<Caso> Casos() {
  return {
      // Window of the cycle: yesterday 00:00 to today 00:00, both included.
      {"janela_de_emissao",
       [](const DateTime& h) {
         // With h as today 00:00, both ends of the window are included: yesterday 00:00 and today
         // 00:00. One second before or after the window is left out, because DTSAIDA is compared
         // with its time.
         return std::vector<Doc>{
             Nf(1, h.AddDays(-2).AddSeconds(86399)),  // 23:59:59 two days ago
             Nf(2, h.AddDays(-1)),                    // yesterday 00:00
             Nf(3, h.AddDays(-1).AddSeconds(43200)),  // yesterday noon
             Nf(4, h),                                // today 00:00
             Nf(5, h.AddSeconds(1)),                  // today 00:00:01
             Nf(6, h.AddDays(1)),                     // tomorrow
         };
       },
       {},
       Nada,
       {"2:N", "3:N", "4:N"}},
      {"janela_de_cancelamento",
       [](const DateTime& h) {
         const DateTime antes = h.AddDays(-9);
         // Cancellation dates get the same bounds. Transaction 6 was issued inside the window, but
         // it is cancelled, so L1 keeps it out of the issued pair, and its cancellation three days
         // ago keeps it out of the cancelled pair.
         return std::vector<Doc>{
             Cancelada(Nf(1, antes), h.AddDays(-2).AddSeconds(86399)),
             Cancelada(Nf(2, antes), h.AddDays(-1)),
             Cancelada(Co(3, antes), h.AddDays(-1).AddSeconds(3600)),
             Cancelada(Nf(4, antes), h),
             Cancelada(Nf(5, antes), h.AddSeconds(1)),
             // Issued inside the window but cancelled before it: neither pair.
             Cancelada(Nf(6, h.AddDays(-1)), h.AddDays(-3)),
         };
       },
       {},
       Nada,
       {"2:S", "3:S", "4:S"}},
      // The listing does not look at the statuses: the enqueue service does.
      {"situacoes_nao_filtram",
       [](const DateTime& h) {
         Doc semSituacao = Nf(2, h);
         semSituacao.situacao.reset();
         Doc rejeitada = Co(3, h);
         rejeitada.situacao = 135;
         // The pair depends on DTCANCEL alone. Transaction 4, cancelled with status 100, is listed
         // as S, and transaction 5, with status 101 but no cancellation date, is listed as N.
         Doc canceladaSemHomologar = Cancelada(Nf(4, h), h);
         canceladaSemHomologar.situacao = 100;
         Doc emitidaComSituacaoCancelada = Nf(5, h);
         emitidaComSituacaoCancelada.situacao = 101;
         return std::vector<Doc>{Nf(1, h), semSituacao, rejeitada, canceladaSemHomologar,
                                 emitidaComSituacaoCancelada};
       },
       {},
       Nada,
       {"1:N", "2:N", "3:N", "4:S", "5:N"}},
      {"tipos_ambos",
       [](const DateTime& h) {
         // With both kinds, an NF without a loading is left out, a CO without one is kept, and the
         // kind "XX" is left out.
         Doc nfSemCarga = Nf(2, h);
         nfSemCarga.numcar = 0;
         Doc coSemCarga = Co(4, h);
         coSemCarga.numcar = 0;
         Doc outraEspecie = Nf(5, h);
         outraEspecie.especie = "XX";
         return std::vector<Doc>{Nf(1, h), nfSemCarga, Co(3, h), coSemCarga, outraEspecie};
       },
       {},
       Nada,
       {"1:N", "3:N", "4:N"}},
      {"so_nfe",
       [](const DateTime& h) {
         // NF only: the CT-e is left out, and so is the NF whose loading number is 0.
         Doc nfSemCarga = Nf(2, h);
         nfSemCarga.numcar = 0;
         return std::vector<Doc>{Nf(1, h), nfSemCarga, Co(3, h)};
       },
       {},
       [](Filtro& f, const DateTime&) { f.SetTipoAverbacaoCte("N"); },
       {"1:N"}},
      {"so_cte",
       [](const DateTime& h) {
         // CT-e only: the NF is left out, and the CO without a loading is kept.
         Doc coSemCarga = Co(4, h);
         coSemCarga.numcar = 0;
         return std::vector<Doc>{Nf(1, h), Co(3, h), coSemCarga};
       },
       {},
       [](Filtro& f, const DateTime&) { f.SetTipoAverbacaoNfe("N"); },
       {"3:N", "4:N"}},
      // No kind flag: every kind, and invoices without a loading too; but a
      // loading number that is NULL still fails the loading-number range.
      {"nenhum_tipo",
       [](const DateTime& h) {
         Doc nfSemCarga = Nf(2, h);
         nfSemCarga.numcar = 0;
         Doc outraEspecie = Nf(5, h);
         outraEspecie.especie = "XX";
         // A CO with a NULL loading number fails the cycle's loading range even though no kind
         // line exists.
         Doc cargaNula = Co(6, h);
         cargaNula.numcar.reset();
         return std::vector<Doc>{Nf(1, h), nfSemCarga, Co(3, h), outraEspecie, cargaNula};
       },
       {},
       [](Filtro& f, const DateTime&) {
         f.SetTipoAverbacaoNfe("N");
         f.SetTipoAverbacaoCte("N");
       },
       {"1:N", "2:N", "3:N", "5:N"}},
      {"filial_unica",
       [](const DateTime& h) {
         // The branch line sits in both pairs. f3, cancelled on branch 2, is listed as S, while
         // f4, cancelled on Doc's default branch, is not.
         Doc f2 = Nf(2, h);
         f2.filial = "2";
         Doc f3 = Cancelada(Nf(3, h), h);
         f3.filial = "2";
         Doc f4 = Cancelada(Nf(4, h), h);
         return std::vector<Doc>{Nf(1, h), f2, f3, f4};
       },
       {},
       [](Filtro& f, const DateTime&) { f.SetFilialId("2"); },
       {"2:N", "3:S"}},
      {"filial_99_e_todas",
       [](const DateTime& h) {
         Doc f2 = Nf(2, h);
         f2.filial = "2";
         return std::vector<Doc>{Nf(1, h), f2};
       },
       {},
       [](Filtro& f, const DateTime&) { f.SetFilialId("99"); },
       {"1:N", "2:N"}},
      {"filiais_multiplas",
       [](const DateTime& h) {
         // Transactions 1 to 4 sit on branches 1 to 4, plus a cancelled CO on branch 3. The list
         // "1,3" keeps 1 and 3 from the issued pair and 5 from the cancelled pair.
         std::vector<Doc> docs;
         for (int i = 1; i <= 4; ++i) {
           Doc d = Nf(i, h);
           d.filial = std::to_string(i);
           docs.push_back(d);
         }
         Doc c3 = Cancelada(Co(5, h), h);
         c3.filial = "3";
         docs.push_back(c3);
         return docs;
       },
       {},
       [](Filtro& f, const DateTime&) {
         f.SetFilialId("MULTIPLOS");
         f.SetFilialDescricao("1,3");
       },
       {"1:N", "3:N", "5:S"}},
      {"filial_com_aspas_e_valor",
       [](const DateTime& h) {
         // The quote is part of a bound value, so the filter matches the row whose branch is
         // exactly "O'".
         Doc aspas = Nf(2, h);
         aspas.filial = "O'";
         return std::vector<Doc>{Nf(1, h), aspas};
       },
       {},
       [](Filtro& f, const DateTime&) { f.SetFilialId("O'"); },
       {"2:N"}},
      {"veiculo_unico",
       [](const DateTime& h) {
         // The CO without a loading is left out once a vehicle line exists. Without a vehicle line
         // it would be listed, as the case with MULTIPLOS and no description shows.
         Doc v2 = Nf(2, h);
         v2.veiculo = 102;
         Doc semCarga = Co(3, h);
         semCarga.numcar = 0;
         Doc cancelada = Cancelada(Co(4, h), h);
         cancelada.veiculo = 102;
         return std::vector<Doc>{Nf(1, h), v2, semCarga, cancelada};
       },
       {},
       [](Filtro& f, const DateTime&) { f.SetVeiculoId("102"); },
       {"2:N", "4:S"}},
      {"veiculos_multiplos",
       [](const DateTime& h) {
         // Vehicles 101, 102 and 103 go to transactions 1, 2 and 3; the list "101,103" keeps 1 and
         // 3.
         std::vector<Doc> docs;
         for (int i = 1; i <= 3; ++i) {
           Doc d = Nf(i, h);
           d.veiculo = 100 + i;
           docs.push_back(d);
         }
         return docs;
       },
       {},
       [](Filtro& f, const DateTime&) {
         f.SetVeiculoId("MULTIPLOS");
         f.SetVeiculoDescricao("101,103");
       },
       {"1:N", "3:N"}},
      {"veiculos_multiplos_sem_descricao",
       [](const DateTime& h) {
         // MULTIPLOS without a description writes no vehicle line, so even the CT-e without a
         // loading is listed.
         Doc semCarga = Co(2, h);
         semCarga.numcar = 0;
         return std::vector<Doc>{Nf(1, h), semCarga};
       },
       {},
       [](Filtro& f, const DateTime&) { f.SetVeiculoId("MULTIPLOS"); },
       {"1:N", "2:N"}},
      // The CFOP lines sit only in the selects that the union repeats
      // without them: they never narrow the result.
      {"cfop_nao_estreita",
       [](const DateTime& h) {
         // A document with other CFOPs, one with no movement lines at all and a cancelled one with
         // another CFOP are all listed, because each reaches the result through the second select
         // of its pair.
         Doc outroCfop = Co(2, h);
         outroCfop.linhas = {{5910, "S"}};
         Doc semLinhas = Nf(3, h);
         semLinhas.linhas.clear();
         Doc canceladaOutroCfop = Cancelada(Co(4, h), h);
         canceladaOutroCfop.linhas = {{5910, "S"}};
         return std::vector<Doc>{Nf(1, h), outroCfop, semLinhas, canceladaOutroCfop};
       },
       {},
       [](Filtro& f, const DateTime&) {
         f.SetCfopId("MULTIPLOS");
         f.SetCfopDescricao("5102,5353");
       },
       {"1:N", "2:N", "3:N", "4:S"}},
      {"simples_remessa_nao_estreita",
       [](const DateTime& h) {
         // Setting the flag to "N" adds R, yet a document with only SR lines is still listed, both
         // issued and cancelled.
         Doc sr = Nf(2, h);
         sr.linhas = {{5949, "SR"}, {5949, "SR"}};
         Doc canceladaSr = Cancelada(Nf(3, h), h);
         canceladaSr.linhas = {{5949, "SR"}};
         return std::vector<Doc>{Nf(1, h), sr, canceladaSr};
       },
       {},
       [](Filtro& f, const DateTime&) { f.SetEnviarSimplesRemessa("N"); },
       {"1:N", "2:N", "3:S"}},
      {"frete_so_cif",
       [](const DateTime& h) {
         // A NULL freight code reads as 'C', so transaction 3 is listed under CIF. Under FOB only
         // transaction 2 is listed.
         Doc fob = Nf(2, h);
         fob.frete = "F";
         Doc semFrete = Nf(3, h);
         semFrete.frete.reset();
         return std::vector<Doc>{Nf(1, h), fob, semFrete};
       },
       {},
       [](Filtro& f, const DateTime&) {
         SemFretes(f);
         f.SetFreteDespachoCif("S");
       },
       {"1:N", "3:N"}},
      {"frete_so_fob",
       [](const DateTime& h) {
         Doc fob = Nf(2, h);
         fob.frete = "F";
         Doc semFrete = Nf(3, h);
         semFrete.frete.reset();
         return std::vector<Doc>{Nf(1, h), fob, semFrete};
       },
       {},
       [](Filtro& f, const DateTime&) {
         SemFretes(f);
         f.SetFreteDespachoFob("S");
       },
       {"2:N"}},
      {"frete_terceiros_remetente_destinatario_sem_transporte",
       [](const DateTime& h) {
         std::vector<Doc> docs;
         int i = 0;
         // Transactions 1 to 9 get codes C, F, T, R, D, G, S, N and X in that order. These four
         // flags together accept transactions 3 to 8 and leave out C, F and X.
         for (const char* codigo : {"C", "F", "T", "R", "D", "G", "S", "N", "X"}) {
           Doc d = Nf(++i, h);
           d.frete = codigo;
           docs.push_back(d);
         }
         return docs;
       },
       {},
       [](Filtro& f, const DateTime&) {
         SemFretes(f);
         f.SetFreteDespachoTerceiros("S");
         f.SetFreteDespachoRemetente("S");
         f.SetFreteDespachoDestinatario("S");
         f.SetFreteDespachoSemTransporte("S");
       },
       {"3:N", "4:N", "5:N", "6:N", "7:N", "8:N"}},
      {"sem_frete_nenhum_aceita_todos",
       [](const DateTime& h) {
         // With no freight flag on, an unknown code such as "X" is listed too.
         Doc x = Nf(2, h);
         x.frete = "X";
         return std::vector<Doc>{Nf(1, h), x};
       },
       {},
       [](Filtro& f, const DateTime&) { SemFretes(f); },
       {"1:N", "2:N"}},
      // Endorsed per the log: left out; refused (error code): offered again.
      {"log_aceito_e_recusado",
       [](const DateTime& h) {
         // Transaction 1 has an accepted issue, so it is hidden. Transactions 2 and 3 have only
         // rows with error codes, so they are offered again. Transaction 4 is hidden as well,
         // because the issued side's log check ignores TIPOENVIO and its accepted row is a
         // cancellation.
         return std::vector<Doc>{Nf(1, h), Nf(2, h), Co(3, h), Nf(4, h)};
       },
       {{1, "AVERBARNFE", ""},
        {2, "AVERBARNFE", "101"},
        {3, "AVERBARCTE", "999"},
        {3, "AVERBARCTE", "101"},
        {4, "AVERBARNFECANCELADA", ""}},
       Nada,
       {"2:N", "3:N"}},
      // A cancellation is left out only by an accepted cancellation.
      {"log_de_canceladas",
       [](const DateTime& h) {
         // Transaction 1 has only an accepted issue, so it is still listed as a cancellation.
         // Transactions 2 and 3 have accepted cancellations and are hidden. Transactions 4 and 5
         // have refused cancellations and come back. None of the five is listed as N, because all
         // are cancelled.
         return std::vector<Doc>{Cancelada(Nf(1, h), h), Cancelada(Nf(2, h), h),
                                 Cancelada(Co(3, h), h), Cancelada(Co(4, h), h),
                                 Cancelada(Nf(5, h), h)};
       },
       {{1, "AVERBARNFE", ""},
        {2, "AVERBARNFECANCELADA", ""},
        {3, "AVERBARCTECANCELADO", ""},
        {4, "AVERBARCTECANCELADO", "101"},
        {5, "AVERBARNFECANCELADA", "101"}},
       Nada,
       {"1:S", "4:S", "5:S"}},
      // The cycle ignores the filter's numbers and dates.
      {"ciclo_ignora_numeros_e_datas",
       [](const DateTime& h) {
         // Transaction 2 lies inside the filter's own dates but outside the cycle's window, so it
         // is left out. The CO with loading number 0 passes the cycle's range even though the
         // filter asks for 500 to 600.
         Doc semCarga = Co(3, h);
         semCarga.numcar = 0;
         return std::vector<Doc>{Nf(1, h), Nf(2, h.AddDays(-30)), semCarga};
       },
       {},
       [](Filtro& f, const DateTime& h) {
         f.SetNumNotaInicial(100);
         f.SetNumNotaFinal(200);
         f.SetNumCarInicial(500);
         f.SetNumCarFinal(600);
         f.SetNumTransVenda(2);
         f.SetDataInicial(h.AddDays(-31));
         f.SetDataFinal(h.AddDays(-29));
         f.SetEnviarNotasCanceladas("N");
       },
       {"1:N", "3:N"}},
      // The cycle always lists cancellations, whatever the flag says.
      {"ciclo_sempre_lista_canceladas",
       [](const DateTime& h) { return std::vector<Doc>{Cancelada(Nf(1, h), h)}; },
       {},
       [](Filtro& f, const DateTime&) { f.SetEnviarNotasCanceladas("N"); },
       {"1:S"}},
      // Outside the cycle.
      {"fora_do_ciclo_sem_canceladas",
       [](const DateTime& h) {
         return std::vector<Doc>{Nf(1, h.AddDays(-5)),
                                 Cancelada(Nf(2, h.AddDays(-5)), h.AddDays(-5))};
       },
       {},
       [](Filtro& f, const DateTime& h) {
         f.SetSincronizar(false);
         f.SetDataInicial(h.AddDays(-6));
         f.SetDataFinal(h.AddDays(-4));
         f.SetEnviarNotasCanceladas("N");
       },
       {"1:N"}},
      {"fora_do_ciclo_periodo_e_canceladas",
       [](const DateTime& h) {
         // Issue dates keep their time. Transaction 1, one second before the start, is out;
         // transaction 3, at 00:00 of the last day, is in; transaction 4, one second later, is
         // out. Cancelled documents 5 to 8 are issued at ini, so none of them is listed as N.
         const DateTime ini = h.AddDays(-6);
         return std::vector<Doc>{
             Nf(1, ini.AddSeconds(-1)), Nf(2, ini), Nf(3, h.AddDays(-4)),
             Nf(4, h.AddDays(-4).AddSeconds(1)),  // the last day counts from 00:00 only
             // Cancellation days compared without their time: the whole last day counts.
             Cancelada(Nf(5, ini), h.AddDays(-4).AddSeconds(86399)),
             Cancelada(Nf(6, ini), h.AddDays(-3)), Cancelada(Nf(7, ini), ini.AddSeconds(-1)),
             Cancelada(Nf(8, ini), ini)};
       },
       {},
       [](Filtro& f, const DateTime& h) {
         f.SetSincronizar(false);
         f.SetDataInicial(h.AddDays(-6).AddSeconds(3600));  // its time of day is dropped
         f.SetDataFinal(h.AddDays(-4));
         f.SetEnviarNotasCanceladas("S");
       },
       {"2:N", "3:N", "5:S", "8:S"}},
      {"fora_do_ciclo_sem_periodo_lista_todas_as_datas",
       [](const DateTime& h) {
         // With no start date there is no period line, so documents from 400 days ago and 3 days
         // ahead are both listed.
         return std::vector<Doc>{Nf(1, h.AddDays(-400)), Nf(2, h.AddDays(3))};
       },
       {},
       [](Filtro& f, const DateTime&) {
         f.SetSincronizar(false);
         f.SetDataInicial({});
       },
       {"1:N", "2:N"}},
      {"fora_do_ciclo_faixas_de_numeros",
       [](const DateTime& h) {
         // Note numbers run from 10 to 60 and loading numbers from 101 to 106. The ranges 20–50
         // and 103–106 are inclusive and overlap only at transactions 3, 4 and 5.
         std::vector<Doc> docs;
         for (int i = 1; i <= 6; ++i) {
           Doc d = Nf(i, h);
           d.nota = 10 * i;  // 10 .. 60
           d.numcar = 100 + i;
           docs.push_back(d);
         }
         return docs;
       },
       {},
       [](Filtro& f, const DateTime& h) {
         f.SetSincronizar(false);
         f.SetDataInicial(h.AddDays(-1));
         f.SetDataFinal(h);
         f.SetNumNotaInicial(20);
         f.SetNumNotaFinal(50);
         f.SetNumCarInicial(103);
         f.SetNumCarFinal(106);
       },
       {"3:N", "4:N", "5:N"}},
      {"fora_do_ciclo_uma_transacao",
       [](const DateTime& h) {
         return std::vector<Doc>{Nf(1, h), Nf(2, h)};
       },
       {},
       [](Filtro& f, const DateTime& h) {
         f.SetSincronizar(false);
         f.SetDataInicial(h.AddDays(-1));
         f.SetDataFinal(h);
         f.SetNumTransVenda(2);
       },
       {"2:N"}},
  };
}

// Fixture from FilaTestSupport. It provides the session, hoje and the helpers, and the macro at
// the end instantiates every test for each engine.
class ListagemTest : public FilaEngineTest {};

TEST_P(ListagemTest, RegrasDoFiltro) {
  // Each case clears the documents and inserts its own documents and log rows. It then starts from
  // the cycle filter, applies the case's changes and compares the listed set.
  for (const Caso& caso : Casos()) {
    SCOPED_TRACE(caso.nome);
    LimparDocumentos();
    for (const Doc& d : caso.docs(hoje)) {
      Inserir(d);
    }
    for (const auto& [trans, tipo, erro] : caso.logs) {
      Log(trans, tipo, erro);
    }
    Filtro filtro;
    filtro.SetSincronizar(true);
    caso.filtro(filtro, hoje);
    EXPECT_EQ(Listados(filtro), caso.esperados);
  }
  ConferirMesmoDia();
}

// The columns and their values, for an issued and a cancelled document.
TEST_P(ListagemTest, ColunasDoResultado) {
  // The issued CO has a NULL freight code and a chosen branch, note and vehicle, so every column
  // can be checked against a known value. The cancelled NF was issued yesterday and cancelled
  // today.
  Doc emitida = Co(7, hoje.AddDays(-1));
  emitida.frete.reset();
  emitida.filial = "2";
  emitida.nota = 4321;
  emitida.veiculo = 103;
  Inserir(emitida);
  Inserir(Cancelada(Nf(9, hoje.AddDays(-1)), hoje));
  Filtro filtro;
  filtro.SetSincronizar(true);
  TAtemAverbacaoEnvioRepository repositorio(*session, filtro);
  const auto tabela = repositorio.Listar();
  ConferirMesmoDia();

  std::vector<std::string> nomes;
  // Names are upper-cased before comparing, since an engine may return unquoted names in lower
  // case, as PostgreSQL does.
  for (const auto& coluna : tabela->Columns()) {
    nomes.push_back(coluna.name);
    for (auto& c : nomes.back()) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  EXPECT_EQ(nomes,
            (std::vector<std::string>{"CODFILIAL", "DTSAIDA", "DTCANCEL", "CANCELADA", "CODVEICULO",
                                      "NUMNOTA", "NUMCAR", "NUMTRANSVENDA", "FRETEDESPACHO",
                                      "ESPECIE", "SITUACAONFE", "SITUACAOCTE"}));
  ASSERT_EQ(tabela->RecordCount(), 2u);
  for (tabela->First(); !tabela->Eof(); tabela->Next()) {
    const auto f = [&](const char* nome) { return tabela->FieldByName(nome); };
    if (f("NUMTRANSVENDA").AsInteger() == 7) {
      EXPECT_EQ(f("CODFILIAL").AsString(), "2");
      EXPECT_EQ(f("DTSAIDA").AsDateTime(), hoje.AddDays(-1));
      EXPECT_TRUE(f("DTCANCEL").IsNull());
      EXPECT_EQ(f("CANCELADA").AsString(), "N");
      EXPECT_EQ(f("CODVEICULO").AsInteger(), 103);
      EXPECT_EQ(f("NUMNOTA").AsInteger(), 4321);
      EXPECT_EQ(f("NUMCAR").AsInteger(), 7);
      EXPECT_EQ(f("FRETEDESPACHO").AsString(), "C");  // missing code reads as C
      EXPECT_EQ(f("ESPECIE").AsString(), "CO");
      EXPECT_TRUE(f("SITUACAONFE").IsNull());
      EXPECT_EQ(f("SITUACAOCTE").AsInteger(), 100);
    } else {
      EXPECT_EQ(f("NUMTRANSVENDA").AsInteger(), 9);
      EXPECT_EQ(f("DTCANCEL").AsDateTime(), hoje);
      EXPECT_EQ(f("CANCELADA").AsString(), "S");
      EXPECT_EQ(f("SITUACAONFE").AsInteger(), 101);
      EXPECT_TRUE(f("SITUACAOCTE").IsNull());
    }
  }
}

// An accepted log row without NUMTRANSVENDA hides no document. Written as
// NOT IN (SELECT NUMTRANSVENDA ...), as Oracle's listing once was, the
// same statement lists nothing at all.
TEST_P(ListagemTest, UmLogSemTransacaoNaoEscondeNada) {
  Inserir(Nf(1, hoje));
  Inserir(Cancelada(Nf(2, hoje.AddDays(-1)), hoje));
  // Accepted log rows with a NULL transaction, one of each kind. They are inserted with raw SQL
  // because Log takes a transaction.
  for (const char* tipo : {"AVERBARNFE", "AVERBARNFECANCELADA"}) {
    Exec(std::string("INSERT INTO VXINTEGRACAOATEMLOG (CODFILIAL, NUMTRANSVENDA, TIPOENVIO) "
                     "VALUES ('1', NULL, '") +
         tipo + "')");
  }
  Filtro filtro;
  filtro.SetSincronizar(true);
  EXPECT_EQ(Listados(filtro), (std::set<std::string>{"1:N", "2:S"}));

  TAtemAverbacaoEnvioRepository::Comando comando = TAtemAverbacaoEnvioRepository::MontarListar(
      *TAtemAverbacaoEnvioRepository::Converter(filtro), session->dialect());
  int trocadas = 0;
  // Each of the four NOT EXISTS lines, one per select, is rewritten in the NOT IN form. A NOT IN
  // whose subquery yields a NULL is never true in SQL, so the rewritten statement must come back
  // empty.
  for (std::string& linha : comando.linhas) {
    if (linha.find("NOT EXISTS") != std::string::npos) {
      const bool canceladas = linha.find("TIPOENVIO") != std::string::npos;
      linha =
          "   AND S.NUMTRANSVENDA NOT IN (SELECT NUMTRANSVENDA FROM VXINTEGRACAOATEMLOG WHERE "
          "CODERROATEM IS NULL" +
          std::string(canceladas
                          ? " AND TIPOENVIO IN ('AVERBARNFECANCELADA', 'AVERBARCTECANCELADO')"
                          : "") +
          ")";
      ++trocadas;
    }
  }
  ASSERT_EQ(trocadas, 4);
  db::Query comNotIn(*session);
  // Aplicar puts the edited lines and their parameters on a plain query, so the rewritten
  // statement runs with the same bindings.
  TAtemAverbacaoEnvioRepository::Aplicar(comando, comNotIn);
  comNotIn.Open();
  EXPECT_TRUE(comNotIn.IsEmpty());
  ConferirMesmoDia();
}

// Without a configuration row the unconditioned join yields nothing.
TEST_P(ListagemTest, SemConfiguracaoNadaELista) {
  Inserir(Nf(1, hoje));
  // With no configuration row, the condition-less join with T produces no rows.
  Exec("DELETE FROM VXINTEGRACAOATEMCONFIG");
  Filtro filtro;
  filtro.SetSincronizar(true);
  EXPECT_TRUE(Listados(filtro).empty());
}

// Hostile texts in the saved filter: a branch code is only ever a value (no
// row matches it, nothing else changes); a vehicle or CFOP code that is not
// a number is refused before any statement runs.
TEST_P(ListagemTest, ValoresHostisNaoMudamNada) {
  Inserir(Nf(1, hoje));
  Inserir(Cancelada(Nf(2, hoje), hoje));
  // Each text is tried as a single branch and as a MULTIPLOS description, and both must list
  // nothing. The same text inside a vehicle list or as a CFOP must throw before anything runs.
  const std::vector<std::string> hostis = {"') OR 1=1 --", "1' OR '1'='1", "1') OR ('1'='1",
                                           "'); DELETE FROM VXNFSAID; --",
                                           "1'); DROP TABLE VXMOV; --"};
  for (const std::string& hostil : hostis) {
    SCOPED_TRACE(hostil);
    Filtro filtro;
    filtro.SetSincronizar(true);
    filtro.SetFilialId(hostil);
    EXPECT_TRUE(Listados(filtro).empty());

    filtro.SetFilialId("MULTIPLOS");
    filtro.SetFilialDescricao(hostil);
    EXPECT_TRUE(Listados(filtro).empty());

    Filtro veiculo;
    veiculo.SetSincronizar(true);
    veiculo.SetVeiculoId("MULTIPLOS");
    veiculo.SetVeiculoDescricao("101," + hostil);
    EXPECT_THROW(Listados(veiculo), std::runtime_error);

    Filtro cfop;
    cfop.SetSincronizar(true);
    cfop.SetCfopId(hostil);
    EXPECT_THROW(Listados(cfop), std::runtime_error);
  }
  // Everything is still there, and an ordinary filter still lists both.
  EXPECT_EQ(Contar("SELECT COUNT(*) AS N FROM VXNFSAID"), 2);
  EXPECT_EQ(Contar("SELECT COUNT(*) AS N FROM VXMOV"), 2);
  Filtro comum;
  comum.SetSincronizar(true);
  comum.SetFilialId("1");
  EXPECT_EQ(Listados(comum), (std::set<std::string>{"1:N", "2:S"}));
  ConferirMesmoDia();
}

// A statement that fails in the database: the listing's own text, then the
// copy's, then the database's message.
TEST_P(ListagemTest, FalhaDoComandoComTextos) {
  // Dropping VXCARREG makes the statement fail inside the database. The message must start with
  // the fixed text and, compared in lower case, name the table.
  Exec("DROP TABLE VXCARREG");
  Filtro filtro;
  filtro.SetSincronizar(true);
  TAtemAverbacaoEnvioRepository repositorio(*session, filtro);
  try {
    repositorio.Listar();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    const std::string esperado =
        "Não foi possível criar o ClientDataSet (Result := "
        "TClientDataSetoraquery.Create(vQuery).ClientDataSet).Erro ocorrido no método "
        "TClientDataSetOraQuery.Configurar. Motivo: ";
    EXPECT_EQ(std::string(e.what()).substr(0, esperado.size()), esperado) << e.what();
    std::string minusculas = e.what();
    for (auto& c : minusculas) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_NE(minusculas.find("vxcarreg"), std::string::npos) << e.what();
  }
}

// The documents of the sample generator: what the listing offers is exactly
// what the generator says fits the filter.
TEST_P(ListagemTest, DocumentosDeExemplo) {
  sample::Options options;
  // Eighty documents from seed 7, 30% of them meant to fall outside the filter, each tagged with
  // the reason it is outside.
  options.count = 80;
  options.seed = 7;
  options.today = hoje;
  options.outsideShare = 0.3;
  const sample::Summary resumo = sample::GenerateDocuments(*session, options);

  Filtro filtro;
  filtro.SetSincronizar(true);
  filtro.SetFilialId("MULTIPLOS");
  filtro.SetFilialDescricao("1,2,4");
  filtro.SetVeiculoId("MULTIPLOS");
  filtro.SetVeiculoDescricao("101,102,103");
  filtro.SetCfopId("MULTIPLOS");
  filtro.SetCfopDescricao("5102,6102,5353,6353");
  SemFretes(filtro);
  filtro.SetFreteDespachoCif("S");
  filtro.SetFreteDespachoFob("S");

  std::set<std::string> esperados;
  for (const sample::Document& d : resumo.documents) {
    using R = sample::OutsideReason;
    // These reasons are still expected in the listing. Other CFOPs and simples remessa never
    // narrow the result, as the cases above show; every other reason must be left out.
    if (d.reason == R::None || d.reason == R::BranchWithoutAtmCode || d.reason == R::OtherCfop ||
        d.reason == R::SimpleRemittance) {
      esperados.insert(std::to_string(d.transaction) + (d.cancelled ? ":S" : ":N"));
    }
  }
  // Requires more than 20 expected documents, so the equality cannot pass on a nearly empty set.
  ASSERT_GT(esperados.size(), 20u);
  EXPECT_EQ(Listados(filtro), esperados);
  ConferirMesmoDia();
}

VX_INSTANTIATE_ENGINE_TESTS(ListagemTest);

}  // namespace
}  // namespace vx::test
