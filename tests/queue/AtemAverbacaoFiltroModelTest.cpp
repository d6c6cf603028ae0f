/*
 * Checks the averbação filter model with no repository involved: the two period dates it takes
 * from an injected clock, the defaults of its id, numeric ranges, texts and 'S' flags, and the
 * static Sim test that turns a flag text into a bool. The date cases run from a parameter table,
 * each row giving the clock's instant and the two dates it must produce.
 */
#include "queue/AtemAverbacaoFiltroModel.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

// One clock reading and the two midnights expected from it: hoje is the same calendar day with the
// time dropped, ontem the day before.
struct DataDoRelogio {
  DateTime agora;
  DateTime hoje;
  DateTime ontem;
};

class FiltroDatasTest : public ::testing::TestWithParam<DataDoRelogio> {};

// DataFinal is today at 00:00 and DataInicial the day before, both from the
// clock, across month, leap-day and year boundaries and at either end of a day.
TEST_P(FiltroDatasTest, PeriodoVaiDeOntemAHojeSemHora) {
  const ManualClock relogio(GetParam().agora);
  const TAtemAverbacaoFiltroModel filtro(relogio);
  EXPECT_EQ(filtro.DataFinal(), GetParam().hoje);
  EXPECT_EQ(filtro.DataInicial(), GetParam().ontem);
}

// Each row crosses a boundary: 2024-03-01 gives 2024-02-29 because 2024 is a leap year, while
// 2023-03-01 gives 2023-02-28. 2025-01-01 at 23:59:59.999 still gives 2024-12-31, so the time of
// day changes neither date.
INSTANTIATE_TEST_SUITE_P(
    Relogios, FiltroDatasTest,
    ::testing::Values(DataDoRelogio{{2024, 3, 15, 12, 30, 45, 500}, {2024, 3, 15}, {2024, 3, 14}},
                      DataDoRelogio{{2024, 3, 1, 0, 0, 0, 0}, {2024, 3, 1}, {2024, 2, 29}},
                      DataDoRelogio{{2025, 1, 1, 23, 59, 59, 999}, {2025, 1, 1}, {2024, 12, 31}},
                      DataDoRelogio{{2023, 3, 1, 8, 0, 0, 0}, {2023, 3, 1}, {2023, 2, 28}}));

// A default clock is enough because no checked value depends on the time. The upper ends of
// 9999999999.0 are ten nines, so the default ranges admit every number of up to ten digits.
TEST(FiltroModelTest, ValoresIniciais) {
  const TAtemAverbacaoFiltroModel filtro(ManualClock{});
  EXPECT_EQ(filtro.Id(), 1);
  EXPECT_EQ(filtro.NumTransVenda(), 0.0);
  EXPECT_EQ(filtro.NumNotaInicial(), 0.0);
  EXPECT_EQ(filtro.NumCarInicial(), 0.0);
  EXPECT_EQ(filtro.NumNotaFinal(), 9999999999.0);
  EXPECT_EQ(filtro.NumCarFinal(), 9999999999.0);
  EXPECT_FALSE(filtro.Sincronizar());
  for (const std::string& texto :
       {filtro.VeiculoDescricao(), filtro.EnviarSimplesRemessa(), filtro.VeiculoId(),
        filtro.FilialDescricao(), filtro.FilialId(), filtro.CfopDescricao(),
        filtro.EnviarNotasCanceladas(), filtro.CfopId()}) {
    EXPECT_EQ(texto, "");
  }
  for (const std::string& sim :
       {filtro.TipoAverbacaoCte(), filtro.TipoAverbacaoNfe(), filtro.FreteDespachoCif(),
        filtro.FreteDespachoFob(), filtro.FreteDespachoDestinatario(),
        filtro.FreteDespachoSemTransporte(), filtro.FreteDespachoTerceiros(),
        filtro.FreteDespachoRemetente()}) {
    EXPECT_EQ(sim, "S");
  }
}

struct Sinalizador {
  std::string texto;
  bool sim;
};

class FiltroSinalizadorTest : public ::testing::TestWithParam<Sinalizador> {};

// Only the exact upper-case S is yes.
TEST_P(FiltroSinalizadorTest, SoSMaiusculoESim) {
  EXPECT_EQ(TAtemAverbacaoFiltroModel::Sim(GetParam().texto), GetParam().sim)
      << "'" << GetParam().texto << "'";
}

// Blanks, lower case, longer words and digits are all rejected, so a flag must be passed exactly
// as stored.
INSTANTIATE_TEST_SUITE_P(Textos, FiltroSinalizadorTest,
                         ::testing::Values(Sinalizador{"S", true}, Sinalizador{"s", false},
                                           Sinalizador{"N", false}, Sinalizador{"", false},
                                           Sinalizador{" S", false}, Sinalizador{"S ", false},
                                           Sinalizador{"SIM", false}, Sinalizador{"1", false}));

}  // namespace
}  // namespace vx
