/*
 * Tests the send model's validation and default values, and the repository's conversion of a
 * filter model into a send model. Each Validar case starts from a model that passes, applies one
 * change, and expects either no error or the exact message of the first rule that fails. Each
 * Converter case starts from a filter with fixed numbers, applies its own setters, converts, and
 * checks the fields of the resulting model. The cases also fix the order in which the rules are
 * checked and which flag values count as on.
 */
#include "queue/AtemAverbacaoEnvioModel.h"
#include "queue/AtemAverbacaoEnvioRepository.h"
#include "queue/AtemAverbacaoFiltroModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace vx {
namespace {

// A model that passes every check; each case spoils one thing.
TAtemAverbacaoEnvioModel ModeloValido() {
  // Issue dates are one day apart, both number ranges run from 1 to 10, and the kind is set, so
  // every rule checked by Validar holds.
  TAtemAverbacaoEnvioModel m;
  m.SetDataEmissaoInicial({2024, 3, 14});
  m.SetDataEmissaoFinal({2024, 3, 15});
  m.SetNumNotaInicial(1);
  m.SetNumNotaFinal(10);
  m.SetNumCarInicial(1);
  m.SetNumCarFinal(10);
  // The kind is kept quoted, in the same form Converter produces for a single selected kind.
  m.SetTipoAvervacao("'NF'");
  return m;
}

// nome becomes the test name through the generator lambda at the end of the instantiation, so each
// name must be unique and a valid identifier.
struct CasoValidar {
  const char* nome;
  std::function<void(TAtemAverbacaoEnvioModel&)> alterar;
  const char* mensagem;  // nullptr: passes
};

class ValidarTest : public ::testing::TestWithParam<CasoValidar> {};

// The copy taken after the change lets the test check that a failing Validar leaves the start date
// and kind as they were.
TEST_P(ValidarTest, PrimeiraRegraQueFalhaDaAMensagem) {
  TAtemAverbacaoEnvioModel m = ModeloValido();
  GetParam().alterar(m);
  const TAtemAverbacaoEnvioModel antes = m;
  if (GetParam().mensagem == nullptr) {
    EXPECT_NO_THROW(m.Validar());
    return;
  }
  try {
    m.Validar();
    // Only std::runtime_error is caught, so another exception type escapes and gtest reports it as
    // a failure.
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), GetParam().mensagem);
  }
  EXPECT_EQ(m.DataEmissaoInicial(), antes.DataEmissaoInicial());
  EXPECT_EQ(m.TipoAvervacao(), antes.TipoAvervacao());
}

// Together, the cases give the check order: period, dates in order, note range, load range, then
// kind.
INSTANTIATE_TEST_SUITE_P(
    Regras, ValidarTest,
    ::testing::Values(CasoValidar{"valido", [](auto&) {}, nullptr},
                      CasoValidar{"sem_inicio", [](auto& m) { m.SetDataEmissaoInicial({}); },
                                  "Informe o período"},
                      CasoValidar{"sem_fim", [](auto& m) { m.SetDataEmissaoFinal({}); },
                                  "Informe o período"},
                      // The period comes before everything else.
                      CasoValidar{"sem_periodo_e_sem_tipo",
                                  [](auto& m) {
                                    // The period and the kind are both missing, but only the
                                    // period message appears, so the period is checked first.
                                    m.SetDataEmissaoFinal({});
                                    m.SetTipoAvervacao("");
                                  },
                                  "Informe o período"},
                      CasoValidar{"inicio_depois_do_fim",
                                  [](auto& m) {
                                    // One second past midnight on the 15th is later than the final
                                    // date of the 15th at 00:00, so even a difference of one
                                    // second fails.
                                    m.SetDataEmissaoInicial({2024, 3, 15, 0, 0, 1});
                                  },
                                  "Data de emissão incial é maior que a data emissão final"},
                      CasoValidar{"mesmo_dia",
                                  [](auto& m) {
                                    // Equal start and end dates pass, so only a start strictly
                                    // later than the end is rejected.
                                    m.SetDataEmissaoInicial({2024, 3, 15});
                                  },
                                  nullptr},
                      CasoValidar{"notas_invertidas", [](auto& m) { m.SetNumNotaInicial(11); },
                                  "Número da nota inicial maior que nota final"},
                      CasoValidar{"nota_final_zero_nao_confere",
                                  [](auto& m) {
                                    // Start 11 with final 0 passes, so a final note number of zero
                                    // turns off the range comparison.
                                    m.SetNumNotaInicial(11);
                                    m.SetNumNotaFinal(0);
                                  },
                                  nullptr},
                      CasoValidar{"cargas_invertidas", [](auto& m) { m.SetNumCarInicial(11); },
                                  "Número do carregamento inicial maior que carregamento final"},
                      CasoValidar{"notas_antes_de_cargas",
                                  [](auto& m) {
                                    // Both ranges are inverted, and the note message wins, so
                                    // notes are checked before loads.
                                    m.SetNumCarInicial(11);
                                    m.SetNumNotaInicial(11);
                                  },
                                  "Número da nota inicial maior que nota final"},
                      CasoValidar{"sem_tipo", [](auto& m) { m.SetTipoAvervacao(""); },
                                  "Selecione um tipo e averbação"},
                      CasoValidar{"tipo_em_branco", [](auto& m) { m.SetTipoAvervacao("  \t "); },
                                  "Selecione um tipo e averbação"}),
    [](const auto& caso) { return std::string(caso.param.nome); });

// A new model has zero numbers, empty strings, zero dates and false flags; the Converter cases
// below rely on these as their baseline.
TEST(EnvioModelTest, ValoresIniciais) {
  const TAtemAverbacaoEnvioModel m;
  EXPECT_EQ(m.TipoAvervacao(), "");
  EXPECT_EQ(m.NumTransVenda(), 0.0);
  EXPECT_FALSE(m.EnviarSimplesRemessa());
  EXPECT_EQ(m.NumCarFinal(), 0.0);
  EXPECT_TRUE(m.DataCancelamentoFinal().IsZero());
  EXPECT_EQ(m.NumCarInicial(), 0.0);
  EXPECT_EQ(m.Cfop(), "");
  EXPECT_TRUE(m.DataCancelamentoInicial().IsZero());
  EXPECT_TRUE(m.DataEmissaoFinal().IsZero());
  EXPECT_TRUE(m.DataEmissaoInicial().IsZero());
  EXPECT_EQ(m.CodVeiculo(), "");
  EXPECT_EQ(m.NumNotaFinal(), 0.0);
  EXPECT_EQ(m.NumNotaInicial(), 0.0);
  EXPECT_EQ(m.CodFilial(), "");
  EXPECT_EQ(m.FreteDespacho(), "");
  EXPECT_FALSE(m.Sincronizado());
}

// ---------------------------------------------------------------------------
// Converter

const ManualClock kRelogio(DateTime{2024, 3, 15, 10, 30, 0, 0});

// Distinct numbers are set here so the two synchronisation cases can show whether the filter's
// numbers are carried over or replaced.
TAtemAverbacaoFiltroModel FiltroComNumeros() {
  // The filter reads the fixed clock, so its default dates come from 2024-03-15 10:30.
  TAtemAverbacaoFiltroModel f(kRelogio);
  f.SetNumNotaInicial(10);
  f.SetNumNotaFinal(20);
  f.SetNumCarInicial(5);
  f.SetNumCarFinal(50);
  f.SetNumTransVenda(777);
  return f;
}

TEST(ConverterTest, ValoresDoFiltroPadrao) {
  // A filter left at its defaults selects every freight code and both kinds, each quoted and
  // comma-separated, ready to go into an SQL list.
  const auto m = TAtemAverbacaoEnvioRepository::Converter(TAtemAverbacaoFiltroModel(kRelogio));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->CodFilial(), "");
  EXPECT_EQ(m->CodVeiculo(), "");
  EXPECT_EQ(m->Cfop(), "");
  EXPECT_FALSE(m->EnviarSimplesRemessa());
  EXPECT_EQ(m->FreteDespacho(), "'C','F','T','R','D','G','S','N'");
  EXPECT_EQ(m->TipoAvervacao(), "'NF','CO'");
  // Default dates run from the day before the clock's date to the clock's date, with the time of
  // day dropped.
  EXPECT_EQ(m->DataEmissaoInicial(), (DateTime{2024, 3, 14}));
  EXPECT_EQ(m->DataEmissaoFinal(), (DateTime{2024, 3, 15}));
  EXPECT_TRUE(m->DataCancelamentoInicial().IsZero());
  EXPECT_TRUE(m->DataCancelamentoFinal().IsZero());
  EXPECT_FALSE(m->Sincronizado());
}

struct CasoConverter {
  const char* nome;
  std::function<void(TAtemAverbacaoFiltroModel&)> preparar;
  std::function<void(const TAtemAverbacaoEnvioModel&)> conferir;
};

class ConverterTest : public ::testing::TestWithParam<CasoConverter> {};

// Every case starts from the numbered filter, so cases that leave the numbers alone still see 10,
// 20, 5, 50 and 777.
TEST_P(ConverterTest, Regra) {
  TAtemAverbacaoFiltroModel f = FiltroComNumeros();
  GetParam().preparar(f);
  const auto m = TAtemAverbacaoEnvioRepository::Converter(f);
  ASSERT_NE(m, nullptr);
  GetParam().conferir(*m);
}

INSTANTIATE_TEST_SUITE_P(
    Regras, ConverterTest,
    ::testing::Values(
        CasoConverter{"filial_unica", [](auto& f) { f.SetFilialId("3"); },
                      [](const auto& m) { EXPECT_EQ(m.CodFilial(), "3"); }},
        CasoConverter{"filiais_multiplas",
                      [](auto& f) {
                        // With the id "MULTIPLOS", the code is taken from the description instead
                        // of the id.
                        f.SetFilialId("MULTIPLOS");
                        f.SetFilialDescricao("1,3");
                      },
                      [](const auto& m) { EXPECT_EQ(m.CodFilial(), "1,3"); }},
        CasoConverter{"multiplos_minusculo_nao_conta",
                      [](auto& f) {
                        // The comparison with "MULTIPLOS" is case-sensitive, so a lowercase id is
                        // kept as the code.
                        f.SetFilialId("multiplos");
                        f.SetFilialDescricao("1,3");
                      },
                      [](const auto& m) { EXPECT_EQ(m.CodFilial(), "multiplos"); }},
        CasoConverter{"veiculos_multiplos",
                      [](auto& f) {
                        // Vehicles follow the same "MULTIPLOS" rule; in the next case, a missing
                        // description gives an empty code rather than the literal id.
                        f.SetVeiculoId("MULTIPLOS");
                        f.SetVeiculoDescricao("101,103");
                      },
                      [](const auto& m) { EXPECT_EQ(m.CodVeiculo(), "101,103"); }},
        CasoConverter{"veiculo_multiplos_sem_descricao",
                      [](auto& f) { f.SetVeiculoId("MULTIPLOS"); },
                      [](const auto& m) { EXPECT_EQ(m.CodVeiculo(), ""); }},
        CasoConverter{"cfop_unico", [](auto& f) { f.SetCfopId("5102"); },
                      [](const auto& m) { EXPECT_EQ(m.Cfop(), "5102"); }},
        CasoConverter{"cfops_multiplos",
                      [](auto& f) {
                        f.SetCfopId("MULTIPLOS");
                        f.SetCfopDescricao("5102,6102");
                      },
                      [](const auto& m) { EXPECT_EQ(m.Cfop(), "5102,6102"); }},
        CasoConverter{"simples_remessa_s", [](auto& f) { f.SetEnviarSimplesRemessa("S"); },
                      [](const auto& m) { EXPECT_TRUE(m.EnviarSimplesRemessa()); }},
        CasoConverter{"simples_remessa_s_minusculo",
                      [](auto& f) { f.SetEnviarSimplesRemessa("s"); },
                      [](const auto& m) { EXPECT_FALSE(m.EnviarSimplesRemessa()); }},
        CasoConverter{"canceladas_s",
                      [](auto& f) {
                        // With cancelled notes on, the filter's two dates fill both the
                        // cancellation range and the issue range.
                        f.SetEnviarNotasCanceladas("S");
                        f.SetDataInicial({2024, 3, 1});
                        f.SetDataFinal({2024, 3, 9});
                      },
                      [](const auto& m) {
                        EXPECT_EQ(m.DataCancelamentoInicial(), (DateTime{2024, 3, 1}));
                        EXPECT_EQ(m.DataCancelamentoFinal(), (DateTime{2024, 3, 9}));
                        EXPECT_EQ(m.DataEmissaoInicial(), (DateTime{2024, 3, 1}));
                        EXPECT_EQ(m.DataEmissaoFinal(), (DateTime{2024, 3, 9}));
                      }},
        CasoConverter{"canceladas_n", [](auto& f) { f.SetEnviarNotasCanceladas("N"); },
                      [](const auto& m) {
                        EXPECT_TRUE(m.DataCancelamentoInicial().IsZero());
                        EXPECT_TRUE(m.DataCancelamentoFinal().IsZero());
                      }},
        CasoConverter{"fretes_desligados",
                      [](auto& f) {
                        // Each pointer-to-member is called on the filter, switching all six
                        // freight flags off; with none on, the list comes out empty.
                        for (auto set :
                             {&TAtemAverbacaoFiltroModel::SetFreteDespachoCif,
                              &TAtemAverbacaoFiltroModel::SetFreteDespachoFob,
                              &TAtemAverbacaoFiltroModel::SetFreteDespachoTerceiros,
                              &TAtemAverbacaoFiltroModel::SetFreteDespachoRemetente,
                              &TAtemAverbacaoFiltroModel::SetFreteDespachoDestinatario,
                              &TAtemAverbacaoFiltroModel::SetFreteDespachoSemTransporte}) {
                          (f.*set)("N");
                        }
                      },
                      [](const auto& m) { EXPECT_EQ(m.FreteDespacho(), ""); }},
        CasoConverter{"fretes_fob_e_sem_transporte",
                      [](auto& f) {
                        // An empty value and a lowercase "s" count as off just as "N" does; the
                        // two untouched flags keep their defaults and give four codes.
                        f.SetFreteDespachoCif("N");
                        f.SetFreteDespachoTerceiros("");
                        f.SetFreteDespachoRemetente("s");
                        f.SetFreteDespachoDestinatario("N");
                      },
                      [](const auto& m) { EXPECT_EQ(m.FreteDespacho(), "'F','G','S','N'"); }},
        CasoConverter{"so_nfe", [](auto& f) { f.SetTipoAverbacaoCte("N"); },
                      [](const auto& m) { EXPECT_EQ(m.TipoAvervacao(), "'NF'"); }},
        CasoConverter{"so_cte", [](auto& f) { f.SetTipoAverbacaoNfe("N"); },
                      [](const auto& m) { EXPECT_EQ(m.TipoAvervacao(), "'CO'"); }},
        CasoConverter{"nenhum_tipo",
                      [](auto& f) {
                        // An empty CT-e flag counts as off, so with NF-e also off no kind is
                        // listed.
                        f.SetTipoAverbacaoNfe("N");
                        f.SetTipoAverbacaoCte("");
                      },
                      [](const auto& m) { EXPECT_EQ(m.TipoAvervacao(), ""); }},
        CasoConverter{"numeros_fora_do_ciclo", [](auto&) {},
                      [](const auto& m) {
                        // Outside synchronisation, the filter's numbers come through unchanged as
                        // doubles.
                        EXPECT_FALSE(m.Sincronizado());
                        EXPECT_EQ(m.NumNotaInicial(), 10.0);
                        EXPECT_EQ(m.NumNotaFinal(), 20.0);
                        EXPECT_EQ(m.NumCarInicial(), 5.0);
                        EXPECT_EQ(m.NumCarFinal(), 50.0);
                        EXPECT_EQ(m.NumTransVenda(), 777.0);
                      }},
        CasoConverter{"ciclo_ignora_numeros", [](auto& f) { f.SetSincronizar(true); },
                      [](const auto& m) {
                        // Synchronisation ignores the filter's numbers: both ranges open to 0
                        // through 9999999999 and the transaction number is 0.
                        EXPECT_TRUE(m.Sincronizado());
                        EXPECT_EQ(m.NumNotaInicial(), 0.0);
                        EXPECT_EQ(m.NumNotaFinal(), 9999999999.0);
                        EXPECT_EQ(m.NumCarInicial(), 0.0);
                        EXPECT_EQ(m.NumCarFinal(), 9999999999.0);
                        EXPECT_EQ(m.NumTransVenda(), 0.0);
                      }}),
    [](const auto& caso) { return std::string(caso.param.nome); });

}  // namespace
}  // namespace vx
